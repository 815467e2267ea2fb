#pragma once
#include <span>
#include "dialogs/ValueDialog.h"
#include "platform/LocalAddresses.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

class QGroupBox;
class QGridLayout;
class QLabel;
class QPainter;
class QPushButton;
class TFmtEdit;
class TRadioGroup;
class TStringGrid;

// The TCP/IP connection settings.
struct TcpIpSettings {
    int TCPPort = 0;      // port the program listens on in server mode
    int fTCPServer = 0;   // 0 client, 1 server
    int TCPServPort = 0;  // network board's port in client mode
    QString TCPServAddr;  // network board's dotted address in client mode

    bool operator==(const TcpIpSettings &) const = default;
};

// Result of GetToken: the text before the first delimiter, whether there is one and its
// 1-based position (length + 1 when there is none).
struct Token {
    QString Text;
    bool Found = false;
    int Position = 0;
};

// A right-aligned formatted integer field 0..255 for one address octet.
TFmtEdit *NewOctetEdit(const QString &name, QWidget *parent);
// The whole number 0..255 that text holds, if any ("010" is 10).
std::optional<int> ParseOctet(const QString &text);
// OK of an address dialog: when an enabled octet field holds no number 0..255 (other than
// a value read from a device and shown as read), says so in a message box, puts the focus
// there and returns true (the dialog stays open).
bool RefuseBadOctet(QWidget *dialog, std::span<TFmtEdit *const> octets);

// Cuts text at the first character that belongs to delimiters.
Token GetToken(const QString &text, const QString &delimiters);

// Base of the dialogs that edit an IPv4 address in four octet fields (0..255). OK is refused,
// with a message, while an enabled octet field holds no whole number 0..255.
class TAddressDialog : public TValueDialog {
    Q_OBJECT

public:
    // The fields' address as dotted decimal text; a field that holds no octet adds its text.
    QString DottedAddress() const;

protected:
    explicit TAddressDialog(QWidget *owner);

    // A label and the octet fields prefix1 .. prefix4, with dots between them, in one row of grid.
    void AddOctetRow(QGridLayout *grid, int row, QLabel *&label, const QString &labelName, const QString &text,
                     const QString &prefix);
    const std::array<TFmtEdit *, 4> &Octets() const { return octets_; }
    // Shows the four octets of address.
    void SetOctets(quint32 address);

    void done(int result) override;

private:
    std::array<TFmtEdit *, 4> octets_{};
};

// The LAN connection settings: client or server mode with its port, and the network board's
// address in client mode.
class TSetTCPIPDlg : public TAddressDialog {
    Q_OBJECT

public:
    explicit TSetTCPIPDlg(QWidget *owner = nullptr);

    // Fills the controls from settings. runClick applies the mode's enable rule; without it
    // every field stays as enabled as it was. The address is cut at its first three dots;
    // an address field without its dot keeps its text, the rest goes to EdTCPIP1_4.
    void Fill(const TcpIpSettings &settings, bool runClick);
    // Client mode only: index 0 and RadioGroup1 disabled.
    void ForceClient();
    TcpIpSettings Values() const;

    TRadioGroup *RadioGroup1;
    QGroupBox *GroupBox1;
    QLabel *Label1;
    TIntEdit *EdTCPPort;
    QGroupBox *GroupBox2;
    QLabel *Label2;
    TFmtEdit *EdTCPIP1_1;
    TFmtEdit *EdTCPIP1_2;
    TFmtEdit *EdTCPIP1_3;
    TFmtEdit *EdTCPIP1_4;
    QLabel *Label3;
    TIntEdit *EdTCPServPort;

private:
    void RadioGroup1Click();
    void SetAddressText(const QString &address);
};

// The PC's side of the TCP/IP connection: its addresses with their masks, the mode, the peer's
// address and the two ports. The peer's network part comes from the chosen local address;
// only the host part is editable.
class TSetIPAddr1Dlg : public TAddressDialog {
    Q_OBJECT

public:
    TSetIPAddr1Dlg(QWidget *owner, const TcpIpSettings &settings);

    TcpIpSettings Values() const;
    // The grid row of the chosen local address; -1 when the table is empty.
    int SelectedRow() const { return selectedRow_; }

    QLabel *Label10;
    TStringGrid *StringGrid1;
    TRadioGroup *RGIPMode;
    QGroupBox *GroupBox1;
    QLabel *Label1;
    TFmtEdit *Ed_CIP1;
    TFmtEdit *Ed_CIP2;
    TFmtEdit *Ed_CIP3;
    TFmtEdit *Ed_CIP4;
    QLabel *Label2;
    TIntEdit *Ed_CPortNum;
    QLabel *Label3;
    TIntEdit *Ed_SPortNum;
    QPushButton *BtNetwork;

private:
    void BuildGrid();
    void ShowPeer(const QString &peerText);
    void SelectPair(int row);
    // Shows address; an octet field is locked where mask has 255, except the host octet.
    void ShowAddress(quint32 address, quint32 mask);
    void RGIPModeClick();
    void StringGrid1Click(int row);
    void StringGrid1DrawCell(QPainter &painter, const QRect &rect, int col, int row, const QString &text) const;
    void BtNetworkClick();

    std::vector<platform::Ipv4Entry> pairs_;
    int selectedRow_ = -1;
};

// TSetIPAddr1Dlg on settings: 1 on OK (settings take the dialog's values), 0 on Cancel.
int EditIPAddr(QWidget *owner, TcpIpSettings &settings);
// TSetTCPIPDlg captioned "接続" on settings: 1 on OK (settings take the dialog's values),
// 0 on Cancel.
int EditTCPIPSetting(QWidget *owner, TcpIpSettings &settings);
