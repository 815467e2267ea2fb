#pragma once
#include "commands/CommandGroup.h"
#include "nettools/ParaSet1Dlg.h"
#include "platform/IcmpEcho.h"

#include <functional>
#include <optional>

class ILogMemo;
class TTelNetCont1Dlg;

// The network tools of the settings menu: the network board's settings over telnet, its
// RS-232C speed for the connection set-up, and the ping sweep.
class NetToolsCommands : public CommandGroup {
    Q_OBJECT
public:
    // memo: the main log memo the telnet console writes to; setTcpIpConnect: the LAN
    // settings with the connect wait (force client) → 1 when connected; programEnds: true
    // once the program is closing, when a dialogue with the board ends at once, writing
    // nothing more, and no other starts.
    NetToolsCommands(const CommandContext &context, ILogMemo *memo, std::function<int(bool)> setTcpIpConnect,
                     std::function<bool()> programEnds = {}, QObject *parent = nullptr);
    std::vector<HandlerBinding> Bindings() override;

    // Reads the board's settings, shows them in TParaSet1Dlg and writes them on "設定".
    // The reader link is closed meanwhile and reopened on every way out but the program's
    // end. While it runs, no menu starts another exchange (the link's one guard).
    void MnTelnet1Click();
    // Writes NetBoardSettings over the console (the MAC address only with writeMac) and saves
    // them; 1 when every step was answered ">OK".
    int TelnetWriteNetBoard(TTelNetCont1Dlg &telnet, bool writeMac);
    // The next MAC address (octets 4-6), wrapping at 255.
    void IncMacAddr();
    // What one speed dialogue with the board read and did.
    struct BoardSpeedTrial {
        std::optional<int> codeRead; // the board's "bps" code, read before this dialogue set one
        bool wrote = false;          // a "bps=" went out to the board
    };
    // Sets the board's RS-232C speed (0 9600, 1 19200, 2 38400 bit/s) unless it already has
    // it; 1 on success. Leaves the reader link as it is.
    int TelnetSetBPS(int speedIndex, BoardSpeedTrial *trial = nullptr);
    // Sets the board's "bps" code back to one read before (also one no speed index stands
    // for) and saves it, unless the board has it; 1 on success.
    int TelnetRestoreBPS(int code);
    void MnPingClick();

    TNetBoardSettings NetBoardSettings;
    quint16 TelnetPort; // the board's console port
    // Opens the ping dialog's ICMP socket.
    platform::IcmpEcho::SocketOpener PingSocketOpener = &platform::IcmpEcho::OpenIcmpSocket;

private:
    // A console session with the link's board; nothing (logged) when it cannot connect.
    std::unique_ptr<TTelNetCont1Dlg> openConsole();
    // CR LF, a short pause for the echo, then the bare prompt.
    int promptReady(TTelNetCont1Dlg &telnet);
    // Sends one command line (with its CR LF) and waits for its answer (ReplyText).
    bool ask(TTelNetCont1Dlg &telnet, const QString &sent);
    // Set commands in a row. A set's ">OK" stands, and is logged "<item>　OK!!", once the
    // next command's echo (after the last, the prompt) follows it with no other answer
    // between; any other answer logs "NG!!" at once. The run stops at the first that fails.
    struct SetRun {
        bool ok = true;
        QString pending; // the item whose ">OK" waits to stand
    };
    bool setInRun(TTelNetCont1Dlg &telnet, SetRun &run, const QString &line, const QString &itemText);
    // Lets the last set's answer stand or not; whether the whole run stood.
    bool endRun(TTelNetCont1Dlg &telnet, SetRun &run);
    // Asks every item in turn into read, with the bits of those read in read.Known; the
    // first item not answered, or answered "NG" or with no value of its form, ends the read.
    // Answers that crossed end the read, and no value read so far is known.
    void readBoard(TTelNetCont1Dlg &telnet, TNetBoardSettings &read);
    // Takes every item but those entered (none without entered) out of s.Known, logged when
    // any was known.
    void forgetReadValues(TNetBoardSettings &s, const std::function<bool(NetItem)> &entered = {});
    // The last command's answer stands: the prompt follows it, with no other answer between;
    // when not, logUnsure.
    bool lastAnswerStands(TTelNetCont1Dlg &telnet, const QString &itemText);
    void logUnsure(const QString &itemText);
    void logResult(const QString &itemText, bool ok);
    // The speed dialogue: sets the board's "bps" code unless it has it already.
    int setSpeedCode(int code, BoardSpeedTrial *trial);
    bool programEnds() const { return programEnds_ && programEnds_(); }

    ILogMemo *memo_;
    std::function<int(bool)> setTcpIpConnect_;
    std::function<bool()> programEnds_;
};
