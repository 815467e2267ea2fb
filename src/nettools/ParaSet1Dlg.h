#pragma once
#include "dialogs/ValueDialog.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class TFmtEdit;
class TIntEdit;
class TRadioGroup;

// The network board's settings as the board holds them.
struct TNetBoardSettings {
    std::array<int, 3> MacAddr{}; // octets 4, 5, 6
    std::array<int, 4> OwnIp{};
    int OwnPort = 0;
    std::array<int, 4> DestIp{};
    int DestPort = 0;
    int MaskLen = 0;
    int AutoConnect = 0;
    int SpeedIndex = 0; // 0 9600, 1 19200, 2 38400 bit/s
    int TxTiming = 0;   // ms
    int KeepAlive = 0;  // 0 OFF, 1 ON
    int ChkTimer = 0;   // minutes
};

// The fixed first three octets of the board's MAC address.
inline constexpr std::array<int, 3> kMacPrefix{0x02, 0x5E, 0x7A};
// The board's factory addresses.
inline constexpr std::array<int, 4> kFactoryOwnIp{192, 168, 10, 200};
inline constexpr std::array<int, 4> kFactoryDestIp{192, 168, 10, 100};

// "ネットワークボードの設定": the board's settings as read, to be changed and written ("設定").
// "設定" is refused, with a message, while an address octet holds no number 0..255.
class TParaSet1Dlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TParaSet1Dlg(QWidget *owner = nullptr);

    // The factory values (the button stays hidden in the settings dialogue).
    void BtDefaultClick();
    // The settings the controls show; the MAC octets 4-6 are those of EdMacAdr1..3.
    TNetBoardSettings Values() const;
    void SetOwnIp(const std::array<int, 4> &octets);
    void SetDestIp(const std::array<int, 4> &octets);

    std::array<TIntEdit *, 3> MacPrefix{}; // EdMacAdr01..03
    TIntEdit *EdMacAdr1;
    TIntEdit *EdMacAdr2;
    TIntEdit *EdMacAdr3;
    std::array<TFmtEdit *, 4> EdTCPIP1{}; // EdTCPIP1_1..4
    TIntEdit *EdPort1;
    std::array<TFmtEdit *, 4> EdTCPIP2{}; // EdTCPIP2_1..4
    TIntEdit *EdPort2;
    TIntEdit *Edmask;
    QCheckBox *CBAutoConnect;
    QComboBox *ComboBox1;
    TIntEdit *EdTxTiming;
    TRadioGroup *RGKeep;
    TIntEdit *EdChkTimer;
    QPushButton *BtDefault;

protected:
    void done(int result) override;

private:
    TIntEdit *addIntRow(QGridLayout *grid, int row, const QString &name, const QString &label, int max,
                        const QString &unit = QString());
    void addOctetRow(QGridLayout *grid, int row, const QString &label, const QString &prefix,
                     std::array<TFmtEdit *, 4> &octets);
};
