#include "controls/Memo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kMargin = 4;           // around the text, as a text document has
constexpr qsizetype kLaidOutBytes = 4 << 20; // lines kept laid out for painting
constexpr qsizetype kLaidOutCharBytes = 64;   // a laid-out character's glyph, place and run, at most

// Characters that end a screen line inside an appended text, as a text document takes them.
bool endsLine(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
    case 0xFDD0: // frame marks of a text document
    case 0xFDD1:
        return true;
    default:
        return false;
    }
}

bool needsSplitting(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return endsLine(c) || c == QChar::Nbsp; });
}

// The screen lines of an appended text: CR LF, CR, LF and the separators end a line, a
// no-break space shows and copies as a space.
QStringList screenLines(const QString &text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (endsLine(c)) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.append(std::exchange(line, QString()));
        } else {
            line += c == QChar::Nbsp ? QChar(u' ') : c;
        }
    }
    lines.append(line);
    return lines;
}

// The single line of text laid out as the memo paints it.
struct LineLayout {
    LineLayout(const QString &text, const QFont &font) : layout(text, font)
    {
        layout.beginLayout();
        line = layout.createLine();
        layout.endLayout();
    }
    QTextLayout layout;
    QTextLine line;
};

// The background in bands of a line's height: the paint engine spreads a tall fill over
// threads, which costs more than it saves for a few lines.
void fillInBands(QPainter &painter, const QRect &rect, const QBrush &brush, int height)
{
    for (int y = rect.top(); y <= rect.bottom(); y += height)
        painter.fillRect(QRect(rect.left(), y, rect.width(), std::min(height, rect.bottom() + 1 - y)), brush);
}

int widthOf(const QStaticText &text)
{
    return static_cast<int>(std::ceil(text.size().width()));
}

constexpr char16_t kFirstAscii = u' ';
constexpr char16_t kLastAscii = u'~';

// The advances of the printable ASCII characters in the font.
QList<qreal> asciiAdvancesOf(const QFont &font)
{
    const QFontMetricsF metrics(font);
    QList<qreal> advances;
    for (char16_t c = kFirstAscii; c <= kLastAscii; ++c)
        advances.append(metrics.horizontalAdvance(QChar(c)));
    return advances;
}

// The width of a text of printable ASCII characters as the sum of their advances, without
// laying it out (the width laid out, up to kerning, which the paint corrects); -1 for a text
// with other characters.
int asciiWidth(const QList<qreal> &advances, const QString &text)
{
    qreal width = 0;
    for (const QChar c : text) {
        if (c.unicode() < kFirstAscii || c.unicode() > kLastAscii)
            return -1;
        width += advances[c.unicode() - kFirstAscii];
    }
    return static_cast<int>(std::ceil(width));
}

// A tall scroll bar drawn as the application's style draws it, in bands of rows painted apart
// and put in place: the paint engine hands fills taller than about a hundred rows to worker
// threads, and waking them costs far more than the few pixels of a scroll bar. Only the bands
// the area being repainted crosses are drawn.
class BandedScrollBarStyle : public QProxyStyle {
public:
    static constexpr int BandRows = 64;

    // The part of the scroll bar the paint under way repaints.
    void SetArea(const QRect &area) { area_ = area; }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const QRect all = option->rect;
        if (control != CC_ScrollBar || all.height() <= BandRows || !painter->transform().isIdentity())
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        const QRect area = area_.isValid() ? area_ & all : all;
        const int first = all.top() + (area.top() - all.top()) / BandRows * BandRows;
        for (int y = first; y <= area.bottom(); y += BandRows) {
            const QRect band(all.left(), y, all.width(), std::min(BandRows, all.bottom() + 1 - y));
            painter->drawImage(band.topLeft(), drawn(band, control, option, painter, widget));
        }
    }

private:
    // The control as the style draws it, cut to the band.
    QImage drawn(const QRect &band, ComplexControl control, const QStyleOptionComplex *option, const QPainter *like,
                 const QWidget *widget) const
    {
        const qreal ratio = like->device()->devicePixelRatio();
        QImage image(band.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(like->renderHints());
        painter.setPen(like->pen());
        painter.setBrush(like->brush());
        painter.setFont(like->font());
        painter.setBackground(like->background());
        painter.translate(-band.topLeft());
        QProxyStyle::drawComplexControl(control, option, &painter, widget);
        return image;
    }

    QRect area_;
};

} // namespace

// A scroll bar that repaints only what changed of it since it was last painted. Changes
// that new lines bring are shown a few times a second at most while they keep coming: a log
// that grows moves the range with every line, and a tall scroll bar costs more to paint
// than the lines do. What the user does shows at once.
class TMemo::PacedScrollBar : public QScrollBar {
public:
    static constexpr int FrameMs = 250;

