/*
 * Talks to the network board over its telnet console: reads every item in kReadItems order into
 * TNetBoardSettings, lets the user edit them in TParaSet1Dlg, writes back the known ones with
 * kWriteItems and "save", sets the board's speed code, and opens the ping dialog. Each dialogue
 * opens a console with openConsole, readies the prompt with promptReady, then sends one command at
 * a time through ask or a SetRun. The console's crossed-answer state decides trust: a crossing
 * makes read values forgotten and stops a set run. NetBoardSettings holds what MnTelnet1Click
 * accepted; TelnetWriteNetBoard writes it and IncMacAddr advances its MAC octets.
 */
#include "nettools/NetToolsCommands.h"

#include "controls/FmtEdit.h"
#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "nettools/NetBoardText.h"
#include "nettools/PingDlg.h"
#include "nettools/TelNetCont1Dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>

#include <algorithm>
#include <iterator>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kOkMark = QStringLiteral("　OK!!");
const QString kNgMark = QStringLiteral("　NG!!");
const QString kMacText = QStringLiteral("MACアドレス");
const QString kSpeedText = QStringLiteral("通信スピード(RS232C)");
// The pause promptReady allows after its empty line, before the prompt wait starts.
constexpr std::uint32_t kEchoPauseMs = 100;

// What one answer gives the settings; false when the answer is no usable value.
using Parse = bool (*)(TNetBoardSettings &s, const QString &answer);

// On a failed parse the field keeps its earlier value.
bool parseNumber(int &field, const QString &answer)
{
    const auto v = NumberAnswer(answer);
    if (v)
        field = *v;
    return v.has_value();
}

bool parseAddress(std::array<int, 4> &field, const QString &answer)
{
    const auto ip = AddressAnswer(answer);
    if (ip)
        field = *ip;
    return ip.has_value();
}

// The board's items in the order they are asked, with their log texts.
struct ReadItem {
    NetItem item;
    const char *name;
    const char *text;
    Parse parse;
};
// readBoard stops at the first item that fails, so the items after it stay unread.
const ReadItem kReadItems[] = {
    {niMac, "madr", "MACアドレス",
     [](TNetBoardSettings &s, const QString &a) {
         const std::array<int, 6> mac = SplitMacAddr(a);
         std::copy_n(mac.begin(), 3, s.MacHigh.begin());
         std::copy_n(mac.begin() + 3, 3, s.MacAddr.begin());
         return true;
     }},
    {niOwnIp, "l_ip", "IPアドレス", [](TNetBoardSettings &s, const QString &a) { return parseAddress(s.OwnIp, a); }},
    {niOwnPort, "l_pt", "Port値", [](TNetBoardSettings &s, const QString &a) { return parseNumber(s.OwnPort, a); }},
    {niDestIp, "f_ip", "IPアドレス(接続先)",
     [](TNetBoardSettings &s, const QString &a) { return parseAddress(s.DestIp, a); }},
    {niDestPort, "f_pt", "Port値(接続先)",
     [](TNetBoardSettings &s, const QString &a) { return parseNumber(s.DestPort, a); }},
    {niMask, "mask", "マスク長", [](TNetBoardSettings &s, const QString &a) { return parseNumber(s.MaskLen, a); }},
    {niConn, "conn", "自動接続", [](TNetBoardSettings &s, const QString &a) { return parseNumber(s.AutoConnect, a); }},
    {niBps, "bps", "通信スピード(RS232C)",
     [](TNetBoardSettings &s, const QString &a) { return parseNumber(s.SpeedCode, a); }},
    {niTimv, "timv", "送信タイミング", [](TNetBoardSettings &s, const QString &a) { return parseNumber(s.TxTiming, a); }},
    {niKeep, "keep", "Keep", [](TNetBoardSettings &s, const QString &a) { return parseNumber(s.KeepAlive, a); }},
    {niTimr, "timr", "timr", [](TNetBoardSettings &s, const QString &a) { return parseNumber(s.ChkTimer, a); }},
};

QString dotted(const std::array<int, 4> &octets)
{
    return QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
}

