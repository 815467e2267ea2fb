// The log memo, the result grid's clear and copy, and the CSV export.
#include "main/MainWindow.h"

#include "controls/Memo.h"
#include "controls/StringGrid.h"
#include "link/ComXDlg.h"
#include "dialogs/FileNames.h"
#include "platform/CodePage.h"
#include "platform/FileWriter.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include "controls/PageControl.h"

namespace {
// When the memo reaches this many lines it is emptied, not trimmed, before the next line is added,
// so it never holds more than 1000.
constexpr int kMemoLineLimit = 1000;
// This is the tab index of the memo, which buildControls adds second.
constexpr int kLogPage = 1;
} // namespace

void TQV5AppForm::AddLog(const QString &text)
{
    // Text is dropped while logging is off. appendLogLine writes regardless of fLogOn and serves
    // the settings loader and the port list.
    if (fLogOn)
        appendLogLine(text);
}

void TQV5AppForm::appendLogLine(const QString &text)
{
    if (Memo1->LineCount() >= kMemoLineLimit)
        Memo1->Clear();
    Memo1->AppendLine(text);
}

// This saves the link's transmit and receive display switches and then zeroes them, so the link's
// own traces stop too. The early return keeps a second LogOff from overwriting the saved values
// with zeros.
void TQV5AppForm::LogOff()
{
    if (!fLogOn)
        return;
    fLogOn = 0;
    if (TComXDlg) {
        SavedDispTxInfo = TComXDlg->fDispTxInfo;
        SavedDispRecInfo = TComXDlg->fDispRecInfo;
        TComXDlg->fDispTxInfo = 0;
        TComXDlg->fDispRecInfo = 0;
    }
}

// This restores the switches that LogOff saved. The early return keeps a second LogOn from writing
// stale saved values.
void TQV5AppForm::LogOn()
{
    if (fLogOn)
        return;
    fLogOn = 1;
    if (TComXDlg) {
        TComXDlg->fDispTxInfo = SavedDispTxInfo;
        TComXDlg->fDispRecInfo = SavedDispRecInfo;
    }
}

void TQV5AppForm::MnGridClrClick()
{
    if (TComXDlg)
        TComXDlg->ClearTagData();
    // The link's tag data is always cleared, but the memo is cleared only when the log tab is the
    // one shown.
    if (PageControl1->currentIndex() == kLogPage)
        Memo1->Clear();
    SetStatusText(1, QString());
}

void TQV5AppForm::Copy1Click()
{
    const QPoint cell = StringGrid1->SelectionTopLeft();
    // A negative row means nothing is selected, so the clipboard is left as it was.
    if (cell.y() >= 0)
        QApplication::clipboard()->setText(StringGrid1->Cell(cell.x(), cell.y()));
}

void TQV5AppForm::MnFileSave1Click()
{
    const QString folder = QFileInfo(IniPath).absolutePath();
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), folder + QStringLiteral("/datalist.csv"),
                                                        QStringLiteral("CSVﾌｧｲﾙ (*.csv)"));
    if (chosen.isEmpty())
        return;
    QString error;
    if (!SaveGridCsv(chosen, &error) && !error.isEmpty())
        QMessageBox::warning(this, windowTitle(), error);
}

bool TQV5AppForm::SaveGridCsv(const QString &chosen, QString *error)
{
    // When NameToSave gives no name, the result is false with no error text, so the caller shows
    // no message.
    const std::optional<QString> name = NameToSave(this, chosen, QStringLiteral(".csv"));
    if (!name)
        return false;
    platform::Cp932Encoder encoder;
    QByteArray bytes;
    // The loop starts at row 1 so the header row is not exported; each row ends with CR LF.
    for (int row = 1; row < StringGrid1->RowCount(); ++row) {
        QList<QByteArray> fields;
        for (int col = 0; col < StringGrid1->ColCount(); ++col) {
            // Text from the reader is written as the bytes received.
            const QByteArray received = StringGrid1->CellBytes(col, row);
            // A null byte array means the cell was set only as text, so the text is encoded to
            // CP932 here.
            fields.append(received.isNull() ? encoder.Encode(StringGrid1->Cell(col, row)) : received);
        }
        bytes += fields.join(',') + "\r\n";
    }
    const QString problem = platform::ReplaceFile(*name, bytes);
    if (problem.isEmpty())
        return true;
    if (error)
        *error = problem;
    return false;
}
