// People counting: the count-mode switches, the count values, the timing reset, the live
// count windows and the records the gate pushes to them.
#include "gate/GateCommands.h"

#include "gate/CountDialogs.h"
#include "gate/CountRecords.h"
#include "gate/GateDialogs.h"
#include "link/ComXDlg.h"

#include <QFileInfo>
#include <array>

namespace {
// The count-mode setting is three 16-bit words, laid into a 6-byte image so the dialog's bit
// fields can address them by byte offset.
constexpr int kCountModeWords = 3;
constexpr int kGateRecordTag = 10;  // two-gate record
constexpr int kGate2RecordTag = 11; // three-passage record

// Gives the unnamed 16-bit field at byte 2*i, e.g. word(2) starts at byte 4.
BitField word(int i)
{
    return {nullptr, 2 * i, 0, 16};
}
} // namespace

void GateCommands::MnCountEEPROMClick()
{
    std::array<std::uint16_t, kCountModeWords> words{};
    // On a failed read no dialog is shown, so nothing is written back.
    if (!Link()->GateRmcountmodeCmd(words[0], words[1], words[2])) {
        AddLog(QStringLiteral("NG: McountMode_Cmd"));
        return;
    }
    AddLog(QStringLiteral("OK: McountMode_Cmd"));
    std::array<std::uint8_t, 2 * kCountModeWords> image{};
    for (int i = 0; i < kCountModeWords; ++i)
        SetFieldValue(image, word(i), words[size_t(i)]);
    // The words are filled into the image, the dialog edits it, and after OK the image is packed
    // and split back into the same three words for the write.
    TMCountSetDlg dlg(Owner(), Option.fK714 != 0);
    dlg.Binder().Fill(image);
    if (dlg.ShowModal() != QDialog::Accepted)
        return;
    dlg.Binder().Pack(image);
    for (int i = 0; i < kCountModeWords; ++i)
        words[size_t(i)] = std::uint16_t(FieldValue(image, word(i)));
    AddLog(Link()->GateWmcountmodeCmd(words[0], words[1], words[2]) ? QStringLiteral("OK: McountMode_Cmd")
                                                                     : QStringLiteral("NG: McountMode_Cmd"));
}

void GateCommands::MnCountDataClick()
{
    std::uint32_t people[2]{};
    std::uint16_t alarms[2]{};
    // The two people counts and two alarm counts are packed into a 12-byte two-gate record so that
    // the K390 page's fields at offsets 0, 4, 8 and 10 can show them.
    if (!Link()->GateRmcountvaluCmd(people[0], people[1], alarms[0], alarms[1])) {
        AddLog(QStringLiteral("NG: McountValue_Cmd"));
        return;
    }
    AddLog(QStringLiteral("OK: McountValue_Cmd"));
    std::vector<std::uint8_t> record = gatecount::TwoGateRecord(people[0], people[1], alarms[0], alarms[1]);
    TMCountValue dlg(Owner());
    // Only the two-gate page is shown, and Binder(false) is the binder of that page.
    dlg.ShowPage(false);
    dlg.Binder(false).Fill(record);
    if (dlg.ShowModal() != QDialog::Accepted)
        return;
    dlg.Binder(false).Pack(record);
    using gatecount::CountValue;
    // Values come back in record order: indexes 0 and 1 are the 32-bit people counts, and 2 and 3
    // are the 16-bit alarm counts, hence the narrowing casts.
    const bool written = Link()->GateWmcountvaluCmd(CountValue(record, 0), CountValue(record, 1),
                                                    std::uint16_t(CountValue(record, 2)), std::uint16_t(CountValue(record, 3)));
    AddLog(written ? QStringLiteral("OK: McountValue_Cmd") : QStringLiteral("NG: McountValue_Cmd"));
}

void GateCommands::MnContTimgResClick()
{
    // The result of the timing reset is not logged.
    Link()->GateWadjusttimeCmd();
}

QString GateCommands::programFolder() const
{
    return QFileInfo(IniPath()).absolutePath() + QLatin1Char('/');
}

// flag and open publish the running window to ShowPushedRecord while the modal loop runs. Both are
// cleared once ShowModal returns, so records pushed afterwards are not routed to the window, which
// is destroyed with the caller's frame.
void GateCommands::runCountWindow(TGateCountWindow &window, int &flag, TGateCountWindow *&open)
{
    window.Start();
    flag = 1;
    open = &window;
    window.ShowModal();
    flag = 0;
    open = nullptr;
}

void GateCommands::MnDispCountDlgClick()
{
    TGateCountDlg window(Owner(), *Link(), Option.K390LogFile, programFolder());
    runCountWindow(window, fDispCountDlg, countDlg_);
}

void GateCommands::MnK714GCountClick()
{
    TGateCount2Dlg window(Owner(), *Link(), Option.K714LogFile, programFolder());
    runCountWindow(window, fDispCount2Dlg, count2Dlg_);
}

// Tag 10 goes to the two-gate window and tag 11 to the three-passage window, each only while that
// window is open. False tells the caller that no window took the record.
bool GateCommands::ShowPushedRecord(int dwData, const QByteArray &payload)
{
    TGateCountWindow *window = nullptr;
    if (dwData == kGateRecordTag && fDispCountDlg)
        window = countDlg_;
    else if (dwData == kGate2RecordTag && fDispCount2Dlg)
        window = count2Dlg_;
    if (!window)
        return false;
    // The window itself ignores a payload shorter than its record size.
    window->ShowRecord(std::span(reinterpret_cast<const std::uint8_t *>(payload.constData()), size_t(payload.size())));
    return true;
}
