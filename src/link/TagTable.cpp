#include "link/ComXDlg.h"

#include <algorithm>

void TTComXDlg::DispInventory(const QString &text)
{
    for (int i = 0; i < TagRecCnt; ++i) {
        if (TagData[static_cast<size_t>(i)].DataStr == text) {
            countUp(i);
            return;
        }
    }
    addEntry(text, QString());
}

void TTComXDlg::DispInventoryData(const QString &dataText, const QString &uidText)
{
    for (int i = 0; i < TagRecCnt; ++i) {
        const tagTAGDATA &rec = TagData[static_cast<size_t>(i)];
        if (rec.UidStr == uidText && rec.DataStr == dataText) {
            countUp(i);
            return;
        }
    }
    addEntry(dataText, uidText);
}

void TTComXDlg::countUp(int index)
{
    ++TagData[static_cast<size_t>(index)].ReadCnt;
    Q_EMIT TagRecordChanged(index, false);
}

void TTComXDlg::addEntry(const QString &dataText, const QString &uidText)
{
    if (TagRecCnt >= MAX_REC_NO)
        return; // table full: new entries are dropped
    const int k = ++TagRecCnt;
    TagData[static_cast<size_t>(k - 1)] = tagTAGDATA{dataText, uidText, 1};
    Q_EMIT TagRecordChanged(k - 1, true);
}

void TTComXDlg::ClearTagData()
{
    TagRecCnt = 0;
    std::fill(TagData.begin(), TagData.end(), tagTAGDATA{});
    Q_EMIT TagTableCleared();
}
