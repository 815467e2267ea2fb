/*
 * Records each tag the reader reports in the tag table and the result grid. DispInventory matches
 * on the data bytes alone and DispInventoryData on UID text and data; a match raises that entry's
 * read count, and no match appends a new entry. TagData, TagRecCnt, TagLookup and the grid move
 * together: entry i sits at grid row i+1, and TagLookup holds table indices. ClearTagData resets
 * all of them.
 */
#include "link/ComXDlg.h"
#include "platform/CodePage.h"

namespace {
// The grid's starting row count; addEntry grows the grid once the entry count reaches it, and
// ClearTagData shrinks it back to this.
constexpr int kInitialGridRows = 20;
constexpr int kStatusPanel = 1;
// Grid column indices; row 0 is never written by this code.
enum Column { ColNo = 0, ColCount = 1, ColData = 2, ColUid = 3, ColInOut = 4 };
} // namespace

void TTComXDlg::DispInventory(const QByteArray &data)
{
    // Only the data bytes are compared, so an entry added with UID text also matches here when its
    // data is equal.
    if (const int i = TagLookup.FindData(data); i >= 0)
        countUp(i);
    else
        addEntry(data, QString());
}

void TTComXDlg::DispInventoryData(const QByteArray &data, const QString &uidText)
{
    // A hit needs both the UID text and the data bytes to match; the same data under another UID
    // makes a new entry.
    if (const int i = TagLookup.FindUidData(uidText, data); i >= 0)
        countUp(i);
    else
        addEntry(data, uidText);
}

void TTComXDlg::countUp(int index)
{
    tagTAGDATA &rec = TagData[static_cast<size_t>(index)];
    // The table index is 0-based and grid rows start at 1.
    const int row = index + 1;
    ++rec.ReadCnt;
    IResultGrid &grid = Host.ResultGrid();
    // The in/out cell is rewritten on every read, so it shows the reader of the latest read.
    if (Host.Fields().fUseInOutFormat)
        showInOutMark(row);
    grid.SetCell(ColCount, row, QString::number(rec.ReadCnt));
    // GridRow records the last row written; ClearTagData checks it.
    GridRow = row;
    grid.Repaint();
}

void TTComXDlg::addEntry(const QByteArray &data, const QString &uidText)
{
    // A dropped tag gets no lookup entry either, so each later read of it lands here again.
    if (TagRecCnt >= MAX_REC_NO)
        return; // table full: new entries are dropped
    // k is both the new entry count and its grid row; the entry itself is stored at k - 1.
    const int k = ++TagRecCnt;
    const tagTAGDATA &rec = TagData[static_cast<size_t>(k - 1)] =
        tagTAGDATA{platform::DecodeReaderText(data), uidText, 1, data};
    TagLookup.Add(k - 1, uidText, data);
    IResultGrid &grid = Host.ResultGrid();
    // Example: the 20th entry has k = 20, and the grid gets 21 rows so that row 20 exists.
    if (k >= kInitialGridRows)
        grid.SetRowCount(k + 1);
    grid.SetCell(ColUid, k, uidText);
    grid.SetCellBytes(ColData, k, rec.DataStr, rec.DataBytes);
    grid.SetCell(ColCount, k, QStringLiteral("1"));
    grid.SetCell(ColNo, k, QString::number(k));
    if (Host.Fields().fUseInOutFormat)
        showInOutMark(k);
    Host.SetStatusText(kStatusPanel, QStringLiteral("読みとり総数： %1").arg(k));
    GridRow = k;
    grid.Repaint();
}

void TTComXDlg::showInOutMark(int row)
{
    const MainFormFields &fields = Host.Fields();
    const int readerId = Receiver.RecIDNo;
    IResultGrid &grid = Host.ResultGrid();
    // A nonzero InOutMode shows the raw reader ID. Otherwise the ID is mapped to the in or out
    // text, and an ID matching neither code leaves the cell as it was.
    if (fields.InOutMode != 0)
        grid.SetCell(ColInOut, row, QString::number(readerId));
    else if (readerId == fields.InCode)
        grid.SetCell(ColInOut, row, fields.InString);
    else if (readerId == fields.OutCode)
        grid.SetCell(ColInOut, row, fields.OutString);
}

void TTComXDlg::ClearTagData()
{
    TagRecCnt = 0;
    // Every slot is reset, not just the TagRecCnt slots in use.
    std::fill(TagData.begin(), TagData.end(), tagTAGDATA{});
    TagLookup.Clear();
    IResultGrid &grid = Host.ResultGrid();
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            grid.SetCell(col, row, QString());
    // GridRow is not reset here, so it keeps its last value until the next entry or read.
    if (GridRow >= kInitialGridRows)
        grid.SetRowCount(kInitialGridRows);
}
