/*
 * Builds the network board settings dialog, shows the settings read from the board, and turns the
 * user's edits back into settings to write. The constructor lays out one grid row per NetItem. It
 * records each item's caption widget and controls in rows_ and watches every control for user
 * edits. Fill shows each known item, marks the captions of unread items, and snapshots what each
 * row shows. Values then starts from the settings read and takes over only the items Changed
 * reports: a watched edit set touched, or the shown state differs from the snapshot. done refuses
 * acceptance while a changed address row holds a bad octet.
 */
#include "nettools/ParaSet1Dlg.h"

#include "controls/BitFieldBinder.h"

#include "controls/FmtEdit.h"
#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "controls/UserEdits.h"
#include "dialogs/ConnectionDialogs.h"
#include "nettools/NetBoardText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Factory values of the single fields.
constexpr int kFactoryOwnPort = 10777;
constexpr int kFactoryDestPort = 3335;
constexpr int kFactoryMask = 16;
// An index into ComboBox1's entries, not a board speed code; 1 selects the second entry, 19.2kbps.
constexpr int kFactorySpeedIndex = 1;
constexpr int kFactoryTxTiming = 10;
// An RGKeep item index: 1 selects the second item, ON.
constexpr int kFactoryKeep = 1;
constexpr int kFactoryChkTimer = 1;

// Field i gets octets[i] as plain decimal text.
void showOctets(const std::array<TFmtEdit *, 4> &fields, const std::array<int, 4> &octets)
{
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->SetText(QString::number(octets[i]));
}

// Octets read from the board, shown as read also beyond 255 (marked).
void showReadOctets(const std::array<TFmtEdit *, 4> &fields, const std::array<int, 4> &octets)
{
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->ShowReadText(QString::number(octets[i]));
}

// Each field's trimmed text is parsed as decimal. QString::toInt yields 0 for text that holds no
// number, so an empty field gives 0.
std::array<int, 4> octetsOf(const std::array<TFmtEdit *, 4> &fields)
{
    std::array<int, 4> octets{};
    for (size_t i = 0; i < fields.size(); ++i)
        octets[i] = fields[i]->GetText().trimmed().toInt();
    return octets;
}

// Put in front of the caption of each item Fill could not read, and in front of the LbUnread note,
// so the note explains the mark.
const QString kUnreadMark = QStringLiteral("※");

// Reads the visible caption of the three widget kinds used as row captions. Any other widget
// yields an empty string.
QString captionOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        return group->title();
    return QString();
}

// Counterpart of captionOf; a widget of none of the three kinds is left unchanged.
void setCaption(QWidget *w, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(w))
        group->setTitle(text);
}

// SetIntField is given radix 16 and the range 0..255 here, so one MAC octet is entered in hex.
TIntEdit *newHexOctet(const QString &name, int value, QWidget *parent)
{
    TIntEdit *edit = NewIntEdit(name, parent);
    SetIntField(edit, 16, 0, 255, value);
    return edit;
}

} // namespace