    PacedScrollBar(Qt::Orientation orientation, QWidget *parent)
        : QScrollBar(orientation, parent), pacer_([this] { repaintChanges(); }, this, FrameMs)
    {
        banded_->setParent(this);
        setStyle(banded_);
    }

    // Changes from now on come with new lines (true) or from the user.
    void SetPaced(bool paced) { paced_ = paced; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        banded_->SetArea(event->rect());
        QScrollBar::paintEvent(event);
        banded_->SetArea({});
    }

    void sliderChange(SliderChange change) override
    {
        if (change == SliderOrientationChange)
            QScrollBar::sliderChange(change);
        else if (paced_)
            pacer_.Request();
        else
            repaintChanges();
    }

private:
    struct Look {
        QRect thumb;
        bool atMinimum = false;
        bool atMaximum = false;
    };

    QRect partRect(QStyle::SubControl part) const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        // with the edges a style draws around it
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this).adjusted(-2, -2, 2, 2);
    }

    Look look() const
    {
        return {partRect(QStyle::SC_ScrollBarSlider), value() == minimum(), value() == maximum()};
    }

    // The thumb where it was and where it is, and an arrow that comes to or leaves its end.
    void repaintChanges()
    {
        const Look now = look();
        const Look before = std::exchange(shown_, now);
        QRegion changed;
        if (now.thumb != before.thumb)
            changed += now.thumb.united(before.thumb);
        if (now.atMinimum != before.atMinimum)
            changed += partRect(QStyle::SC_ScrollBarSubLine);
        if (now.atMaximum != before.atMaximum)
            changed += partRect(QStyle::SC_ScrollBarAddLine);
        if (!changed.isEmpty())
            update(changed);
    }

    Look shown_;
    bool paced_ = false;
    RepaintPacer pacer_;
    BandedScrollBarStyle *banded_ = new BandedScrollBarStyle;
};

TMemo::TMemo(QWidget *parent)
    : QAbstractScrollArea(parent), vertical_(new PacedScrollBar(Qt::Vertical, this)),
      horizontal_(new PacedScrollBar(Qt::Horizontal, this)), pacer_([this] { showChanges(); }, this)
{
    laidOut_.setMaxCost(kLaidOutBytes);
    setVerticalScrollBar(vertical_);
    setHorizontalScrollBar(horizontal_);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false); // painted with the lines
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    updateScrollBars();
}

// Lines cleared away leave their laid-out texts and pictures to the caches' bounds: log
// lines come back, and drawing them anew at every clear costs the live view.
void TMemo::Clear()
{
    count_ = 0;
    lines_.clear();
    widths_.clear();
    measured_ = 0;
    widestMeasured_ = 0;
    longestWidth_ = 0;
    linesShown_ = 0;
    anchor_ = caret_ = Pos{};
    pacer_.Request();
}

void TMemo::AppendLine(const QString &line)
{
    ++count_;
    if (lines_.isEmpty() && line.isEmpty())
        return; // an empty text takes no empty first line, as a text document does
    const Pos end = endPos();
    const bool anchorAtEnd = anchor_ == end;
    const bool caretAtEnd = caret_ == end;
    if (needsSplitting(line)) {
        for (const QString &part : screenLines(line))
            appendScreenLine(part);
    } else {
        appendScreenLine(line);
    }
    // A selection end at the end of the text moves on with it.
    if (anchorAtEnd)
        anchor_ = endPos();
    if (caretAtEnd)
        caret_ = endPos();
    pacer_.Request();
}

void TMemo::appendScreenLine(const QString &line)
{
    lines_.append(line);
    widths_.append(-1);
}

QStringList TMemo::Lines() const
{
    if (count_ == 0)
        return {};
    return lines_.isEmpty() ? QStringList{QString()} : lines_;
}

QString TMemo::toPlainText() const
{
    return lines_.join(u'\n');
}

void TMemo::Flush()
{
    pacer_.ShowNow();
}

// The pacer's frame: scroll ranges for the lines now held, the view following the last
// line when it was in view, and a repaint of what changed.
void TMemo::showChanges()
{
    if (!isVisible())
        return;
    const bool follow = lastLineInView(viewport()->height());
    const int firstNew = linesShown_;
    vertical_->SetPaced(true);
    horizontal_->SetPaced(true);
    updateScrollBars();
    linesShown_ = static_cast<int>(lines_.size());
    if (follow)
        showLastLine();
    vertical_->SetPaced(false);
    horizontal_->SetPaced(false);
    const int top = kMargin + (firstNew - verticalScrollBar()->value()) * lineHeight();
    if (firstNew == 0 || top < 0)
        viewport()->update();
    else if (top < viewport()->height())
        viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
}

