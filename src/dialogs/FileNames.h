#pragma once
#include <QFileInfo>
#include <QString>

// name with its extension replaced by extension (".csv"), or extension appended when it has none.
inline QString WithExtension(const QString &name, const QString &extension)
{
    const QString suffix = QFileInfo(name).suffix();
    return (suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1)) + extension;
}
