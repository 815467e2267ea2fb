#pragma once
#include <QCache>
#include <QHashFunctions>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>
#include <algorithm>

// Pictures of texts as a view draws them, kept so that a text shown again is copied to the
// screen instead of laid out and drawn again. A picture is kept under everything its pixels
// depend on except the font (a view clears its pictures when its font changes); once the
// bytes of the pictures and their texts pass the cap, the least recently used go. A hidden
// view drops its pictures.
class DrawnTexts {
public:
    struct Key {
        QString text;
        QRect part; // of the text's drawing, in device-independent pixels
        QRgb background = 0;
        QRgb foreground = 0;
        qreal ratio = 1;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.part.x(), key.part.y(), key.part.width(), key.part.height(),
                              key.background, key.foreground, key.ratio);
        }
    };

    explicit DrawnTexts(qsizetype capBytes) { drawn_.setMaxCost(capBytes); }

    // The most bytes a view keeps in pictures, whatever its size and scale.
    static constexpr qsizetype MaxCapBytes = 8 << 20;

    // The cap of a view's pictures: a number of screens of the widget, up to MaxCapBytes.
    static qsizetype CapBytes(const QWidget *widget, int screens)
    {
        const qreal ratio = widget->devicePixelRatio();
        const QSize pixels = widget->size() * ratio;
        const qsizetype screensBytes = qsizetype(screens) * pixels.width() * pixels.height() * qsizetype(sizeof(QRgb));
        return std::min(screensBytes, MaxCapBytes);
    }

    void SetCapBytes(qsizetype bytes) { drawn_.setMaxCost(bytes); }
    qsizetype Bytes() const { return drawn_.totalCost(); }
    qsizetype Count() const { return drawn_.count(); }

    // The picture kept under key, or a null image.
    QImage Find(const Key &key)
    {
        const QImage *kept = drawn_.object(key);
        return kept ? *kept : QImage();
    }

    // The picture of key's part drawn by draw(painter) in the text's coordinates, kept
    // unless it alone passes the cap.
    template <typename Draw>
    QImage Insert(const Key &key, Draw draw)
    {
        QImage image(key.part.size() * key.ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(key.ratio);
        QPainter painter(&image);
        painter.translate(-key.part.topLeft());
        draw(painter);
        painter.end();
        drawn_.insert(key, new QImage(image), image.sizeInBytes() + key.text.size() * qsizetype(sizeof(QChar)));
        return image;
    }

    // Found, or drawn and kept.
    template <typename Draw>
    QImage Get(const Key &key, Draw draw)
    {
        const QImage kept = Find(key);
        return kept.isNull() ? Insert(key, draw) : kept;
    }

    void Clear() { drawn_.clear(); }

private:
    QCache<Key, QImage> drawn_;
};
