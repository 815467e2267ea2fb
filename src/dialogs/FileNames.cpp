/*
 * Works out the name a save writes, forcing the wanted extension and asking before a changed name
 * replaces an existing file.
 */
#include "dialogs/FileNames.h"

#include "dialogs/ValueDialog.h"

#include <QFileInfo>

QString WithExtension(const QString &name, const QString &extension)
{
    if (extension.isEmpty())
        return name;
    const QString suffix = QFileInfo(name).suffix();
    if (QString(QLatin1Char('.') + suffix).compare(extension, Qt::CaseInsensitive) == 0)
        return name;
    // "data.txt" with ".csv" gives "data.csv", and "data" gives "data.csv"; only the last suffix
    // is replaced.
    return (suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1)) + extension;
}

std::optional<QString> NameToSave(QWidget *owner, const QString &chosen, const QString &extension)
{
    const QString name = WithExtension(chosen, extension);
    if (name == chosen || (!QFileInfo(name).exists() && !QFileInfo(name).isSymLink())
        || AskYesNo(owner, QStringLiteral("%1 は既にあります。\n置き換えますか？").arg(QFileInfo(name).fileName())))
        return name;
    return std::nullopt;
}
