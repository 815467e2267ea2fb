#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Replaces the file at path with bytes through a temporary file and a rename. When
// anything fails the file is left as it was, and error tells what failed, naming the file.
bool ReplaceFileContents(const QString &path, const QByteArray &bytes, QString *error);

} // namespace platform
