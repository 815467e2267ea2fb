/*
 * Keeps the result grid in step with the link's tag-table signals. A new record gets its own row,
 * a repeated read rewrites only the count, and a clear blanks every row from 1 down. Record index
 * i always lands on grid row i+1, and each write stores that row in the link's GridRow, which
 * clear reads later.
 */
#include "link/TagGridWriter.h"

#include "link/ComXDlg.h"

TagGridWriter::TagGridWriter(TTComXDlg &link, IResultGrid &grid) : QObject(&link), link_(link), grid_(grid)
{
    connect(&link, &TTComXDlg::TagRecordChanged, this, &TagGridWriter::recordChanged);
    connect(&link, &TTComXDlg::TagTableCleared, this, &TagGridWriter::clear);
}

void TagGridWriter::recordChanged(int index, bool added)
{
    if (added)
        addRow(index);
    else
        countUp(index);
}

void TagGridWriter::countUp(int index)
{
    const int row = index + 1;
    if (link_.Host.Fields().fUseInOutFormat)
        showInOutMark(row);
    grid_.SetCell(ColCount, row, QString::number(link_.TagData[static_cast<size_t>(index)].ReadCnt));
    link_.GridRow = row;
    grid_.Repaint();
}

void TagGridWriter::addRow(int index)
{
    const tagTAGDATA &rec = link_.TagData[static_cast<size_t>(index)];
    const int k = index + 1;
    // Row k needs k+1 rows: index 19 gives k 20, which the 20 initial rows cannot hold, so the
    // count grows to 21.
    if (k >= InitialGridRows)
        grid_.SetRowCount(k + 1);
    grid_.SetCell(ColUid, k, rec.UidStr);
    grid_.SetCellBytes(ColData, k, rec.DataStr, rec.DataBytes);
    grid_.SetCell(ColCount, k, QString::number(rec.ReadCnt));
    grid_.SetCell(ColNo, k, QString::number(k));
    if (link_.Host.Fields().fUseInOutFormat)
        showInOutMark(k);
    Q_EMIT StatusText(StatusPanel, QStringLiteral("読みとり総数： %1").arg(k));
    link_.GridRow = k;
    grid_.Repaint();
}

void TagGridWriter::showInOutMark(int row)
{
    const MainFormFields &fields = link_.Host.Fields();
    const int readerId = link_.Receiver.RecIDNo;
    // A nonzero InOutMode shows the reader ID itself. Otherwise only an ID equal to InCode or
    // OutCode gets a mark, and any other ID leaves the cell untouched.
    if (fields.InOutMode != 0)
        grid_.SetCell(ColInOut, row, QString::number(readerId));
    else if (readerId == fields.InCode)
        grid_.SetCell(ColInOut, row, fields.InString);
    else if (readerId == fields.OutCode)
        grid_.SetCell(ColInOut, row, fields.OutString);
}

void TagGridWriter::clear()
{
    for (int row = 1; row < grid_.RowCount(); ++row)
        for (int col = 0; col < grid_.ColCount(); ++col)
            grid_.SetCell(col, row, QString());
    // Shrinks the grid only when the last row written reached past the initial rows.
    if (link_.GridRow >= InitialGridRows)
        grid_.SetRowCount(InitialGridRows);
}
