#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Shift-JIS (Windows code page 932) text, as the reader's own tools write it.
QString DecodeCp932(const QByteArray &bytes);
QByteArray EncodeCp932(const QString &text);

enum class TextEncoding { Utf8, Cp932 };

// UTF-8 when the bytes are valid UTF-8, else code page 932.
TextEncoding DetectUtf8OrCp932(const QByteArray &bytes);
QString DecodeUtf8OrCp932(const QByteArray &bytes);

QString DecodeText(const QByteArray &bytes, TextEncoding encoding);
QByteArray EncodeText(const QString &text, TextEncoding encoding);

} // namespace platform