QString hexOctet(int value)
{
    // The low byte as two upper-case hex digits, e.g. 10 gives "0A" and 256 gives "00".
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// The set commands after the MAC address, in the order they are sent. Only items the
// settings know are sent; "save" always.
struct WriteItem {
    unsigned needs;
    const char *text;
    QString (*command)(const TNetBoardSettings &s);
};
const WriteItem kWriteItems[] = {
    {NetItemBit(niOwnIp), "IPアドレス", [](const TNetBoardSettings &s) { return QStringLiteral("l_ip=") + dotted(s.OwnIp); }},
    {NetItemBit(niOwnPort), "Port値", [](const TNetBoardSettings &s) { return QStringLiteral("l_pt=%1").arg(s.OwnPort); }},
    {NetItemBit(niDestIp), "IPアドレス(接続先)",
     [](const TNetBoardSettings &s) { return QStringLiteral("f_ip=") + dotted(s.DestIp); }},
    {NetItemBit(niDestPort), "Port値(接続先)",
     [](const TNetBoardSettings &s) { return QStringLiteral("f_pt=%1").arg(s.DestPort); }},
    {NetItemBit(niMask), "マスク長", [](const TNetBoardSettings &s) { return QStringLiteral("mask=%1").arg(s.MaskLen); }},
    {NetItemBit(niConn), "自動接続",
     [](const TNetBoardSettings &s) { return QStringLiteral("conn=%1").arg(s.AutoConnect); }}, // 0 switches it off
    {NetItemBit(niBps), "通信スピード(RS232C)",
     [](const TNetBoardSettings &s) { return QStringLiteral("bps=%1").arg(s.SpeedCode); }},
    {NetItemBit(niTimv), "送信タイミング",
     [](const TNetBoardSettings &s) { return QStringLiteral("timv=%1").arg(s.TxTiming); }},
    {NetItemBit(niKeep), "Keep", [](const TNetBoardSettings &s) { return QStringLiteral("keep=%1").arg(s.KeepAlive); }},
    {NetItemBit(niTimr), "timr", [](const TNetBoardSettings &s) { return QStringLiteral("timr=%1").arg(s.ChkTimer); }},
    {0, "SAVE", [](const TNetBoardSettings &) { return QStringLiteral("save"); }},
};

// The log texts of the items a write of s leaves out.
QStringList unknownItems(const TNetBoardSettings &s)
{
    QStringList texts;
    for (const WriteItem &item : kWriteItems)
        if ((s.Known & item.needs) != item.needs)
            texts.append(QString::fromUtf8(item.text));
    return texts;
}

// Whether a write of s sets any item ("save" alone stores nothing that was read or entered).
bool setsAnItem(const TNetBoardSettings &s)
{
    return std::any_of(std::begin(kWriteItems), std::end(kWriteItems),
                       [&s](const WriteItem &item) { return item.needs != 0 && (s.Known & item.needs) == item.needs; });
}

} // namespace

NetToolsCommands::NetToolsCommands(const CommandContext &context, ILogMemo *memo,
                                   std::function<int(bool)> setTcpIpConnect, std::function<bool()> programEnds,
                                   QObject *parent)
    : CommandGroup(context, parent), TelnetPort(TTelNetCont1Dlg::DefaultPort), memo_(memo),
      setTcpIpConnect_(std::move(setTcpIpConnect)), programEnds_(std::move(programEnds))
{
}

std::vector<HandlerBinding> NetToolsCommands::Bindings()
{
    return {
        QV5_BIND(NetToolsCommands, MnTelnet1Click),
        QV5_BIND_LOCAL(NetToolsCommands, MnPingClick),
    };
}

void NetToolsCommands::logResult(const QString &itemText, bool ok)
{
    AddLog(itemText + (ok ? kOkMark : kNgMark));
}

std::unique_ptr<TTelNetCont1Dlg> NetToolsCommands::openConsole()
{
    TTComXDlg *link = Link();
    if (!link || programEnds())
        return nullptr;
    auto telnet = std::make_unique<TTelNetCont1Dlg>(Owner(), memo_, link->HostAddr, TelnetPort, link->fDispRecInfo,
                                                    [this] { return programEnds(); });
    telnet->hide();
    // Checked again once the console is built, so a close that began meanwhile gets no session.
    if (programEnds())
        return nullptr;
    if (telnet->ConnectError().isEmpty())
        return telnet;
    AddLog(QStringLiteral("ネットワークボードに接続できません: ") + telnet->ConnectError());
    return nullptr;
}