TParaSet1Dlg::TParaSet1Dlg(QWidget *owner) : TValueDialog(owner)
{
    setObjectName(QStringLiteral("ParaSet1Dlg"));
    setWindowTitle(QStringLiteral("ネットワークボードの設定"));
    OKBtn->setText(QStringLiteral("設定"));

    QGridLayout *grid = nullptr;
    // AddPanel hands back the panel's grid. The grid's parent widget is the panel that owns every
    // control below.
    AddPanel(QStringLiteral("Panel1"), &grid);
    QWidget *panel = grid->parentWidget();

    grid->addWidget(NewLabel(QStringLiteral("LbMac"), QStringLiteral("MACアドレス"), panel), 0, 0);
    auto *mac = new QHBoxLayout;
    // The first three MAC octets show kMacPrefix and cannot be edited; takeItem reads only
    // EdMacAdr1..3.
    for (int i = 0; i < 3; ++i) {
        MacPrefix[size_t(i)] = newHexOctet(QStringLiteral("EdMacAdr0%1").arg(i + 1), kMacPrefix[size_t(i)], panel);
        MacPrefix[size_t(i)]->SetEditorEnabled(false);
        mac->addWidget(MacPrefix[size_t(i)]);
    }
    EdMacAdr1 = newHexOctet(QStringLiteral("EdMacAdr1"), 0, panel);
    EdMacAdr2 = newHexOctet(QStringLiteral("EdMacAdr2"), 0, panel);
    EdMacAdr3 = newHexOctet(QStringLiteral("EdMacAdr3"), 0, panel);
    for (TIntEdit *e : {EdMacAdr1, EdMacAdr2, EdMacAdr3})
        mac->addWidget(e);
    grid->addLayout(mac, 0, 1, 1, 2);

    // addOctetRow names the caption "Lb" plus the prefix, which is why the rows_ setup below looks
    // up "LbEdTCPIP1_".
    addOctetRow(grid, 1, QStringLiteral("TCP/IP"), QStringLiteral("EdTCPIP1_"), EdTCPIP1);
    EdPort1 = addIntRow(grid, 2, QStringLiteral("EdPort1"), QStringLiteral("PORT"), 65535);
    addOctetRow(grid, 3, QStringLiteral("TCP/IP（接続先）"), QStringLiteral("EdTCPIP2_"), EdTCPIP2);
    EdPort2 = addIntRow(grid, 4, QStringLiteral("EdPort2"), QStringLiteral("PORT（接続先）"), 65535);
    // The mask length field accepts 0..32.
    Edmask = addIntRow(grid, 5, QStringLiteral("Edmask"), QStringLiteral("マスク長"), 32,
                       QStringLiteral("(マスク有効桁数)"));
    CBAutoConnect = new QCheckBox(QStringLiteral("自動接続モード使用"), panel);
    CBAutoConnect->setObjectName(QStringLiteral("CBAutoConnect"));
    grid->addWidget(CBAutoConnect, 6, 1, 1, 2);
    grid->addWidget(NewLabel(QStringLiteral("LbSpeed"), QStringLiteral("通信スピード"), panel), 7, 0);
    ComboBox1 = NewComboBox(QStringLiteral("ComboBox1"),
                            {QStringLiteral("9600bps"), QStringLiteral("19.2kbps"), QStringLiteral("38.4kbps")}, panel);
    grid->addWidget(ComboBox1, 7, 1);
    EdTxTiming = addIntRow(grid, 8, QStringLiteral("EdTxTiming"), QStringLiteral("送信タイミング"), 65535,
                           QStringLiteral("ms"));
    RGKeep = NewRadioGroup(QStringLiteral("RGKeep"), QStringLiteral("キープ・アライブ"),
                           {QStringLiteral("OFF"), QStringLiteral("ON")}, panel, 2);
    RGKeep->SetItemIndex(0);
    grid->addWidget(RGKeep, 9, 0, 1, 3);
    EdChkTimer = addIntRow(grid, 10, QStringLiteral("EdChkTimer"), QStringLiteral("無通信監視タイマー"), 65535,
                           QStringLiteral("min"));

    // Stays hidden until Fill finds an item whose Known bit is clear.
    LbUnread = NewLabel(QStringLiteral("LbUnread"),
                        kUnreadMark + QStringLiteral("：読み込めなかった項目です。入力しない限り書き込みません。"), panel);
    LbUnread->hide();
    grid->addWidget(LbUnread, 11, 0, 1, 3);

    // Captions are found by object name, so these names must match what addIntRow and addOctetRow
    // build: "Lb" followed by the field name or the prefix.
    const auto caption = [this](const char *name) { return findChild<QWidget *>(QString::fromLatin1(name)); };
    const auto octetList = [](const std::array<TFmtEdit *, 4> &octets) {
        return QList<QWidget *>(octets.begin(), octets.end());
    };
    // Each row lists every control that makes up the item, so ShownState covers them all; the MAC
    // row includes the three fixed prefix fields.
    rows_[niMac] = {caption("LbMac"), {MacPrefix[0], MacPrefix[1], MacPrefix[2], EdMacAdr1, EdMacAdr2, EdMacAdr3}};
    rows_[niOwnIp] = {caption("LbEdTCPIP1_"), octetList(EdTCPIP1)};
    rows_[niOwnPort] = {caption("LbEdPort1"), {EdPort1}};
    rows_[niDestIp] = {caption("LbEdTCPIP2_"), octetList(EdTCPIP2)};
    rows_[niDestPort] = {caption("LbEdPort2"), {EdPort2}};
    rows_[niMask] = {caption("LbEdmask"), {Edmask}};
    // The check box and the radio group serve as their own captions, so setCaption marks their own
    // text.
    rows_[niConn] = {CBAutoConnect, {CBAutoConnect}};
    rows_[niBps] = {caption("LbSpeed"), {ComboBox1}};
    rows_[niTimv] = {caption("LbEdTxTiming"), {EdTxTiming}};
    rows_[niKeep] = {RGKeep, {RGKeep}};
    rows_[niTimr] = {caption("LbEdChkTimer"), {EdChkTimer}};
    for (ItemRow &row : rows_) {
        // captionText keeps the unmarked caption, so Fill can add or remove the mark on every call
        // without stacking it.
        row.captionText = captionOf(row.caption);
        for (QWidget *control : row.controls)
            WatchUserEdits(control, &watcher_, [&row, control] {
                row.touched = true;
                MarkUnlistedReadValue(control, std::nullopt);
            });
    }

    // Hidden in this dialog; BtDefaultClick can still be called directly.
    BtDefault = new QPushButton(QStringLiteral("出荷時設定"), this);
    BtDefault->setObjectName(QStringLiteral("BtDefault"));
    BtDefault->hide();
    connect(BtDefault, &QPushButton::clicked, this, &TParaSet1Dlg::BtDefaultClick);
    Content()->addWidget(BtDefault);
}

