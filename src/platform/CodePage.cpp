#include "platform/CodePage.h"

#include <QList>
#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace platform {
namespace {

// Converts with iconv; characters that cannot be converted become '?'.
QByteArray convert(const char *to, const char *from, const QByteArray &in, int unitSize,
                   const QByteArray &substitute)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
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
    iconv_close(cd);
    return out;
}

} // namespace

QString DecodeCp932(const QByteArray &bytes)
{
    const QByteArray utf32 = convert("UTF-32LE", "CP932", bytes, 1, QByteArray("?\0\0\0", 4));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(utf32.constData()), utf32.size() / 4);
}

QByteArray EncodeCp932(const QString &text)
{
    const QList<uint> ucs4 = text.toUcs4();
    QByteArray in(reinterpret_cast<const char *>(ucs4.constData()), ucs4.size() * 4);
    return convert("CP932", "UTF-32LE", in, 4, QByteArray("?"));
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
