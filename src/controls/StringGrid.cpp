/*
 * Maps grid coordinates onto a QTableWidget: grid row 0 is the horizontal header item and grid row
 * r is table row r - 1, with setters growing the table through dataItem. While the grid is
 * visible, dataChanged records single cells in changedCells_ or sets allChanged_ and asks the
 * pacer. showChangedCells later repaints them, together with the rows whose mark moved.
 * CellDelegate lets an installed cell painter draw data cells.
 */
#include "controls/StringGrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <utility>

namespace {
// Item role holding a cell's raw bytes; SetCell clears it, so a plain-text cell gives a null
// array.
constexpr int kBytesRole = Qt::UserRole;

// Hands the painting of a cell to the grid's painter when it has one.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(TStringGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        bool painted = false;
        if (grid_->Painter()) {
            painter->save();
            // The clip keeps the painter inside its own cell; restore undoes it and anything the
            // painter changed.
            painter->setClipRect(option.rect);
            // The painter gets grid rows: table row 0 is passed as row 1.
            painted = grid_->Painter()(*painter, option, index.column(), index.row() + 1, index.data().toString());
            painter->restore();
        }
        if (!painted)
            QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TStringGrid *grid_;
};
} // namespace

TStringGrid::TStringGrid(QWidget *parent) : QTableWidget(parent), pacer_([this] { showChangedCells(); }, this)
{
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No cell is edited, so Tab and Shift+Tab move to the next and previous control.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setItemDelegate(new CellDelegate(this));
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) { Q_EMIT CellClicked(col, row + 1); });
}

QString TStringGrid::Cell(int col, int row) const
{
    if (row == 0) {
        const QTableWidgetItem *header = horizontalHeaderItem(col);
        return header ? header->text() : QString();
    }
    const QTableWidgetItem *cell = item(row - 1, col);
    return cell ? cell->text() : QString();
}

void TStringGrid::SetCell(int col, int row, const QString &text)
{
    if (col < 0 || row < 0)
        return;
    if (row == 0) {
        if (col >= columnCount())
            setColumnCount(col + 1);
        setHorizontalHeaderItem(col, new QTableWidgetItem(text));
        return;
    }
    QTableWidgetItem *cell = dataItem(col, row);
    cell->setText(text);
    cell->setData(kBytesRole, QVariant());
}

void TStringGrid::SetCellBytes(int col, int row, const QString &text, const QByteArray &bytes)
{
    if (col < 0 || row < 1)
        return;
    QTableWidgetItem *cell = dataItem(col, row);
    cell->setText(text);
    cell->setData(kBytesRole, bytes);
}

QByteArray TStringGrid::CellBytes(int col, int row) const
{
    const QTableWidgetItem *cell = row > 0 ? item(row - 1, col) : nullptr;
    return cell ? cell->data(kBytesRole).toByteArray() : QByteArray();
}

// The item of a data cell, made (and the grid grown) when needed.
QTableWidgetItem *TStringGrid::dataItem(int col, int row)
{
    if (col >= columnCount())
        setColumnCount(col + 1);
    // Grid row n needs n table rows: row 4 on a 2-row table makes 4, so RowCount() becomes 5.
    if (row > rowCount())
        setRowCount(row);
    if (QTableWidgetItem *cell = item(row - 1, col))
        return cell;
    auto *cell = new QTableWidgetItem;
    setItem(row - 1, col, cell);
    return cell;
}

void TStringGrid::SetColCount(int cols)
{
    setColumnCount(cols);
}

void TStringGrid::SetRowCount(int rows)
{
    // The count includes the header: 1 gives no table rows, and 0 or less is clamped to none.
    setRowCount(std::max(0, rows - 1));
}

QPoint TStringGrid::SelectionTopLeft() const
{
    const auto ranges = selectedRanges();
    if (ranges.isEmpty())
        return currentIndex().isValid() ? QPoint(currentColumn(), currentRow() + 1) : QPoint(0, -1);
    int top = ranges.first().topRow(), left = ranges.first().leftColumn();
    // Top and left are minimised separately, so ranges with top-left cells (3, 1) and (0, 6) give
    // (0, 1), a cell in neither range.
    for (const auto &r : ranges) {
        top = std::min(top, r.topRow());
        left = std::min(left, r.leftColumn());
    }
    return {left, top + 1};
}

void TStringGrid::SelectRow(int row)
{
    if (row >= 1 && row <= rowCount())
        setCurrentCell(row - 1, 0);
}

void TStringGrid::MarkRow(int row)
{
    markedRow_ = row;
    // A hidden grid paints whole when shown, and an unmoved mark needs no repaint, so neither asks
    // the pacer.
    if (isVisible() && markedRow_ != paintedMark_)
        pacer_.Request();
}

// The whole grid paints when shown.
void TStringGrid::showEvent(QShowEvent *event)
{
    QTableWidget::showEvent(event);
    // The show paints the current mark, so it counts as painted and the next frame does not
    // repaint its row.
    paintedMark_ = markedRow_;
}

// The cells' pictures go with the page that hides the grid; it draws them again when shown.
void TStringGrid::hideEvent(QHideEvent *event)
{
    QTableWidget::hideEvent(event);
    drawnCells_.Clear();
}

void TStringGrid::changeEvent(QEvent *event)
{
    QTableWidget::changeEvent(event);
    // Kept pictures carry the old font or colours, so they are dropped and drawn again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        drawnCells_.Clear();
}

void TStringGrid::updateRowNow(int row)
{
    // Row 0, which MarkRow uses for no mark, and rows past the end have nothing to repaint.
    if (row < 1 || row > rowCount())
        return;
    const QRect rect(0, rowViewportPosition(row - 1), viewport()->width(), rowHeight(row - 1));
    if (rect.intersects(viewport()->rect()))
        viewport()->update(rect);
}

void TStringGrid::SetCellPainter(CellPainter painter)
{
    painter_ = std::move(painter);
    viewport()->update();
}

// A changed cell waits for the pacer's frame; a hidden grid has nothing to repaint.
void TStringGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (!isVisible())
        return QTableWidget::dataChanged(topLeft, bottomRight, roles);
    // Any range bigger than one cell repaints the whole viewport at the frame.
    if (topLeft == bottomRight)
        changedCells_.insert(QPoint(topLeft.column(), topLeft.row()));
    else
        allChanged_ = true;
    pacer_.Request();
}

void TStringGrid::showChangedCells()
{
    // Pending state is taken and reset first, so changes made during the repaint wait for the next
    // frame.
    const QSet<QPoint> cells = std::exchange(changedCells_, {});
    // The mark counts as painted even on the full-repaint path below, which covers both rows.
    const int unmarked = std::exchange(paintedMark_, markedRow_);
    if (std::exchange(allChanged_, false)) {
        viewport()->update();
        return;
    }
    for (const QPoint &cell : cells) {
        const QModelIndex index = model()->index(cell.y(), cell.x());
        // A cell recorded before its row or column was removed no longer has a valid index and is
        // skipped.
        if (index.isValid())
            QTableWidget::dataChanged(index, index);
    }
    // When the mark moves from row 3 to row 7, table rows 2 and 6 repaint.
    if (unmarked != markedRow_) {
        updateRowNow(unmarked);
        updateRowNow(markedRow_);
    }
}
