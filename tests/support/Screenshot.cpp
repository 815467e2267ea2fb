/*
 * Grabs widgets into pictures for tests. Screenshot always grabs the widget and fails the running
 * test through QTest::qFail when the picture is empty; it writes a PNG only when
 * QV5_SCREENSHOT_DIR is set, creating that directory first. ScreenShowsAllOf compares two pictures
 * of the same area: one read back from the screen at the widget's offset in its window, and one
 * freshly painted. Both are converted to RGB32 so that a difference in pixel format alone cannot
 * make them unequal.
 */
#include "Screenshot.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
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

bool ScreenShowsAllOf(QWidget *widget)
{
    const QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
    const QImage screen = widget->screen()
                              ->grabWindow(widget->window()->winId(), origin.x(), origin.y(), widget->width(), widget->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    return screen == widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace qv5test