int NetToolsCommands::promptReady(TTelNetCont1Dlg &telnet)
{
    telnet.ClearRx();
    telnet.SendLine(kCrLf);
    PumpEventsUntil([this] { return programEnds(); }, kEchoPauseMs);
    // Callers differ: TelnetWriteNetBoard needs exactly 1, setSpeedCode takes any nonzero,
    // MnTelnet1Click ignores it.
    return telnet.WaitPrompt(kCrLf, 2, QStringLiteral(">"));
}

bool NetToolsCommands::setInRun(TTelNetCont1Dlg &telnet, SetRun &run, const QString &line, const QString &itemText)
{
    // Once a set failed or was unsure, later sets in the run send nothing.
    if (!run.ok)
        return false;
    const bool answered = ask(telnet, line + kCrLf);
    const QString &reply = telnet.ReplyText;
    // A set is answered OK or NG: a value is another command's answer, come late.
    if (answered && reply != QLatin1String("OK") && reply != QLatin1String("NG"))
        telnet.CrossAnswers(QStringLiteral("%1 に >%2").arg(line, reply));
    const bool ok = answered && reply == QLatin1String("OK");
    // A crossing marks the pending OK unsure (or this item when none waits) and ends the run with
    // no OK or NG log.
    if (telnet.AnswersCrossed()) {
        logUnsure(run.pending.isEmpty() ? itemText : run.pending);
        return run.ok = false;
    }
    // This command was answered after the pending item's OK with no other answer between, so that
    // OK now stands and is logged.
    if (!run.pending.isEmpty())
        logResult(run.pending, true);
    if (!ok)
        logResult(itemText, false);
    run.ok = ok;
    // Trace: A OK pends A; B OK logs A OK and pends B; C NG logs B OK, then C NG, and clears the
    // pending item.
    run.pending = ok ? itemText : QString();
    return ok;
}

bool NetToolsCommands::endRun(TTelNetCont1Dlg &telnet, SetRun &run)
{
    // The last pending OK still needs the prompt behind it; a run that failed earlier is returned
    // as it is.
    if (run.ok && !run.pending.isEmpty()) {
        run.ok = lastAnswerStands(telnet, run.pending);
        if (run.ok)
            logResult(run.pending, true);
    }
    return run.ok;
}

bool NetToolsCommands::ask(TTelNetCont1Dlg &telnet, const QString &sent)
{
    telnet.ClearRxLines();
    // A failed send returns false without waiting.
    return telnet.SendLine(sent) && telnet.WaitValueLine(sent, 0);
}

void NetToolsCommands::forgetReadValues(TNetBoardSettings &s, const std::function<bool(NetItem)> &entered)
{
    const unsigned before = s.Known;
    // An empty entered clears every item's bit; otherwise entered items keep theirs.
    for (int i = 0; i < NetItemCount; ++i)
        if (!entered || !entered(NetItem(i)))
            s.Known &= ~NetItemBit(NetItem(i));
    if (s.Known != before)
        AddLog(QStringLiteral("ネットワークボードの応答が重なったため、読み込んだ値は使いません"));
}

bool NetToolsCommands::lastAnswerStands(TTelNetCont1Dlg &telnet, const QString &itemText)
{
    // RxCount is taken before the CR LF, so the prompt wait starts after the bytes already in.
    const int from = telnet.RxCount;
    const bool prompted = telnet.SendLine(kCrLf) && telnet.WaitPromptLine(from);
    if (prompted && !telnet.AnswersCrossed())
        return true;
    logUnsure(itemText);
    return false;
}

void NetToolsCommands::logUnsure(const QString &itemText)
{
    AddLog(itemText + QStringLiteral(" の応答を確かめられません"));
}