// The caption goes in column 0 and the field in column 1. A unit label goes in column 2 only when
// unit is non-empty. The caption is named "Lb" plus name, for example LbEdPort1, and the
// constructor looks that name up. The field is decimal, 0..max, and starts at 0.
TIntEdit *TParaSet1Dlg::addIntRow(QGridLayout *grid, int row, const QString &name, const QString &label, int max,
                                  const QString &unit)
{
    QWidget *panel = grid->parentWidget();
    TIntEdit *edit = NewIntEdit(name, panel);
    SetIntField(edit, 10, 0, max, 0);
    grid->addWidget(NewLabel(QStringLiteral("Lb") + name, label, panel), row, 0);
    grid->addWidget(edit, row, 1);
    if (!unit.isEmpty())
        grid->addWidget(NewLabel(QStringLiteral("LbUnit") + name, unit, panel), row, 2);
    return edit;
}

// Builds four octet fields named prefix plus 1..4, for example EdTCPIP1_1..EdTCPIP1_4, with a dot
// label between each pair (three dots). All fields start at "0". The stretch keeps them
// left-aligned across columns 1-2.
void TParaSet1Dlg::addOctetRow(QGridLayout *grid, int row, const QString &label, const QString &prefix,
                               std::array<TFmtEdit *, 4> &octets)
{
    QWidget *panel = grid->parentWidget();
    grid->addWidget(NewLabel(QStringLiteral("Lb") + prefix, label, panel), row, 0);
    auto *fields = new QHBoxLayout;
    for (int n = 0; n < 4; ++n) {
        if (n > 0)
            fields->addWidget(new QLabel(QStringLiteral("."), panel));
        octets[size_t(n)] = NewOctetEdit(prefix + QString::number(n + 1), panel);
        octets[size_t(n)]->SetText(QStringLiteral("0"));
        fields->addWidget(octets[size_t(n)]);
    }
    fields->addStretch();
    grid->addLayout(fields, row, 1, 1, 2);
}

void TParaSet1Dlg::SetOwnIp(const std::array<int, 4> &octets)
{
    showOctets(EdTCPIP1, octets);
}

void TParaSet1Dlg::SetDestIp(const std::array<int, 4> &octets)
{
    showOctets(EdTCPIP2, octets);
}

// Sets the controls only and leaves rows_ alone. Changed still reports every altered item because
// its shown state differs from filledState. An item whose factory value equals what Fill showed
// counts as unchanged and keeps the value read.
void TParaSet1Dlg::BtDefaultClick()
{
    SetOwnIp(kFactoryOwnIp);
    SetDestIp(kFactoryDestIp);
    EdPort1->SetValue(kFactoryOwnPort);
    EdPort2->SetValue(kFactoryDestPort);
    Edmask->SetValue(kFactoryMask);
    CBAutoConnect->setChecked(true);
    ComboBox1->setCurrentIndex(kFactorySpeedIndex);
    EdTxTiming->SetValue(kFactoryTxTiming);
    RGKeep->SetItemIndex(kFactoryKeep);
    EdChkTimer->SetValue(kFactoryChkTimer);
}

// Holds one ShownState string per control, in rows_ order. Comparing this list with filledState
// catches changes made by code as well as by the user.
QStringList TParaSet1Dlg::stateOf(NetItem item) const
{
    QStringList state;
    for (const QWidget *control : rows_[item].controls)
        state.append(ShownState(control));
    return state;
}

// Example: Fill shows port 80, and the user types 81 and then 80 again. The state equals
// filledState, but touched is set, so the item still counts as changed.
bool TParaSet1Dlg::Changed(NetItem item) const
{
    return rows_[item].touched || stateOf(item) != rows_[item].filledState;
}

