#pragma once
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>

// Pictures of texts as a view draws them, kept so that a text shown again is copied to the
// screen instead of laid out and drawn again. Holds at most a set number; when full it
// starts afresh.
class DrawnTexts {
public:
    explicit DrawnTexts(qsizetype cap) : cap_(cap) {}

    // The picture kept under key for that pixel ratio, or null.
    const QImage *Find(const QString &key, qreal ratio) const
    {
        const auto it = drawn_.constFind(key);
        return it != drawn_.cend() && it->devicePixelRatio() == ratio ? &*it : nullptr;
    }

    // A picture of size (in device-independent pixels) drawn by draw(painter), kept under key.
    template <typename Draw>
    const QImage &Insert(const QString &key, QSize size, qreal ratio, Draw draw)
    {
        if (drawn_.size() >= cap_)
            drawn_.clear();
        QImage image(size * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        draw(painter);
        painter.end();
        return *drawn_.insert(key, image);
    }

    // Colours or font changed: every picture is drawn anew.
    void Clear() { drawn_.clear(); }

private:
    qsizetype cap_;
    QHash<QString, QImage> drawn_;
};
