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

// A byte that is no part of a valid code page 932 character, kept in text.
constexpr char16_t kKeptByteBase = 0xDC00;
bool isKeptByte(QChar c)
{
    return c.unicode() >= kKeptByteBase + 0x80 && c.unicode() <= kKeptByteBase + 0xFF;
}

bool isLeadByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// One character of code page 932 (one or two bytes); empty when the bytes are none.
QString decodeUnit(iconv_t cd, const QByteArray &unit)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char32_t out[2];
    char *src = const_cast<char *>(unit.constData());
    size_t srcLeft = static_cast<size_t>(unit.size());
    char *dst = reinterpret_cast<char *>(out);
    size_t dstLeft = sizeof out;
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0 || dstLeft != 4)
        return {};
    return QString::fromUcs4(out, 1);
}

// Code page 932 to text that encodes back to the same bytes: each byte that is no part
// of a character is kept as kKeptByteBase + byte. A character right after a kept lead
// byte is kept as its bytes too unless it encodes back to them, since other bytes could
// pair with the lead byte when read again.
QString decodeKeeping(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    const iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == kNoConverter)
        return {};
    Cp932Encoder encoder;
    QString text;
    auto keep = [&text](char b) {
        const auto u = static_cast<unsigned char>(b);
        text += u < 0x80 ? QChar(char16_t(u)) : QChar(char16_t(kKeptByteBase + u));
    };
    bool afterKeptLead = false;
    for (qsizetype i = 0; i < bytes.size();) {
        const QByteArray unit = bytes.mid(i, isLeadByte(bytes[i]) ? 2 : 1);
        const QString character = decodeUnit(cd, unit);
        if (character.isEmpty()) {
            keep(bytes[i]);
            afterKeptLead = isLeadByte(bytes[i]);
            ++i;
            continue;
        }
        if (afterKeptLead && encoder.Encode(character) != unit) {
            for (char b : unit)
                keep(b);
            afterKeptLead = isLeadByte(unit.back());
        } else {
            text += character;
            afterKeptLead = false;
        }
        i += unit.size();
    }
    iconv_close(cd);
    return text;
}

// Text to code page 932, each kept byte written as it was.
QByteArray encodeKeeping(const QString &text)
{
    Cp932Encoder encoder;
    QByteArray bytes;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isKeptByte(text[i]))
            continue;
        bytes += encoder.Encode(text.sliced(from, i - from));
        if (i < text.size())
            bytes += static_cast<char>(text[i].unicode() - kKeptByteBase);
        from = i + 1;
    }
    return bytes;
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
    return encoding == TextEncoding::Cp932 ? decodeKeeping(bytes) : QString::fromUtf8(bytes);
}

QByteArray EncodeText(const QString &text, TextEncoding encoding)
{
    return encoding == TextEncoding::Cp932 ? encodeKeeping(text) : text.toUtf8();
}

} // namespace platform
