#include "platform/CodePage.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Converts with an open iconv descriptor; input it cannot convert becomes the
// substitute, one unit at a time.
QByteArray convert(iconv_t cd, const QByteArray &in, int unitSize, const QByteArray &substitute)
{
    if (cd == kNoConverter)
        return {};
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray out;
    std::vector<char> buf(4096);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    while (srcLeft > 0) {
        char *dst = buf.data();
        size_t dstLeft = buf.size();
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), static_cast<qsizetype>(buf.size() - dstLeft));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // Invalid or truncated input: substitute and skip one unit.
            out.append(substitute);
            const size_t skip = std::min<size_t>(srcLeft, static_cast<size_t>(unitSize));
            src += skip;
            srcLeft -= skip;
        }
    }
    return out;
}

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString decode(const QByteArray &bytes, char32_t substitute)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes); // code page 932 keeps 0x00..0x7F as they are
    const iconv_t cd = iconv_open("UTF-32LE", "CP932");
    const char sub[4] = {char(substitute & 0xFF), char((substitute >> 8) & 0xFF), char(substitute >> 16), 0};
    const QByteArray utf32 = convert(cd, bytes, 1, QByteArray(sub, 4));
    if (cd != kNoConverter)
        iconv_close(cd);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(utf32.constData()), utf32.size() / 4);
}

} // namespace

QString DecodeCp932(const QByteArray &bytes)
{
    return decode(bytes, U'?');
}

QString DecodeReaderText(const QByteArray &bytes)
{
    return decode(bytes, U'\uFFFD');
}

QString ReaderTextLine(const QByteArray &bytes)
{
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    const qsizetype zero = bytes.indexOf('\0');
    const QByteArray text = zero < 0 ? bytes : bytes.left(zero);
    // No byte of a two-byte character of code page 932 is a control byte: the runs between
    // control bytes decode on their own.
    QString line;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isControl(text[i]))
            continue;
        line += DecodeReaderText(text.mid(runStart, i - runStart));
        if (i < text.size())
            line += QStringLiteral("<%1>").arg(static_cast<unsigned char>(text[i]), 2, 16, QLatin1Char('0')).toUpper();
        runStart = i + 1;
    }
    return line;
}

QByteArray EncodeCp932(const QString &text)
{
    return Cp932Encoder().Encode(text);
}

Cp932Encoder::Cp932Encoder() : cd_(iconv_open("CP932", "UTF-32LE")) {}

Cp932Encoder::~Cp932Encoder()
{
    if (cd_ != kNoConverter)
        iconv_close(static_cast<iconv_t>(cd_));
}

QByteArray Cp932Encoder::Encode(const QString &text)
{
    const QList<uint> ucs4 = text.toUcs4();
    QByteArray in(reinterpret_cast<const char *>(ucs4.constData()), ucs4.size() * 4);
    return convert(static_cast<iconv_t>(cd_), in, 4, QByteArray("?"));
}

TextEncoding DetectUtf8OrCp932(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes); // the decoding runs when the result is taken
    return utf8.hasError() ? TextEncoding::Cp932 : TextEncoding::Utf8;
}

QString DecodeUtf8OrCp932(const QByteArray &bytes)
{
    return DecodeText(bytes, DetectUtf8OrCp932(bytes));
}

QString DecodeText(const QByteArray &bytes, TextEncoding encoding)
{
    return encoding == TextEncoding::Cp932 ? DecodeCp932(bytes) : QString::fromUtf8(bytes);
}

QByteArray EncodeText(const QString &text, TextEncoding encoding)
{
    return encoding == TextEncoding::Cp932 ? EncodeCp932(text) : text.toUtf8();
}

} // namespace platform
