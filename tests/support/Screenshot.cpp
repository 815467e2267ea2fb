#include "Screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <QtTest>

namespace qv5test {

bool Screenshot(QWidget *widget, const QString &name)
{
    const QPixmap picture = widget->grab();
    if (picture.isNull()) {
        QTest::qFail(qPrintable(QStringLiteral("no picture of %1").arg(name)), __FILE__, __LINE__);
        return false;
    }
    const QString dirName = qEnvironmentVariable("QV5_SCREENSHOT_DIR");
    if (dirName.isEmpty())
        return true;
    const QDir dir(dirName);
    const QString file = dir.filePath(name + QStringLiteral(".png"));
    if (!dir.mkpath(QStringLiteral(".")) || !picture.save(file)) {
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(file)), __FILE__, __LINE__);
        return false;
    }
    qInfo("%s", qPrintable(file));
    return true;
}

} // namespace qv5test
