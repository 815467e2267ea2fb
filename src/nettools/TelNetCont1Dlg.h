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
    // Drops everything received; the answer the last wait took is judged first (see
    // LastAnswerDoubted) and no later wait judges it again.
    void ClearRx();
    // Drops the whole lines received; a line still coming stays, so that its rest is not
    // taken for a line of its own.
    void ClearRxLines();
    // Every wait ends early with 0 once the connection is gone or the dialogue abandoned.
    // 1 when the bytes from the first ">" at or after start equal expected.
    int WaitPrompt(const QString &text, int start, const QString &expected);
    // The answer to the command line text (sent with its CR LF): the line after its echo.
    // 1 with ReplyText = that line's text after the ">". Lines before the echo belong to
    // no command of this wait and are logged; a line after the echo that is no answer is
    // logged and gives 0, and so does an answer followed by another one (logged).
    int WaitValueLine(const QString &text, int count);
    // The same for an answer that starts with "0" (the MAC address), once minCount bytes
    // are in; ReplyText from that "0".
    int WaitOk(const QString &text, int minCount);
    // The last of these waits found, before its own echo, an answer other than the one the
    // wait before it took, or one came after that answer before the lines were dropped:
    // that earlier answer is unsure.
    bool EarlierAnswerDoubted() const { return earlierDoubted_; }
    // An answer other than the one the last wait took has come since, up to now: that
    // answer is unsure. A command's own answer needs the next command's echo (or a prompt)
    // after it to stand.
    bool LastAnswerDoubted();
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
    // Lines after the last answer taken, while its echo is still received: another answer
    // among them puts it in doubt (logged once).
    void reviewLastAnswer();

    std::optional<QString> lastAnswer_; // the answer line the last answer wait took
    QByteArray lastCommand_;            // the command whose answer that is
    bool lastEchoHeld_ = false;         // its echo is still in RxBuf
    bool lastDoubted_ = false;          // another answer came after it
    bool earlierDoubted_ = false;
    QString connectError_;
    bool loggedIn_ = false;
    std::uint32_t tick_ = 0;
};
