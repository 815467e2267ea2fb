/*
 * Builds the two TCP/IP connection dialogs and the helpers they share. Both derive from
 * TAddressDialog, which owns four octet fields made by AddOctetRow and refuses OK while an enabled
 * field holds no number 0..255. TSetTCPIPDlg uses its mode group to switch between a listening
 * port and a client address plus port. TSetIPAddr1Dlg lists the PC's IPv4 address and mask pairs
 * in a grid, chooses the pair whose network holds the stored peer and locks the peer's network
 * octets. EditIPAddr and EditTCPIPSetting run a dialog modally and copy its Values into the
 * caller's settings only on OK.
 */
#include "dialogs/ConnectionDialogs.h"

#include "controls/GroupCaption.h"
#include "controls/FmtEdit.h"
#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "controls/StringGrid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <optional>

namespace {

// Order matters: index 0 is client and index 1 server, which ModeIndex, both click handlers and
// both Values rely on.
const QStringList kModeItems{QStringLiteral("クライアント"), QStringLiteral("サーバー")};

// The mode index of a server flag: any non-zero flag means server, as the link reads it.
int ModeIndex(int fTCPServer)
{
    return fTCPServer != 0 ? 1 : 0;
}

// Octet n (0 = first, most significant) of an address or mask.
int OctetOf(quint32 value, int n)
{
    return int((value >> (24 - 8 * n)) & 0xFF);
}

QString DottedText(quint32 value)
{
    return QStringLiteral("%1.%2.%3.%4").arg(OctetOf(value, 0)).arg(OctetOf(value, 1)).arg(OctetOf(value, 2)).arg(OctetOf(value, 3));
}

// The address of a dotted text of exactly four octets, if it is one.
std::optional<quint32> ParseDotted(const QString &text)
{
    const QStringList parts = text.split(u'.');
    // "1.2.3" fails here; an empty part, as in "1..2.3", fails in ParseOctet instead.
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &part : parts) {
        const std::optional<int> octet = ParseOctet(part);
        if (!octet)
            return std::nullopt;
        address = (address << 8) | quint32(*octet);
    }
    return address;
}

// A local pair matches the peer when its mask is set and the peer has the same octet in each
// of the first three places where the mask octet is 255. The last matching pair wins.
int LastMatchingPair(const std::vector<platform::Ipv4Entry> &pairs, quint32 peer)
{
    int found = -1;
    for (int i = 0; i < int(pairs.size()); ++i) {
        const platform::Ipv4Entry &pair = pairs[i];
        // A zero mask never matches, so a pair without a mask is skipped.
        bool same = pair.mask != 0;
        for (int n = 0; n < 3 && same; ++n)
            same = OctetOf(pair.mask, n) != 255 || OctetOf(pair.address, n) == OctetOf(peer, n);
        // Later matches overwrite found, so of two matching pairs the higher index wins; -1 when
        // none match.
        if (same)
            found = i;
    }
    return found;
}

// A "ポート番号" label and a port field 0..maxValue in one row of grid.
void AddPortRow(QGridLayout *grid, int row, QLabel *&label, const QString &labelName, TIntEdit *&field,
                const QString &fieldName, int maxValue)
{
    // Label and field are parented to the widget the grid lays out, the group box from
    // NewGroupBox.
    QWidget *box = grid->parentWidget();
    label = NewLabel(labelName, QStringLiteral("ポート番号"), box);
    field = NewIntEdit(fieldName, box);
    field->SetMinValue(0);
    // TSetTCPIPDlg passes 65535, TSetIPAddr1Dlg 64000.
    field->SetMaxValue(maxValue);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
}

TRadioGroup *NewModeGroup(const QString &name, const QString &caption, QWidget *parent)
{
    auto *group = new TRadioGroup(caption, parent);
    group->setObjectName(name);
    group->SetItems(kModeItems, 2);
    // The group starts on client until a caller sets the stored mode.
    group->SetItemIndex(0);
    return group;
}

QGroupBox *NewGroupBox(const QString &name, const QString &caption, QWidget *parent, QGridLayout **grid)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    KeepCaptionInFull(box);
    *grid = new QGridLayout(box);
    (*grid)->setColumnStretch(2, 1);
    return box;
}

// Network settings tools of the common Linux desktops, tried in this order.
struct SettingsTool {
    QString program;
    QStringList arguments;
};
const SettingsTool kNetworkTools[] = {
    {QStringLiteral("nm-connection-editor"), {}},
    {QStringLiteral("gnome-control-center"), {QStringLiteral("network")}},
    {QStringLiteral("systemsettings"), {QStringLiteral("kcm_networkmanagement")}},
};

