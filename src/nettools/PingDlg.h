#pragma once
#include "platform/IcmpEcho.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QPushButton;
class TFmtEdit;
class TIntEdit;
class TMemo;

// "Pingの実行": one echo request to each host of a range inside a /24 network, listing which
// answer. The sweep runs inside the "Search" click; Cancel stops it and closes the dialog.
class TPingDlg : public QDialog {
    Q_OBJECT
public:
    // The wait for a reply beyond the Wait Time the echo client is given.
    static constexpr std::uint32_t ReplyWaitMs = 2000;

    explicit TPingDlg(QWidget *owner = nullptr,
                      const platform::IcmpEcho::SocketOpener &open = &platform::IcmpEcho::OpenIcmpSocket);

    void BtBoardClick();
    void BtResetClick();
    void OKBtnClick();
    void CancelBtnClick();
    void IdIcmpClient1Reply(const platform::EchoReply &reply);
    int PingTickTimer(int mode, std::uint32_t ms);
    void Log(const QString &line);

    std::array<TFmtEdit *, 3> EdTCPIP1{}; // EdTCPIP1_1..3
    TFmtEdit *EdSTART;
    TFmtEdit *EdEnd;
    TIntEdit *EdTime;
    QPushButton *BtBoard;
    QPushButton *BtReset;
    TMemo *Memo1;
    QCheckBox *CheckBox1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    platform::IcmpEcho *IdIcmpClient1;

    int fDetail = 0;
    int fFound = 0;
    int fAbort = 0;
    int WaitTime = 200;
    int LastStatusType = platform::EchoReply::Echo;

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    void setNetwork(const std::array<int, 3> &octets);
    void setSweepLook(bool sweeping);
    QString networkPrefix() const;
    // Pings one address and logs the outcome; false when the sweep is to stop.
    bool probe(const QString &address);

    std::uint32_t tick_ = 0;
    bool sweeping_ = false;
};
