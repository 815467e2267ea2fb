#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Shift-JIS (Windows code page 932) text, as the reader's own tools write it.
QString DecodeCp932(const QByteArray &bytes);
QByteArray EncodeCp932(const QString &text);

// Text from a reader: code page 932, each byte that is no part of a valid character
// shown as U+FFFD, so that nothing is dropped from view.
QString DecodeReaderText(const QByteArray &bytes);

// Text from a reader as one readable line of the log: it ends at the first zero byte (as a
// line of the original log did), the rest is decoded as DecodeReaderText does, and every
// other control byte shows as its hexadecimal value in angle brackets ("<0D>").
QString ReaderTextLine(const QByteArray &bytes);

enum class TextEncoding { Utf8, Cp932 };

// UTF-8 when the bytes are valid UTF-8, else code page 932.
TextEncoding DetectUtf8OrCp932(const QByteArray &bytes);
QString DecodeUtf8OrCp932(const QByteArray &bytes);

// One open converter to code page 932, for writing many texts.
class Cp932Encoder {
public:
    Cp932Encoder();
    ~Cp932Encoder();
    Cp932Encoder(const Cp932Encoder &) = delete;
    Cp932Encoder &operator=(const Cp932Encoder &) = delete;

    // Characters that code page 932 cannot hold become '?'.
    QByteArray Encode(const QString &text);

private:
    void *cd_;
};

// Text in the given encoding, as the INI store reads and writes it. Code page 932 bytes that
// are no part of a valid character are held as the lone surrogates U+DC80..U+DCFF and
// written back as the bytes they were, so text written back keeps every byte it was read
// with.
QString DecodeText(const QByteArray &bytes, TextEncoding encoding);
QByteArray EncodeText(const QString &text, TextEncoding encoding);

} // namespace platform