bool StartNetworkSettingsTool()
{
    for (const SettingsTool &tool : kNetworkTools) {
        const QString path = QStandardPaths::findExecutable(tool.program);
        // findExecutable gives an empty path for a program not on PATH; a failed start falls
        // through to the next tool, and a detached one runs on independently of this process.
        if (!path.isEmpty() && QProcess::startDetached(path, tool.arguments))
            return true;
    }
    // Reached when no tool was found or none started, which BtNetworkClick reports.
    return false;
}

// Runs dialog modally; on OK settings take its values.
template <typename Dialog>
int EditSettings(Dialog &dialog, TcpIpSettings &settings)
{
    // Any result other than 1, Cancel included, leaves settings untouched and returns 0.
    if (dialog.ShowModal() != 1)
        return 0;
    settings = dialog.Values();
    return 1;
}

} // namespace

TFmtEdit *NewOctetEdit(const QString &name, QWidget *parent)
{
    auto *edit = new TFmtEdit(parent);
    edit->setObjectName(name);
    edit->SetFmtKind(TFmtEdit::fkInt);
    edit->SetMinValue(QStringLiteral("0"));
    edit->SetMaxValue(QStringLiteral("255"));
    edit->SetAlignment(taRightJustify);
    // Room for four digits plus 12 pixels of margin.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    return edit;
}

Token GetToken(const QString &text, const QString &delimiters)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (delimiters.contains(text[i]))
            return {text.left(i), true, int(i) + 1};
    }
    return {text, false, int(text.size()) + 1};
}

// ---- TAddressDialog --------------------------------------------------------------------------

TAddressDialog::TAddressDialog(QWidget *owner)
    : TValueDialog(owner)
{
}

void TAddressDialog::AddOctetRow(QGridLayout *grid, int row, QLabel *&label, const QString &labelName,
                                 const QString &text, const QString &prefix)
{
    QWidget *box = grid->parentWidget();
    label = NewLabel(labelName, text, box);
    grid->addWidget(label, row, 0);
    auto *fields = new QHBoxLayout;
    for (int n = 0; n < 4; ++n) {
        if (n > 0)
            fields->addWidget(new QLabel(QStringLiteral("."), box));
        // Fields are named prefix1 to prefix4; each call replaces octets_, so the fields must
        // exist before Octets() is read.
        octets_[n] = NewOctetEdit(prefix + QString::number(n + 1), box);
        fields->addWidget(octets_[n]);
    }
    fields->addStretch();
    // The fields span columns 1 and 2, reaching into the stretching column.
    grid->addLayout(fields, row, 1, 1, 2);
}

void TAddressDialog::SetOctets(quint32 address)
{
    for (int n = 0; n < 4; ++n)
        octets_[n]->SetText(QString::number(OctetOf(address, n)));
}

QString TAddressDialog::DottedAddress() const
{
    QStringList parts;
    for (const TFmtEdit *field : octets_) {
        const std::optional<int> octet = ParseOctet(field->GetText());
        // A valid octet is normalised ("010" becomes "10"); other text stays as typed, so
        // "192.168.1.x" can come back.
        parts << (octet ? QString::number(*octet) : field->GetText());
    }
    return parts.join(u'.');
}

std::optional<int> ParseOctet(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // Empty text or letters fail toInt; a signed value such as "-1" fails the range.
    if (!ok || value < 0 || value > 255)
        return std::nullopt;
    return value;
}

bool RefuseBadOctet(QWidget *dialog, std::span<TFmtEdit *const> octets)
{
    for (TFmtEdit *field : octets) {
        // Disabled fields, such as octets locked by a mask or client fields in server mode, are
        // not checked.
        if (field->isEnabled() && !field->ShowsOutOfRangeValue() && !ParseOctet(field->GetText())) {
            QMessageBox::warning(dialog, dialog->windowTitle(), QStringLiteral("IPアドレスには 0 ～ 255 の数を入力してください"));
            field->setFocus(Qt::OtherFocusReason);
            // Only the first bad field is reported; true keeps the dialog open.
            return true;
        }
    }
    return false;
}

void TAddressDialog::done(int result)
{
    // Only OK (1) is validated; Cancel closes whatever the fields hold.
    if (result == 1) {
        if (RefuseBadOctet(this, octets_))
            return;
    }
    TValueDialog::done(result);
}

