#pragma once
#include "link/LinkHost.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// An in-memory result grid.
class FakeResultGrid : public IResultGrid {
public:
    QString Cell(int col, int row) const override { return cells.value({col, row}); }
    void SetCell(int col, int row, const QString &text) override
    {
        cells[{col, row}] = text;
        cellBytes.remove({col, row});
    }
    void SetCellBytes(int col, int row, const QString &text, const QByteArray &bytes) override
    {
        cells[{col, row}] = text;
        cellBytes[{col, row}] = bytes;
    }
    int ColCount() const override { return cols; }
    int RowCount() const override { return rows; }
    void SetRowCount(int r) override { rows = r; }
    void Repaint() override { ++repaints; }

    QMap<QPair<int, int>, QString> cells;
    QMap<QPair<int, int>, QByteArray> cellBytes;
    int cols = 5;
    int rows = 20;
    int repaints = 0;
};

// The main window as the link sees it, with everything recorded for tests.
class FakeLinkHost : public ILinkHost {
public:
    explicit FakeLinkHost(QString iniPath = QString()) : iniPath_(std::move(iniPath)) {}

    QString IniFileName() const override { return iniPath_; }
    MainFormFields &Fields() override { return fields; }
    IResultGrid &ResultGrid() override { return grid; }
    void SetStatusText(int panel, const QString &text) override
    {
        statusTexts.append({panel, text});
    }
    void ReceiveCopyData(int dwData, const QByteArray &payload) override
    {
        copyData.append({dwData, payload});
    }

    std::uint8_t LastBlockNumber() const override { return lastBlockNo; }

    MainFormFields fields;
    std::uint8_t lastBlockNo = 0;
    FakeResultGrid grid;
    QList<QPair<int, QString>> statusTexts;
    QList<QPair<int, QByteArray>> copyData;

private:
    QString iniPath_;
};
