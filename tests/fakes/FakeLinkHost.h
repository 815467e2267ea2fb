#pragma once
#include "link/ComXDlg.h"
#include "link/LinkHost.h"
#include "link/TagGridWriter.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// An in-memory result grid.
class FakeResultGrid : public IResultGrid {
public:
    QString Cell(int col, int row) const override { return cells.value({col, row}); }
    void SetCell(int col, int row, const QString &text) override
    {
        cells[{col, row}] = text;
        cellBytes.remove({col, row});
        writes.append(QStringLiteral("%1,%2=%3").arg(col).arg(row).arg(text));
    }
    void SetCellBytes(int col, int row, const QString &text, const QByteArray &bytes) override
    {
        cells[{col, row}] = text;
        cellBytes[{col, row}] = bytes;
        writes.append(QStringLiteral("%1,%2=%3").arg(col).arg(row).arg(text));
    }
    int ColCount() const override { return cols; }
    int RowCount() const override { return rows; }
    void SetRowCount(int r) override
    {
        rows = r;
        writes.append(QStringLiteral("rows=%1").arg(r));
    }
    void Repaint() override
    {
        ++repaints;
        writes.append(QStringLiteral("repaint"));
    }

    QMap<QPair<int, int>, QString> cells;
    QMap<QPair<int, int>, QByteArray> cellBytes;
    QStringList writes; // every write in order, status texts among them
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
    std::uint8_t LastBlockNumber() const override { return lastBlockNo; }
    void ShowMessage(const QString &text) override { messages.append(text); }
    int PortCheck() override { return portCheck ? portCheck() : PortCheckCancel; }
    void EndProgram() override
    {
        ++endPrograms;
        messagesAtEnd = messages;
    }

    // Records what the link reports: tag rows into the grid and status texts, gate records.
    void attach(TTComXDlg &link)
    {
        auto *rows = new TagGridWriter(link, grid);
        QObject::connect(rows, &TagGridWriter::StatusText,
                         [this](int panel, const QString &text) {
                             statusTexts.append({panel, text});
                             grid.writes.append(QStringLiteral("status %1=%2").arg(panel).arg(text));
                         });
        QObject::connect(&link, &TTComXDlg::GateRecordReceived,
                         [this](int dwData, const QByteArray &payload) { copyData.append({dwData, payload}); });
    }

    MainFormFields fields;
    std::uint8_t lastBlockNo = 0;
    FakeResultGrid grid;
    QList<QPair<int, QString>> statusTexts;
    QList<QPair<int, QByteArray>> copyData;
    QStringList messages; // message boxes of the link
    std::function<int()> portCheck; // the choice after the USB device did not open
    int endPrograms = 0;
    QStringList messagesAtEnd; // the message boxes shown before the program was to end

private:
    QString iniPath_;
};