void NetToolsCommands::readBoard(TTelNetCont1Dlg &telnet, TNetBoardSettings &read)
{
    // Known starts empty and gains an item's bit only once its answer parsed and no crossing
    // showed.
    read.Known = 0;
    for (const ReadItem &item : kReadItems) {
        const QString name = QString::fromLatin1(item.name);
        const QString sent = name + kCrLf;
        telnet.ClearRxLines();
        const bool isMac = item.item == niMac;
        bool ok = telnet.SendLine(sent) && (isMac ? telnet.WaitOk(sent, int(sent.size())) : telnet.WaitValueLine(sent, 0));
        // "NG" or an answer not of the item's form leaves the item unread, as no answer does.
        if (ok && !item.parse(read, telnet.ReplyText)) {
            AddLog(QStringLiteral("ネットワークボードの応答が読めません: %1 → \"%2\"").arg(name, telnet.ReplyText));
            ok = false;
        }
        if (telnet.AnswersCrossed()) {
            // A crossing clears the bits of every item read so far, not only this one.
            forgetReadValues(read);
            ok = false;
        }
        logResult(QString::fromUtf8(item.text), ok);
        // The first failure ends the read, so the items after it are neither asked nor logged.
        if (!ok)
            return;
        read.Known |= NetItemBit(item.item);
    }
}

void NetToolsCommands::MnTelnet1Click()
{
    // Set before any early return, so it stays 1 even when the dialogue never starts.
    NetBoardSettings.AutoConnect = 1;
    TTComXDlg *link = Link();
    if (!link || programEnds())
        return;
    // The link outlives the hold: the program's close waits until the dialogue returns.
    const TTComXDlg::ExchangeHold hold(*link);
    // Nothing goes further unless the LAN set-up reports a connection.
    if (!setTcpIpConnect_ || !setTcpIpConnect_(true) || programEnds())
        return;
    // The reader's own TCP/IP port is closed before the console connects; other link modes keep
    // theirs open.
    if (link->LinkMode == lmTCPIP && link->IsPortOpen())
        link->ClosePort();
    // The reader link opens again however the dialogue ends, unless the program ends.
    const auto reopen = qScopeGuard([this, link] {
        if (!programEnds())
            link->OpenPort();
    });

    const std::unique_ptr<TTelNetCont1Dlg> telnet = openConsole();
    if (!telnet)
        return;
    TParaSet1Dlg dlg(Owner());
    // The MAC octets are shown but not editable here; TelnetWriteNetBoard is called below without
    // writeMac.
    for (TIntEdit *edit : {dlg.EdMacAdr1, dlg.EdMacAdr2, dlg.EdMacAdr3})
        edit->SetEditorEnabled(false);
    // Its result is not checked; readBoard runs either way.
    promptReady(*telnet);
    TNetBoardSettings read;
    readBoard(*telnet, read);
    if (programEnds())
        return;
    // Answers that crossed, also later, leave no value read sure: only those entered count.
    if (telnet->AnswersCrossed())
        forgetReadValues(read);
    dlg.Fill(read);
    if (dlg.ShowModal() != 1 || programEnds())
        return;
    TNetBoardSettings values = dlg.Values();
    // After a crossing only items changed in the dialog keep their bits.
    if (telnet->AnswersCrossed())
        forgetReadValues(values, [&dlg](NetItem item) { return dlg.Changed(item); });
    // Cleared before writing, so crossings seen while reading do not stop the set run.
    telnet->ForgetCrossedAnswers();
    const QString ng = QStringLiteral("///////////// 設定　NG! /////////////////");
    if (!setsAnItem(values)) {
        AddLog(QStringLiteral("設定: 読み込めた項目も入力された項目もないため、ネットワークボードに何も送りません"));
        return;
    }
    if (!telnet->IsConnected()) {
        AddLog(QStringLiteral("接続が切断されました"));
        AddLog(ng);
        return;
    }
    // NetBoardSettings takes the dialog's values only once something will be sent over a live
    // connection.
    NetBoardSettings = values;
    if (const QStringList left = unknownItems(NetBoardSettings); !left.isEmpty())
        AddLog(QStringLiteral("読み込めなかった項目は書き込みません: ") + left.join(QStringLiteral(", ")));
    AddLog(TelnetWriteNetBoard(*telnet, false) ? QStringLiteral("------------- 設定　OK! -----------------") : ng);
}

