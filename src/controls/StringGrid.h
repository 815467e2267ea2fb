#pragma once
#include <QTableWidget>
#include <functional>

// A grid of texts addressed as (column, row) where row 0 is the fixed header row.
// The header row is the table's horizontal header, so it stays in view when scrolling.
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
    // Schedules a repaint of the row's cells (a data row), coalesced with the others until
    // the next paint.
    void UpdateRow(int row);

    void SetCellPainter(CellPainter painter);
    const CellPainter &Painter() const { return painter_; }

Q_SIGNALS:
    void CellClicked(int col, int row);

private:
    QTableWidgetItem *dataItem(int col, int row);
    CellPainter painter_;
};
