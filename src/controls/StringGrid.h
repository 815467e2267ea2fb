#pragma once
#include "controls/DrawnTexts.h"
#include "controls/RepaintPacer.h"

#include <QSet>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <functional>

// A grid of texts addressed as (column, row) where row 0 is the fixed header row.
// The header row is the table's horizontal header, so it stays in view when scrolling.
// Changed cells are repainted together, at most once per frame of its pacer.
class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    // Paints one data cell and returns true, or returns false to leave the cell to the
    // default drawing.
    // The option tells the cell's place (rect) and state (selected, enabled, active).
    using CellPainter = std::function<bool(QPainter &painter, const QStyleOptionViewItem &option, int col, int row,
                                           const QString &text)>;
    static constexpr int kKeptScreens = 2; // cells kept drawn, in screens of the grid (bytes bounded)

    explicit TStringGrid(QWidget *parent = nullptr);

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    // A data cell that shows text and keeps the bytes it was decoded from, for export.
    void SetCellBytes(int col, int row, const QString &text, const QByteArray &bytes);
    // The bytes kept with a data cell; a null array when it holds plain text.
    QByteArray CellBytes(int col, int row) const;

    int ColCount() const { return columnCount(); }
    void SetColCount(int cols);
    // Rows including the header row.
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int rows);
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }

    // Top-left cell of the current selection, in grid coordinates; row -1 when none.
    QPoint SelectionTopLeft() const;
    void SelectRow(int row);
    // The row (a data row, 0 for none) that the cell painter marks: at the next frame the
    // row marked at the last one and this row repaint, coalesced with the other changes.
    void MarkRow(int row);

    void SetCellPainter(CellPainter painter);
    const CellPainter &Painter() const { return painter_; }
    // For a cell painter: the cell at rect as draw(painter, cell rect at the origin) paints
    // it in those colours, starting from the state of painter. The picture is kept, so a
    // cell shown again as it was is copied instead of laid out and drawn.
    template <typename Draw>
    void PaintCell(QPainter &painter, const QRect &rect, const QString &text, const QColor &background,
                   const QColor &foreground, Draw draw)
    {
        drawnCells_.SetCapBytes(DrawnTexts::CapBytes(viewport(), kKeptScreens));
        const DrawnTexts::Key key{text, QRect(QPoint(0, 0), rect.size()), background.rgba(), foreground.rgba(),
                                  viewport()->devicePixelRatio()};
        painter.drawImage(rect.topLeft(), drawnCells_.Get(key, [&](QPainter &cell) {
            cell.setFont(painter.font());
            cell.setPen(painter.pen());
            cell.setBrush(painter.brush());
            cell.setRenderHints(painter.renderHints());
            draw(cell, key.part);
        }));
    }
    const DrawnTexts &KeptCells() const { return drawnCells_; }

Q_SIGNALS:
    void CellClicked(int col, int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

private:
    QTableWidgetItem *dataItem(int col, int row);
    void showChangedCells();
    void updateRowNow(int row);

    CellPainter painter_;
    QSet<QPoint> changedCells_; // (column, table row)
    int markedRow_ = 0;
    int paintedMark_ = 0;       // the row marked when the grid was last brought up to date
    bool allChanged_ = false;
    DrawnTexts drawnCells_{0};
    RepaintPacer pacer_;
};
