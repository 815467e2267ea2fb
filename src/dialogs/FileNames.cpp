#include "dialogs/FileNames.h"

#include "dialogs/ValueDialog.h"

#include <QFileInfo>

QString WithExtension(const QString &name, const QString &extension)
{
    const QString suffix = QFileInfo(name).suffix();
    if (QString(QLatin1Char('.') + suffix).compare(extension, Qt::CaseInsensitive) == 0)
        return name;
    return (suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1)) + extension;
}

bool MayReplaceUnchosen(QWidget *owner, const QString &chosen, const QString &name)
{
    if (name == chosen || (!QFileInfo(name).exists() && !QFileInfo(name).isSymLink()))
        return true;
    return AskYesNo(owner, QStringLiteral("%1 は既にあります。\n置き換えますか？").arg(QFileInfo(name).fileName()));
}