// The last line in view; the view stays where the user put it sideways.
void TMemo::showLastLine()
{
    QScrollBar *vertical = verticalScrollBar();
    vertical->setValue(vertical->maximum());
}

// The last line in view with its end, as a text view shows its caret at the end: the end
// of a line that does not fit comes to the middle.
void TMemo::showEnd()
{
    showLastLine();
    QScrollBar *horizontal = horizontalScrollBar();
    const int end = lines_.isEmpty() ? 0 : lineWidth(static_cast<int>(lines_.size()) - 1);
    const int width = viewport()->width() - 2 * kMargin;
    if (end < horizontal->value() || end > horizontal->value() + width)
        horizontal->setValue(end - width / 2);
}

void TMemo::showFirstLine()
{
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

// The last line shown at the last update lies wholly inside a view of that height.
bool TMemo::lastLineInView(int height) const
{
    return kMargin + (linesShown_ - verticalScrollBar()->value()) * lineHeight() <= height;
}

void TMemo::updateScrollBars()
{
    const int full = fullLinesInView();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, static_cast<int>(lines_.size()) - full));
    vertical->setPageStep(full);
    vertical->setSingleStep(1);
    QScrollBar *horizontal = horizontalScrollBar();
    rangeWidth_ = textWidth();
    horizontal->setRange(0, std::max(0, rangeWidth_ + 2 * kMargin - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()) * 2);
}

int TMemo::lineHeight() const
{
    return std::max(1, fontMetrics().height());
}

int TMemo::fullLinesInView() const
{
    return std::max(1, (viewport()->height() - kMargin) / lineHeight());
}

// The widest line's width: the lines appended since the last call are measured, a line of
// ASCII characters by their advances, any other laid out as painting it would.
int TMemo::textWidth() const
{
    if (asciiAdvances_.isEmpty())
        asciiAdvances_ = asciiAdvancesOf(font());
    for (; measured_ < lines_.size(); ++measured_) {
        const int ascii = asciiWidth(asciiAdvances_, lines_[measured_]);
        widestMeasured_ = std::max(widestMeasured_, ascii >= 0 ? ascii : lineWidth(static_cast<int>(measured_)));
    }
    return std::max(widestMeasured_, longestWidth_);
}

TMemo::Pos TMemo::endPos() const
{
    return lines_.isEmpty() ? Pos{} : Pos{static_cast<int>(lines_.size()) - 1, static_cast<int>(lines_.last().size())};
}

TMemo::Pos TMemo::posAt(const QPoint &viewportPoint) const
{
    if (lines_.isEmpty())
        return {};
    const int row = verticalScrollBar()->value() + (viewportPoint.y() - kMargin) / lineHeight();
    if (viewportPoint.y() < kMargin && row <= 0)
        return {};
    const int line = std::clamp(row, 0, static_cast<int>(lines_.size()) - 1);
    const LineLayout laid(lines_[line], font());
    const qreal x = viewportPoint.x() - kMargin + horizontalScrollBar()->value();
    return {line, laid.line.xToCursor(x)};
}

qreal TMemo::xOf(int line, int col) const
{
    const LineLayout laid(lines_[line], font());
    return laid.line.cursorToX(col);
}

QString TMemo::textBetween(Pos from, Pos to) const
{
    if (from.line == to.line)
        return lines_[from.line].mid(from.col, to.col - from.col);
    QStringList parts{lines_[from.line].mid(from.col)};
    for (int line = from.line + 1; line < to.line; ++line)
        parts.append(lines_[line]);
    parts.append(lines_[to.line].left(to.col));
    return parts.join(u'\n');
}

QString TMemo::SelectedText() const
{
    const auto [from, to] = std::minmax(anchor_, caret_);
    return from == to ? QString() : textBetween(from, to);
}

void TMemo::SelectAll()
{
    anchor_ = Pos{};
    caret_ = endPos();
    copySelectionToSelectionClipboard();
    viewport()->update();
}

void TMemo::Copy() const
{
    if (anchor_ != caret_)
        QApplication::clipboard()->setText(SelectedText());
}

void TMemo::copySelectionToSelectionClipboard() const
{
    QClipboard *clipboard = QApplication::clipboard();
    if (anchor_ != caret_ && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

// The text laid out for painting; log lines repeat, and lines of one text share it.
QStaticText TMemo::laidOut(const QString &text) const
{
    if (const QStaticText *kept = laidOut_.object(text))
        return *kept;
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), font());
    laidOut_.insert(text, new QStaticText(laid), kLaidOutCharBytes * (text.size() + 1));
    return laid;
}

