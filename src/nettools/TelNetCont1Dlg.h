#pragma once
#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class ILogMemo;
class QPushButton;
namespace platform {
class TelnetClient;
}

// The telnet console of the network board for one dialogue: it connects and logs in when
// created and disconnects when it goes. The form itself is never shown.
class TTelNetCont1Dlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int RxBufSize = 16000;
    static constexpr quint16 DefaultPort = 23;
    static constexpr std::uint32_t WaitMs = 2000;
    static constexpr std::uint32_t ConnectWaitMs = 5000;

    // Connects to host:port and logs in. telnetLog: every chunk sent and received is logged in hex.
    // Once abandoned() holds (the program closes), every wait ends at once with 0.
    TTelNetCont1Dlg(QWidget *owner, ILogMemo *logMemo, const QString &host, quint16 port = DefaultPort,
                    int telnetLog = 0, std::function<bool()> abandoned = {});
    ~TTelNetCont1Dlg() override;

    // Why the connection could not be made; empty once connected.
    QString ConnectError() const { return connectError_; }
    bool IsConnected() const;
    bool LoggedIn() const { return loggedIn_; }

    void DispLog(const QString &text);
    // 1 when the text went out; 0 once the connection is gone or the dialogue abandoned.
    int SendLine(const QString &text);
    // Drops everything received; what came since the last command is judged first (see
    // AnswersCrossed).
    void ClearRx();
    // Drops the whole lines received; a line still coming stays, so that its rest is not
    // taken for a line of its own.
    void ClearRxLines();
    // Every wait ends early with 0 once the connection is gone or the dialogue abandoned.
    // 1 when the bytes from the first ">" at or after start equal expected.
    int WaitPrompt(const QString &text, int start, const QString &expected);
    // 1 once a line that is ">" alone comes at or after start, or, when none comes in the
    // wait's time, a bare ">" ends what came. Answer lines before it are passed over here
    // and judged with the others (see AnswersCrossed).
    int WaitPromptLine(int start);
    // The answer to the command line text (sent with its CR LF): the line after its echo.
    // 1 with ReplyText = that line's text after the ">". Lines before the echo belong to
    // no command of this wait and are logged; a line after the echo that is no answer is
    // logged and gives 0, and so does an answer followed by another one (logged).
    // The board answers each command once: an answer where none is due crosses the answers.
    int WaitValueLine(const QString &text, int count);
    // The same for an answer that starts with "0" (the MAC address), once minCount bytes
    // are in; ReplyText from that "0".
    int WaitOk(const QString &text, int minCount);
    // An answer came where none was due (before a command's echo, a second one after it,
    // or after the last command), other than a repeat of the answer just taken: the board's
    // answers may have shifted onto other commands, so none taken so far is sure. Judges
    // what has come up to now; stays until ForgetCrossedAnswers.
    bool AnswersCrossed();
    // An answer the caller knows is no answer to its command (a value to a set command).
    void CrossAnswers(const QString &why) { cross(why); }
    // The caller has dealt with the crossing: the lines received so far are judged, and
    // answers from here on are judged afresh.
    void ForgetCrossedAnswers();
    // Mode 0 starts the timer; mode 1 tells whether ms have passed since.
    int TelnetTickTimer(int mode, std::uint32_t ms);

    void IdTelnet1Connect();
    void IdTelnet1Connected();
    void IdTelnet1Disconnected();
    void IdTelnet1DataAvailable(const QByteArray &bytes);
    void FormClose();

    platform::TelnetClient *IdTelnet1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    ILogMemo *LogMemo;
    std::array<char, RxBufSize> RxBuf{};
    int RxCount = 0;
    QString ReplyText;
    int fTelnetLog = 0;

private:
    void connectAndLogIn(const QString &host, quint16 port);
    // Lets events run until judge gives a result or the wait's time is over (logged; 0).
    int waitFor(const std::function<std::optional<int>()> &judge);
    // The answer to the command line text, into ReplyText when accept takes its value.
    int waitForAnswer(const QString &text, int minCount, const std::function<bool(const QString &)> &accept);
    // The connection is gone, or the dialogue abandoned: no answer is waited for.
    bool ended() const;
    QByteArrayView received() const { return {RxBuf.data(), RxCount}; }

    std::function<bool()> abandoned_;
    // The whole lines received after the last command's answer (all of them once its echo
    // is gone): an answer among them other than that one crosses the answers.
    void reviewReceived();
    // Whether lines hold an answer that is due to no command: one other than the last
    // command's answer (a repeat of it is no other); while that command's answer is owed,
    // the first such line is taken as it, come late.
    bool extraAnswerIn(const QStringList &lines);
    void cross(const QString &why);
    void dropWholeLines();

    std::optional<QString> lastAnswer_; // the last command's answer line
    QByteArray lastCommand_;            // the last command waited for; empty before any
    bool lastEchoHeld_ = false;         // its echo was in RxBuf and has not been dropped
    bool owed_ = false;                 // its answer did not come in its wait
    bool crossed_ = false;
    QString connectError_;
    bool loggedIn_ = false;
    std::uint32_t tick_ = 0;
};
