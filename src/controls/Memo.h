#pragma once
#include "controls/DrawnTexts.h"
#include "controls/RepaintPacer.h"
#include "platform/LogMemo.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QStaticText>
#include <QStringList>
#include <compare>

// A read-only multi-line log that counts its lines. It keeps every line and paints only
// those in view, all of one height, so an append costs the same however many lines it
// holds, and a flood of lines reaches the screen at most once per frame of its pacer.
// A view showing the last line follows new lines downwards; sideways it stays where the
// user put it (at the left to start).
// Text is selected with the mouse or Ctrl+A and copied with Ctrl+C or the context menu.
class TMemo : public QAbstractScrollArea, public ILogMemo {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr);

    int LineCount() const override { return count_; }
    void Clear() override;
    void AppendLine(const QString &line) override;
    // The lines as shown, one entry per screen line.
    QStringList Lines() const;
    QString toPlainText() const;
    // Brings the screen up to date now instead of at the next frame.
    void Flush();

    // Pictures of lines kept drawn, and their bound in bytes.
    const DrawnTexts &KeptPictures() const { return drawn_; }
    qsizetype KeptPicturesCap() const;

    QString SelectedText() const;
    void SelectAll();
    // The selected text to the clipboard; nothing happens without a selection.
    void Copy() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class PacedScrollBar;
    static constexpr int kDrawnScreens = 2; // lines kept drawn, ready to copy to the screen

    // A place in the text: line and character within it.
    struct Pos {
        int line = 0;
        int col = 0;
        auto operator<=>(const Pos &) const = default;
    };

    void appendScreenLine(const QString &line);
    void showChanges();
    void updateScrollBars();
    void showLastLine();
    void showEnd();
    void showFirstLine();
    bool lastLineInView(int height) const;
    int lineHeight() const;
    int fullLinesInView() const;
    int textWidth() const;
    Pos endPos() const;
    Pos posAt(const QPoint &viewportPoint) const;
    qreal xOf(int line, int col) const;
    QString textBetween(Pos from, Pos to) const;
    void copySelectionToSelectionClipboard() const;
    QStaticText laidOut(const QString &text) const;
    int lineWidth(int line) const;
    QRect drawnPart(int line) const;
    DrawnTexts::Key pictureKey(int line) const;
    QImage drawPicture(const DrawnTexts::Key &key) const;
    int drawnPad() const;

    int count_ = 0;           // lines appended since the last clear
    QStringList lines_;       // as the screen shows them
    mutable QList<int> widths_;       // of the lines laid out, in pixels; -1 not yet laid out
    mutable int longestWidth_ = 0;    // widest line laid out
    mutable qsizetype measured_ = 0;  // lines before it are measured for the scroll range
    mutable int widestMeasured_ = 0;  // widest of them
    int rangeWidth_ = 0;              // the text width the horizontal range was set for
    mutable QList<qreal> asciiAdvances_; // of the font's printable ASCII characters, once needed
    int linesShown_ = 0;      // lines when the screen was last brought up to date
    Pos anchor_, caret_;      // the selection runs between them
    bool selecting_ = false;
    mutable QCache<QString, QStaticText> laidOut_;
    PacedScrollBar *vertical_;
    PacedScrollBar *horizontal_;
    mutable DrawnTexts drawn_{0};
    RepaintPacer pacer_;
};