// ---- TSetTCPIPDlg ----------------------------------------------------------------------------

TSetTCPIPDlg::TSetTCPIPDlg(QWidget *owner)
    : TAddressDialog(owner)
{
    setObjectName(QStringLiteral("SetTCPIPDlg"));
    setWindowTitle(QStringLiteral("LAN接続の設定"));
    OKBtn->setText(QStringLiteral("設定"));

    RadioGroup1 = NewModeGroup(QStringLiteral("RadioGroup1"), QStringLiteral("動作モード"), this);
    Content()->addWidget(RadioGroup1);

    QGridLayout *server = nullptr;
    GroupBox1 = NewGroupBox(QStringLiteral("GroupBox1"), QStringLiteral("サーバモード"), this, &server);
    AddPortRow(server, 0, Label1, QStringLiteral("Label1"), EdTCPPort, QStringLiteral("EdTCPPort"), 65535);
    Content()->addWidget(GroupBox1);

    QGridLayout *client = nullptr;
    GroupBox2 = NewGroupBox(QStringLiteral("GroupBox2"), QStringLiteral("クライアントモード"), this, &client);
    AddOctetRow(client, 0, Label2, QStringLiteral("Label2"), QStringLiteral("サーバのアドレス"), QStringLiteral("EdTCPIP1_"));
    AddPortRow(client, 1, Label3, QStringLiteral("Label3"), EdTCPServPort, QStringLiteral("EdTCPServPort"), 65535);
    Content()->addWidget(GroupBox2);
    // These aliases point at the fields AddOctetRow just created, so they must follow it.
    EdTCPIP1_1 = Octets()[0];
    EdTCPIP1_2 = Octets()[1];
    EdTCPIP1_3 = Octets()[2];
    EdTCPIP1_4 = Octets()[3];

    // The mode's enable rule runs only on a click or on Fill with runClick, not in the
    // constructor.
    connect(RadioGroup1, &TRadioGroup::Click, this, &TSetTCPIPDlg::RadioGroup1Click);
}

void TSetTCPIPDlg::Fill(const TcpIpSettings &settings, bool runClick)
{
    // Any non-zero flag selects server.
    RadioGroup1->SetItemIndex(ModeIndex(settings.fTCPServer));
    EdTCPServPort->SetValue(settings.TCPServPort);
    EdTCPPort->SetValue(settings.TCPPort);
    if (runClick)
        RadioGroup1Click();
    SetAddressText(settings.TCPServAddr);
}

void TSetTCPIPDlg::ForceClient()
{
    RadioGroup1->SetItemIndex(0);
    // The group is disabled so the user cannot switch back to server.
    RadioGroup1->setEnabled(false);
}

TcpIpSettings TSetTCPIPDlg::Values() const
{
    // In TcpIpSettings order: listening port, mode index as the server flag (0 or 1), board port,
    // dotted address.
    return {EdTCPPort->GetValue(), RadioGroup1->ItemIndex(), EdTCPServPort->GetValue(), DottedAddress()};
}

void TSetTCPIPDlg::RadioGroup1Click()
{
    // Every field is set on each call, so switching modes back and forth restores each field's
    // state.
    const bool client = RadioGroup1->ItemIndex() == 0;
    for (TFmtEdit *field : Octets())
        field->setEnabled(client);
    EdTCPServPort->setEnabled(client);
    EdTCPPort->setEnabled(!client);
}

void TSetTCPIPDlg::SetAddressText(const QString &address)
{
    QString rest = address;
    for (int n = 0; n < 3; ++n) {
        const Token token = GetToken(rest, QStringLiteral("."));
        if (!token.Found)
            break;
        Octets()[n]->SetText(token.Text);
        rest = rest.mid(token.Position);
    }
    EdTCPIP1_4->SetText(rest);
}

// ---- TSetIPAddr1Dlg --------------------------------------------------------------------------

