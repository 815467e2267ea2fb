#pragma once
#include "controls/DrawnTexts.h"
#include "controls/RepaintPacer.h"

#include <QSet>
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
    using CellPainter = std::function<bool(QPainter &painter, const QRect &rect, int col, int row, const QString &text)>;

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
    // it, starting from the state of painter. The picture is kept under key (what the drawing
    // depends on besides the grid's font and colours), so a cell shown again as it was is
    // copied instead of laid out and drawn.
    template <typename Draw>
    void PaintCell(QPainter &painter, const QRect &rect, const QString &key, Draw draw)
    {
        const qreal ratio = viewport()->devicePixelRatio();
        const QString sized = key + u'\x1f' + QString::number(rect.width()) + u'x' + QString::number(rect.height());
        const QImage *image = drawnCells_.Find(sized, ratio);
        if (!image)
            image = &drawnCells_.Insert(sized, rect.size(), ratio, [&](QPainter &cell) {
                cell.setFont(painter.font());
                cell.setPen(painter.pen());
                cell.setBrush(painter.brush());
                cell.setRenderHints(painter.renderHints());
                draw(cell, QRect(QPoint(0, 0), rect.size()));
            });
        painter.drawImage(rect.topLeft(), *image);
    }

Q_SIGNALS:
    void CellClicked(int col, int row);

protected:
    void showEvent(QShowEvent *event) override;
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
    DrawnTexts drawnCells_{256};
    RepaintPacer pacer_;
};
