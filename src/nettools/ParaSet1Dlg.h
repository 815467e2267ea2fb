#pragma once
#include "dialogs/ValueDialog.h"

#include <QStringList>
#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class TFmtEdit;
class TIntEdit;
class TRadioGroup;

// The board's items, in the order they are read.
enum NetItem { niMac, niOwnIp, niOwnPort, niDestIp, niDestPort, niMask, niConn, niBps, niTimv, niKeep, niTimr, NetItemCount };
constexpr unsigned NetItemBit(NetItem item) { return 1u << item; }
constexpr unsigned kAllNetItems = (1u << NetItemCount) - 1;

// The fixed first three octets of the board's MAC address.
inline constexpr std::array<int, 3> kMacPrefix{0x02, 0x5E, 0x7A};

// The network board's settings as the board holds them; Known has the bit of every item
// whose value was read or entered (only those are written).
struct TNetBoardSettings {
    std::array<int, 3> MacAddr{}; // octets 4, 5, 6
    std::array<int, 4> OwnIp{};
    int OwnPort = 0;
    std::array<int, 4> DestIp{};
    int DestPort = 0;
    int MaskLen = 0;
    int AutoConnect = 0;
    int SpeedCode = 0;  // the board's "bps" code: 15 9600, 16 19200, 17 38400 bit/s
    int TxTiming = 0;   // ms
    int KeepAlive = 0;  // 0 OFF, 1 ON
    int ChkTimer = 0;   // minutes
    unsigned Known = kAllNetItems;
    std::array<int, 3> MacHigh = kMacPrefix; // octets 1-3 as read (shown only)
};

// The board's factory addresses.
inline constexpr std::array<int, 4> kFactoryOwnIp{192, 168, 10, 200};
inline constexpr std::array<int, 4> kFactoryDestIp{192, 168, 10, 100};

// "ネットワークボードの設定": the board's settings as read, to be changed and written ("設定").
// An item the user leaves as it was keeps the value read, also one outside its control's
// range; an item that was not read is marked and stays unknown unless the user enters it.
// "設定" is refused, with a message, while an address octet the user changed holds no number 0..255.
class TParaSet1Dlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TParaSet1Dlg(QWidget *owner = nullptr);

    // The factory values (the button stays hidden in the settings dialogue).
    void BtDefaultClick();
    // Shows the items of read.Known and marks the others as not read.
    void Fill(const TNetBoardSettings &read);
    // The settings: an item the user changed as its controls show it, any other as read;
    // the MAC octets 4-6 are those of EdMacAdr1..3.
    TNetBoardSettings Values() const;
    // True when the user changed the item's controls since Fill.
    bool Changed(NetItem item) const;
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
    QLabel *LbUnread; // the note on the items not read

protected:
    void done(int result) override;

private:
    struct ItemRow {
        QWidget *caption = nullptr;
        QList<QWidget *> controls;
        QString captionText;
        QStringList filledState; // what the controls showed after Fill
        bool touched = false;    // the user acted on a control since
    };
    QStringList stateOf(NetItem item) const;
    void showItem(NetItem item, const TNetBoardSettings &s);
    void takeItem(NetItem item, TNetBoardSettings &s) const;

    std::array<ItemRow, NetItemCount> rows_;
    TNetBoardSettings read_;
    QObject watcher_;

    TIntEdit *addIntRow(QGridLayout *grid, int row, const QString &name, const QString &label, int max,
                        const QString &unit = QString());
    void addOctetRow(QGridLayout *grid, int row, const QString &label, const QString &prefix,
                     std::array<TFmtEdit *, 4> &octets);
};