// The line's width in pixels, measured once; the widest measured sets the scroll range.
int TMemo::lineWidth(int line) const
{
    int &width = widths_[line];
    if (width < 0) {
        width = widthOf(laidOut(lines_[line]));
        longestWidth_ = std::max(longestWidth_, width);
    }
    return width;
}

qsizetype TMemo::KeptPicturesCap() const
{
    return DrawnTexts::CapBytes(viewport(), kDrawnScreens);
}

// The part of a line's drawing the view shows, in the line's coordinates, with room either
// side for glyphs that reach past their advance; empty when none of it is in view.
QRect TMemo::drawnPart(int line) const
{
    const int left = kMargin - horizontalScrollBar()->value(); // where the line starts in the view
    const int from = std::max(-drawnPad(), -left);
    const int to = std::min(lineWidth(line) + drawnPad(), viewport()->width() - left);
    return to > from ? QRect(from, 0, to - from, lineHeight()) : QRect();
}

DrawnTexts::Key TMemo::pictureKey(int line) const
{
    const QPalette &colours = viewport()->palette();
    return {lines_[line], drawnPart(line), colours.color(QPalette::Base).rgba(), colours.color(QPalette::Text).rgba(),
            viewport()->devicePixelRatio()};
}

// The part of a line in view drawn on the background as the screen shows it, and kept:
// copying it costs less than drawing its text.
QImage TMemo::drawPicture(const DrawnTexts::Key &key) const
{
    return drawn_.Insert(key, [&](QPainter &painter) {
        painter.fillRect(key.part, QColor::fromRgba(key.background));
        painter.setFont(font());
        painter.setPen(QColor::fromRgba(key.foreground));
        painter.drawStaticText(QPointF(0, 0), laidOut(key.text));
    });
}

int TMemo::drawnPad() const
{
    return lineHeight() / 2;
}

// Only the lines the event's area crosses are painted, copied from their pictures; new
// pictures are drawn for one cap's worth of bytes, lines past it are drawn in place, so a
// paint holds no more pictures than the cap however large the view. A selection shows as a
// band over text drawn in place. The background fills what no picture covers.
void TMemo::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette &colours = viewport()->palette();
    const int height = lineHeight();
    const int first = verticalScrollBar()->value();
    const QRect area = event->rect();
    const int from = first + std::max(0, (area.top() - kMargin) / height);
    const int to = std::min(static_cast<int>(lines_.size()), first + (area.bottom() - kMargin) / height + 1);
    const auto [selFrom, selTo] = std::minmax(anchor_, caret_);
    const bool anySelection = selFrom != selTo;
    const int left = kMargin - horizontalScrollBar()->value();
    QRegion blank(area);
    QList<int> inPlace; // lines drawn as text over the background
    const qsizetype cap = KeptPicturesCap();
    drawn_.SetCapBytes(cap);
    qsizetype newBytes = 0;
    for (int line = std::max(0, from); line < to; ++line) {
        if (anySelection && line >= selFrom.line && line <= selTo.line)
            continue;
        const DrawnTexts::Key key = pictureKey(line);
        if (key.part.isEmpty())
            continue;
        QImage image = drawn_.Find(key);
        if (image.isNull() && newBytes < cap) {
            image = drawPicture(key);
            newBytes += image.sizeInBytes();
        }
        if (image.isNull()) {
            inPlace.append(line);
            continue;
        }
        const QPoint at(left + key.part.left(), kMargin + (line - first) * height);
        painter.drawImage(at, image); // where no fill goes
        blank -= QRect(at, image.deviceIndependentSize().toSize());
    }
    for (const QRect &rect : blank)
        fillInBands(painter, rect, colours.brush(QPalette::Base), height);
    // A line laid out wider than measured (a font that kerns pairs apart) widens the range.
    if (textWidth() > rangeWidth_)
        pacer_.Request();
    painter.setPen(colours.color(QPalette::Text));
    for (int line : inPlace)
        painter.drawStaticText(QPointF(left, kMargin + (line - first) * height), laidOut(lines_[line]));
    if (!anySelection)
        return;
    for (int line = std::max({0, from, selFrom.line}); line < std::min(to, selTo.line + 1); ++line) {
        const QPointF at(left, kMargin + (line - first) * height);
        const QStaticText text = laidOut(lines_[line]);
        lineWidth(line);
        painter.setPen(colours.color(QPalette::Text));
        painter.drawStaticText(at, text);
        const qreal x0 = line == selFrom.line ? xOf(line, selFrom.col) : 0;
        const qreal x1 = line == selTo.line ? xOf(line, selTo.col)
                                            : text.size().width() + fontMetrics().horizontalAdvance(u' ');
        const QRectF band(at.x() + x0, at.y(), x1 - x0, height);
        painter.fillRect(band, colours.brush(QPalette::Highlight));
        painter.save();
        painter.setClipRect(band);
        painter.setPen(colours.color(QPalette::HighlightedText));
        painter.drawStaticText(at, text);
        painter.restore();
    }
}

