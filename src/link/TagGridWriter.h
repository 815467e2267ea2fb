#pragma once
#include "link/LinkHost.h"

#include <QObject>

class TTComXDlg;

// Shows the link's tag table in the result grid: one row per record, the running total
// for the status bar, the in/out mark and the row written last (the link's GridRow).
// Lives as a child of the link.
class TagGridWriter : public QObject {
    Q_OBJECT
public:
    static constexpr int InitialGridRows = 20;
    static constexpr int StatusPanel = 1;
    enum Column { ColNo = 0, ColCount = 1, ColData = 2, ColUid = 3, ColInOut = 4 };

    TagGridWriter(TTComXDlg &link, IResultGrid &grid);

Q_SIGNALS:
    void StatusText(int panel, const QString &text);

private:
    void recordChanged(int index, bool added);
    void countUp(int index);
    void addRow(int index);
    void showInOutMark(int row);
    void clear();

    TTComXDlg &link_;
    IResultGrid &grid_;
};
