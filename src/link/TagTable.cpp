/*
 * Counts tag reads in a fixed-size table. Each read is looked up by its data, or by its UID text
 * and data; a match raises that record's read count, and a new read takes the next slot with a
 * count of 1 and joins the lookup index. Every change emits TagRecordChanged with the index and
 * whether the record is new. ClearTagData empties the table, the index and the count together.
 */
#include "link/ComXDlg.h"
#include "platform/CodePage.h"

#include <algorithm>

void TTComXDlg::DispInventory(const QByteArray &data)
{
    if (const int i = TagLookup.FindData(data); i >= 0)
        countUp(i);
    else
        addEntry(data, QString());
}

void TTComXDlg::DispInventoryData(const QByteArray &data, const QString &uidText)
{
    if (const int i = TagLookup.FindUidData(uidText, data); i >= 0)
        countUp(i);
    else
        addEntry(data, uidText);
}

void TTComXDlg::countUp(int index)
{
    ++TagData[static_cast<size_t>(index)].ReadCnt;
    Q_EMIT TagRecordChanged(index, false);
}

void TTComXDlg::addEntry(const QByteArray &data, const QString &uidText)
{
    if (TagRecCnt >= MAX_REC_NO)
        return; // table full: new entries are dropped
    // TagRecCnt counts the stored records, so with 3 stored the new record lands at index 3 and
    // the count becomes 4.
    const int k = ++TagRecCnt;
    TagData[static_cast<size_t>(k - 1)] = tagTAGDATA{platform::DecodeReaderText(data), uidText, 1, data};
    TagLookup.Add(k - 1, uidText, data);
    Q_EMIT TagRecordChanged(k - 1, true);
}

void TTComXDlg::ClearTagData()
{
    TagRecCnt = 0;
    std::fill(TagData.begin(), TagData.end(), tagTAGDATA{});
    TagLookup.Clear();
    Q_EMIT TagTableCleared();
}