// A view that showed the last line keeps it in view when it shrinks (a scroll bar shows).
void TMemo::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const bool follow = lastLineInView(event->oldSize().height());
    updateScrollBars();
    if (follow)
        showLastLine();
}

// The pictures go with the page that hides the memo; it draws them again when shown.
void TMemo::hideEvent(QHideEvent *event)
{
    QAbstractScrollArea::hideEvent(event);
    drawn_.Clear();
}

// A page switched to shows its lines at once, and follows the last line when it showed the
// last line before it was hidden, wherever the caret is.
void TMemo::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    const bool follow = lastLineInView(viewport()->height());
    updateScrollBars();
    linesShown_ = static_cast<int>(lines_.size());
    if (follow)
        showLastLine();
    viewport()->update();
}

void TMemo::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        drawn_.Clear();
    if (event->type() == QEvent::FontChange) {
        laidOut_.clear();
        drawn_.Clear();
        widths_.fill(-1);
        asciiAdvances_.clear();
        measured_ = 0;
        widestMeasured_ = 0;
        longestWidth_ = 0;
        updateScrollBars();
        viewport()->update();
    }
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *vertical = verticalScrollBar();
    if (event->matches(QKeySequence::SelectAll))
        SelectAll();
    else if (event->matches(QKeySequence::Copy))
        Copy();
    else if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier)
        vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else if (event->key() == Qt::Key_Space && event->modifiers() == Qt::ShiftModifier)
        vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
    else if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier)
        vertical->triggerAction(QAbstractSlider::SliderToMinimum);
    else if (event->key() == Qt::Key_End && event->modifiers() == Qt::NoModifier)
        vertical->triggerAction(QAbstractSlider::SliderToMaximum);
    else if (event->key() == Qt::Key_Home && event->modifiers() == Qt::ControlModifier)
        showFirstLine();
    else if (event->key() == Qt::Key_End && event->modifiers() == Qt::ControlModifier)
        showEnd();
    else
        return QAbstractScrollArea::keyPressEvent(event);
    event->accept();
}

void TMemo::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    caret_ = posAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor_ = caret_;
    selecting_ = true;
    viewport()->update();
}

void TMemo::mouseMoveEvent(QMouseEvent *event)
{
    if (!selecting_)
        return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    if (at.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (at.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    caret_ = posAt(at);
    viewport()->update();
}

void TMemo::mouseReleaseEvent(QMouseEvent *event)
{
    if (!selecting_ || event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    selecting_ = false;
    copySelectionToSelectionClipboard();
}

// A double click selects the word under the pointer.
void TMemo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || lines_.isEmpty())
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const Pos at = posAt(event->position().toPoint());
    const QString &text = lines_[at.line];
    const auto inWord = [&text](int i) { return text[i].isLetterOrNumber() || text[i] == u'_'; };
    int from = at.col, to = at.col;
    while (from > 0 && inWord(from - 1))
        --from;
    while (to < text.size() && inWord(to))
        ++to;
    anchor_ = {at.line, from};
    caret_ = {at.line, to};
    copySelectionToSelectionClipboard();
    viewport()->update();
}

void TMemo::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(tr("&Copy"), this, &TMemo::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(anchor_ != caret_);
    QAction *all = menu->addAction(tr("Select All"), this, &TMemo::SelectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!lines_.isEmpty());
    menu->popup(event->globalPos());
}

// Scrolling up or down moves what is painted and paints only what comes into view, with the
// line the edge cut off and the margin that moved over text. Scrolling sideways, which
// moves the margin through the text, paints all.
void TMemo::scrollContentsBy(int dx, int dy)
{
    if (dx != 0 || dy == 0)
        return viewport()->update();
    const int moved = dy * lineHeight();
    viewport()->scroll(0, moved);
    const int redo = std::abs(moved) + lineHeight() + kMargin;
    const int width = viewport()->width();
    if (moved > 0)
        viewport()->update(0, 0, width, redo);
    else
        viewport()->update(0, viewport()->height() - redo, width, redo);
}