TSetIPAddr1Dlg::TSetIPAddr1Dlg(QWidget *owner, const TcpIpSettings &settings)
    : TAddressDialog(owner)
    , pairs_(platform::LocalIpv4Table())
{
    setObjectName(QStringLiteral("SetIPAddr1Dlg"));
    setWindowTitle(QStringLiteral("ＰＣ側のＴＣＰ／ＩＰの設定"));
    OKBtn->setText(QStringLiteral("接続"));

    Label10 = NewLabel(QStringLiteral("Label10"), QStringLiteral("ＰＣのTCP/IPの設定"), this);
    Content()->addWidget(Label10);
    StringGrid1 = new TStringGrid(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    Content()->addWidget(StringGrid1);
    RGIPMode = NewModeGroup(QStringLiteral("RGIPMode"), QStringLiteral("TCP/IP動作モード（PC側）"), this);
    Content()->addWidget(RGIPMode);

    QGridLayout *peer = nullptr;
    GroupBox1 = NewGroupBox(QStringLiteral("GroupBox1"), QStringLiteral("接続先"), this, &peer);
    AddOctetRow(peer, 0, Label1, QStringLiteral("Label1"), QStringLiteral("IPアドレス"), QStringLiteral("Ed_CIP"));
    // The client port is the board's port and the server port the one this PC listens on, each
    // limited to 64000.
    AddPortRow(peer, 1, Label2, QStringLiteral("Label2"), Ed_CPortNum, QStringLiteral("Ed_CPortNum"), 64000);
    AddPortRow(peer, 2, Label3, QStringLiteral("Label3"), Ed_SPortNum, QStringLiteral("Ed_SPortNum"), 64000);
    // Which mode uses which port.
    peer->addWidget(NewLabel(QStringLiteral("Label4"), QStringLiteral("（クライアント）"), GroupBox1), 1, 2);
    peer->addWidget(NewLabel(QStringLiteral("Label5"), QStringLiteral("（サーバー）"), GroupBox1), 2, 2);
    Content()->addWidget(GroupBox1);
    // These aliases must follow AddOctetRow.
    Ed_CIP1 = Octets()[0];
    Ed_CIP2 = Octets()[1];
    Ed_CIP3 = Octets()[2];
    Ed_CIP4 = Octets()[3];

    BtNetwork = new QPushButton(QStringLiteral("ネットワーク接続..."), this);
    BtNetwork->setObjectName(QStringLiteral("BtNetwork"));
    // Not auto-default, so focusing this button does not take Enter away from the dialog's default
    // button.
    BtNetwork->setAutoDefault(false);
    Content()->addWidget(BtNetwork, 0, Qt::AlignLeft);

    // The grid is filled first because ShowPeer selects its rows.
    BuildGrid();
    RGIPMode->SetItemIndex(ModeIndex(settings.fTCPServer));
    // Applies the port rule for the stored mode once, before the click signal is connected.
    RGIPModeClick();
    Ed_SPortNum->SetValue(settings.TCPPort);
    Ed_CPortNum->SetValue(settings.TCPServPort);
    ShowPeer(settings.TCPServAddr);

    connect(RGIPMode, &TRadioGroup::Click, this, &TSetIPAddr1Dlg::RGIPModeClick);
    // The column is dropped; row 0, the caption row, is ignored by StringGrid1Click.
    connect(StringGrid1, &TStringGrid::CellClicked, this, [this](int, int row) { StringGrid1Click(row); });
    // Arrow keys choose a row as a click does.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row) {
        // The table's row is one below the grid row, hence + 1; a negative row (no current cell)
        // and the row already chosen are ignored.
        if (row >= 0 && row + 1 != selectedRow_)
            StringGrid1Click(row + 1);
    });
    connect(BtNetwork, &QPushButton::clicked, this, &TSetIPAddr1Dlg::BtNetworkClick);
}

void TSetIPAddr1Dlg::BuildGrid()
{
    StringGrid1->SetColCount(2);
    // One row per pair, plus row 0 for the captions.
    StringGrid1->SetRowCount(int(pairs_.size()) + 1);
    StringGrid1->SetCell(0, 0, QStringLiteral("IP Address"));
    StringGrid1->SetCell(1, 0, QStringLiteral("NET MASK"));
    for (int i = 0; i < int(pairs_.size()); ++i) {
        StringGrid1->SetCell(0, i + 1, DottedText(pairs_[i].address));
        StringGrid1->SetCell(1, i + 1, DottedText(pairs_[i].mask));
    }
    StringGrid1->SetColWidth(0, 225);
    StringGrid1->SetColWidth(1, 175);
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int frame = 2 * StringGrid1->frameWidth();
    // Width is both columns, the frame on both sides and the always-shown scroll bar; height is
    // the header plus four data rows, so more pairs scroll.
    StringGrid1->setFixedSize(225 + 175 + frame + StringGrid1->verticalScrollBar()->sizeHint().width(),
                              StringGrid1->horizontalHeader()->sizeHint().height() +
                                  4 * StringGrid1->verticalHeader()->defaultSectionSize() + frame);
    // Every cell is drawn by StringGrid1DrawCell, so the highlight follows selectedRow_ rather
    // than the table's own selection.
    StringGrid1->SetCellPainter([this](QPainter &painter, const QStyleOptionViewItem &option, int col, int row,
                                       const QString &text) {
        StringGrid1DrawCell(painter, option.rect, col, row, text);
        return true;
    });
}

