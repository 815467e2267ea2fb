/*
 * Reads and writes whole files for tests; neither checks the open, so a file that fails to open
 * reads as empty.
 */
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

// Whole-file reads and writes for tests.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
}