// Values read are shown as read, also outside a field's range (marked).
void TParaSet1Dlg::showItem(NetItem item, const TNetBoardSettings &s)
{
    switch (item) {
    case niMac:
        // takeItem never sets MacHigh, so Values returns the prefix octets exactly as read.
        for (size_t i = 0; i < MacPrefix.size(); ++i)
            MacPrefix[i]->ShowReadValue(s.MacHigh[i]);
        EdMacAdr1->ShowReadValue(s.MacAddr[0]);
        EdMacAdr2->ShowReadValue(s.MacAddr[1]);
        EdMacAdr3->ShowReadValue(s.MacAddr[2]);
        break;
    case niOwnIp: showReadOctets(EdTCPIP1, s.OwnIp); break;
    case niOwnPort: EdPort1->ShowReadValue(s.OwnPort); break;
    case niDestIp: showReadOctets(EdTCPIP2, s.DestIp); break;
    case niDestPort: EdPort2->ShowReadValue(s.DestPort); break;
    case niMask: Edmask->ShowReadValue(s.MaskLen); break;
    case niConn: CBAutoConnect->setChecked(s.AutoConnect != 0); break;
    case niBps: {
        // A code SpeedIndexOfCode does not list shows the first entry. The raw code is then marked
        // on the combo box; a listed code clears the mark.
        const std::optional<int> index = SpeedIndexOfCode(s.SpeedCode);
        ComboBox1->setCurrentIndex(index.value_or(0));
        MarkUnlistedReadValue(ComboBox1, index ? std::nullopt : std::optional(std::uint32_t(s.SpeedCode)));
        break;
    }
    case niTimv: EdTxTiming->ShowReadValue(s.TxTiming); break;
    case niKeep: {
        // listed is computed from the value read, before SetItemIndex. For example, KeepAlive 5
        // with two items is outside 0..1 and gets marked.
        const bool listed = s.KeepAlive >= 0 && s.KeepAlive < RGKeep->Count();
        RGKeep->SetItemIndex(s.KeepAlive);
        MarkUnlistedReadValue(RGKeep, listed ? std::nullopt : std::optional(std::uint32_t(s.KeepAlive)));
        break;
    }
    case niTimr: EdChkTimer->ShowReadValue(s.ChkTimer); break;
    // Present only so the switch covers every enumerator.
    case NetItemCount: break;
    }
}

void TParaSet1Dlg::takeItem(NetItem item, TNetBoardSettings &s) const
{
    switch (item) {
    case niMac: s.MacAddr = {EdMacAdr1->GetValue(), EdMacAdr2->GetValue(), EdMacAdr3->GetValue()}; break;
    case niOwnIp: s.OwnIp = octetsOf(EdTCPIP1); break;
    case niOwnPort: s.OwnPort = EdPort1->GetValue(); break;
    case niDestIp: s.DestIp = octetsOf(EdTCPIP2); break;
    case niDestPort: s.DestPort = EdPort2->GetValue(); break;
    case niMask: s.MaskLen = Edmask->GetValue(); break;
    case niConn: s.AutoConnect = CBAutoConnect->isChecked() ? 1 : 0; break;
    // A combo box with no current item (index -1) is taken as index 0.
    case niBps: s.SpeedCode = SpeedCode(std::max(ComboBox1->currentIndex(), 0)); break;
    case niTimv: s.TxTiming = EdTxTiming->GetValue(); break;
    // Likewise, no selected radio item is taken as item 0.
    case niKeep: s.KeepAlive = std::max(RGKeep->ItemIndex(), 0); break;
    case niTimr: s.ChkTimer = EdChkTimer->GetValue(); break;
    case NetItemCount: break;
    }
}

// Must run before Values, which starts from read_. An unread item is not shown, so its controls
// keep what they held.
void TParaSet1Dlg::Fill(const TNetBoardSettings &read)
{
    read_ = read;
    for (int i = 0; i < NetItemCount; ++i) {
        const auto item = NetItem(i);
        ItemRow &row = rows_[item];
        const bool known = read.Known & NetItemBit(item);
        if (known)
            showItem(item, read);
        setCaption(row.caption, known ? row.captionText : kUnreadMark + row.captionText);
        // The snapshot is taken after showing, so showing the value read does not itself count as
        // a change.
        row.filledState = stateOf(item);
        row.touched = false;
    }
    // The note appears whenever any bit of kAllNetItems is missing from Known.
    LbUnread->setVisible(read.Known != kAllNetItems);
}

// Example: Known lacks niMask and the user leaves the mask alone, so MaskLen stays as read and its
// bit stays clear. If the user types a mask, Edmask's value is taken and the niMask bit is set.
TNetBoardSettings TParaSet1Dlg::Values() const
{
    TNetBoardSettings s = read_;
    for (int i = 0; i < NetItemCount; ++i) {
        const auto item = NetItem(i);
        if (Changed(item)) {
            takeItem(item, s);
            s.Known |= NetItemBit(item);
        }
    }
    return s;
}

void TParaSet1Dlg::done(int result)
{
    // Only acceptance (result 1) is checked, and only for address rows the user changed. A true
    // result from RefuseBadOctet keeps the dialog open. Because of short-circuit evaluation, the
    // destination row is checked only when the own address row passes.
    if (result == 1 && ((Changed(niOwnIp) && RefuseBadOctet(this, EdTCPIP1)) ||
                        (Changed(niDestIp) && RefuseBadOctet(this, EdTCPIP2))))
        return;
    TValueDialog::done(result);
}