void TSetIPAddr1Dlg::ShowPeer(const QString &peerText)
{
    const std::optional<quint32> peer = ParseDotted(peerText);
    // With no readable peer the first pair's branch is taken if pairs exist.
    const int match = peer ? LastMatchingPair(pairs_, *peer) : -1;
    if (match >= 0) {
        SelectPair(match + 1);
        ShowAddress(*peer, pairs_[match].mask);
    } else if (!pairs_.empty()) {
        SelectPair(1);
        // The stored peer is replaced by the PC's own address here.
        ShowAddress(pairs_[0].address, pairs_[0].mask);
    } else if (peer) {
        // Mask 0 unlocks all four fields; with no pairs and an unreadable peer nothing is shown
        // and selectedRow_ stays -1.
        ShowAddress(*peer, 0);
    }
}

void TSetIPAddr1Dlg::SelectPair(int row)
{
    // selectedRow_ drives the painter and the arrow-key check, so it is set before the table's
    // selection changes.
    selectedRow_ = row;
    StringGrid1->SelectRow(row);
    // Repaints so the highlight moves at once.
    StringGrid1->viewport()->update();
}

void TSetIPAddr1Dlg::ShowAddress(quint32 address, quint32 mask)
{
    SetOctets(address);
    for (int n = 0; n < 3; ++n)
        Octets()[n]->setEnabled(OctetOf(mask, n) != 255);
    // The fourth stays editable even for mask 255.255.255.255.
    Octets()[3]->setEnabled(true);
}

TcpIpSettings TSetIPAddr1Dlg::Values() const
{
    // Ed_SPortNum is the listening port, Ed_CPortNum the board's, in the same order as
    // TSetTCPIPDlg::Values.
    return {Ed_SPortNum->GetValue(), RGIPMode->ItemIndex(), Ed_CPortNum->GetValue(), DottedAddress()};
}

void TSetIPAddr1Dlg::RGIPModeClick()
{
    const bool server = RGIPMode->ItemIndex() == 1;
    Ed_CPortNum->setEnabled(!server);
    Ed_SPortNum->setEnabled(server);
}

void TSetIPAddr1Dlg::StringGrid1Click(int row)
{
    // Row 0 and rows past the pairs are ignored.
    if (row < 1 || row > int(pairs_.size()))
        return;
    SelectPair(row);
    const platform::Ipv4Entry &pair = pairs_[row - 1];
    // A click replaces the whole address, host octet included, with the chosen local address.
    ShowAddress(pair.address, pair.mask);
}

void TSetIPAddr1Dlg::StringGrid1DrawCell(QPainter &painter, const QRect &rect, int, int row, const QString &text) const
{
    const QColor aqua(0x00, 0xFF, 0xFF);
    // Row 0 is never highlighted, since selectedRow_ is -1 or a data row.
    painter.fillRect(rect, row == selectedRow_ ? aqua : StringGrid1->palette().color(QPalette::Base));
    painter.setPen(Qt::black);
    // Always black text, inset 2 pixels, also on the aqua fill.
    painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void TSetIPAddr1Dlg::BtNetworkClick()
{
    if (!StartNetworkSettingsTool())
        QMessageBox::information(this, BtNetwork->text().remove(QStringLiteral("...")),
                                 QStringLiteral("ネットワーク接続の設定ツールが見つかりません。"));
}

// ---- Entry points ----------------------------------------------------------------------------

int EditIPAddr(QWidget *owner, TcpIpSettings &settings)
{
    // The constructor fills every control from settings.
    TSetIPAddr1Dlg dialog(owner, settings);
    return EditSettings(dialog, settings);
}

int EditTCPIPSetting(QWidget *owner, TcpIpSettings &settings)
{
    TSetTCPIPDlg dialog(owner);
    // Replaces the title the constructor set.
    dialog.setWindowTitle(QStringLiteral("接続"));
    // runClick so the enabled fields match the stored mode.
    dialog.Fill(settings, true);
    return EditSettings(dialog, settings);
}