int NetToolsCommands::TelnetWriteNetBoard(TTelNetCont1Dlg &telnet, bool writeMac)
{
    const TNetBoardSettings &s = NetBoardSettings;
    SetRun run;
    // Without a ready prompt run.ok is false from the start, so no set command goes out and the
    // result is 0.
    run.ok = promptReady(telnet) == 1;
    if (writeMac && (s.Known & NetItemBit(niMac))) {
        // The first three octets are always kMacPrefix, the last three MacAddr; e.g. MacAddr {0,
        // 1, 10} ends "-00-01-0A".
        const QString mac = QStringLiteral("madr=%1-%2-%3-%4-%5-%6")
                                .arg(hexOctet(kMacPrefix[0]), hexOctet(kMacPrefix[1]), hexOctet(kMacPrefix[2]),
                                     hexOctet(s.MacAddr[0]), hexOctet(s.MacAddr[1]), hexOctet(s.MacAddr[2]));
        setInRun(telnet, run, mac, kMacText);
    }
    for (const WriteItem &item : kWriteItems)
        if ((s.Known & item.needs) == item.needs)
            setInRun(telnet, run, item.command(s), QString::fromUtf8(item.text));
    const bool ok = endRun(telnet, run);
    // Only a run that stood in full advances MacAddr.
    if (ok && writeMac && (s.Known & NetItemBit(niMac)))
        IncMacAddr();
    return ok;
}

void NetToolsCommands::IncMacAddr()
{
    // Carries from the last octet: {0, 1, 255} becomes {0, 2, 0}, and {255, 255, 255} wraps to all
    // 0.
    for (auto octet = NetBoardSettings.MacAddr.rbegin(); octet != NetBoardSettings.MacAddr.rend(); ++octet) {
        if (++*octet <= 255)
            return;
        *octet = 0;
    }
}

int NetToolsCommands::TelnetSetBPS(int speedIndex, BoardSpeedTrial *trial)
{
    // Every speed index maps to a code, unknown ones to that of index 0.
    return setSpeedCode(SpeedCode(speedIndex), trial);
}

int NetToolsCommands::TelnetRestoreBPS(int code)
{
    return setSpeedCode(code, nullptr);
}

int NetToolsCommands::setSpeedCode(int code, BoardSpeedTrial *trial)
{
    TTComXDlg *link = Link();
    if (!link || programEnds())
        return 0;
    const TTComXDlg::ExchangeHold hold(*link);
    const std::unique_ptr<TTelNetCont1Dlg> telnet = openConsole();
    if (!telnet)
        return 0;
    const QString getText = QStringLiteral("Get ") + kSpeedText;
    const QString setText = QStringLiteral("Set ") + kSpeedText;
    int ok = promptReady(*telnet);
    std::optional<int> current;
    if (ok) {
        // An "NG" answer fails the read; an answer that is no number does not, so current stays
        // empty and the code is written.
        ok = ask(*telnet, QStringLiteral("bps") + kCrLf) && telnet->ReplyText != QLatin1String("NG");
        if (ok)
            current = NumberAnswer(telnet->ReplyText);
        // The board has the speed already only when the answer stands.
        if (current == code && !lastAnswerStands(*telnet, getText))
            current.reset();
        logResult(getText, current.has_value()); // an answer of no number is no speed
    }
    if (trial)
        trial->codeRead = current;
    // The board has the code and the answer stood: nothing is written.
    if (ok && current == code)
        return 1;
    // A failed prompt or query writes nothing.
    if (!ok)
        return 0;
    if (trial)
        trial->wrote = true;
    SetRun run;
    // bps and save form one run, so save goes out only when the bps set was OK.
    setInRun(*telnet, run, QStringLiteral("bps=%1").arg(code), setText);
    setInRun(*telnet, run, QStringLiteral("save"), QStringLiteral("SAVE"));
    const bool written = endRun(*telnet, run);
    // Answers that crossed: the speed read may have been another command's.
    if (current && telnet->AnswersCrossed()) {
        logUnsure(getText);
        // codeRead can no longer be taken as the board's earlier code.
        if (trial)
            trial->codeRead.reset();
    }
    return written ? 1 : 0;
}

void NetToolsCommands::MnPingClick()
{
    // The ping dialog opens modally with PingSocketOpener and its check box hidden.
    TPingDlg dlg(Owner(), PingSocketOpener);
    dlg.CheckBox1->hide();
    dlg.exec();
}
