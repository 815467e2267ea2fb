/*
 * Builds the three read-loop option dialogs on one base. The base constructor lays out an AFI
 * field with its check box and a group of eight two-choice rows whose captions come from one of
 * the three tables. Each derived constructor then adds its own integer fields through AddField,
 * which fills rows of the base's field grid from row 0 down. SetMemSw and MemSw translate between
 * a mode byte and the eight radio groups, bit n to group n, so a caller loads the byte before
 * showing the dialog and reads it back after OK.
 */
#include "tagcmds/LoopDialogs.h"

#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace {

// Index n is bit n of the Inventory16Slots mode byte; item0 is the choice for a 0 bit and item1
// for a 1 bit, which is the order SetMemSw and MemSw rely on.
constexpr ModeBitRow kInv16Rows[8] = {
    {"連続／UID受信後コマンドモードへ移行", "連続", "移行"},
    {"受信データが無いときのレスポンス", "返さない", "返す"},
    {"コリジョンデータのみの受信時のレスポンス", "返す", "返さない"},
    {"StayQuietの発行", "しない", "する"},
    {"ビット４", "0", "1"},
    {"データを受信時の緑LED制御", "しない", "する"},
    {"データを受信していない時の、赤LED制御", "しない", "する"},
    {"データ受信時のブザー制御", "しない", "する"},
};

// Same shape for Read Loop; rows 2 to 4 carry only their bit number as caption and plain 0/1
// items.
constexpr ModeBitRow kReadLoopRows[8] = {
    {"連続／データ受信後コマンドモードへ移行", "連続", "移行"},
    {"受信データが無いときのレスポンス", "返さない", "返す"},
    {"ビット２", "0", "1"},
    {"ビット３", "0", "1"},
    {"ビット４", "0", "1"},
    {"データを受信時の緑LED制御", "しない", "する"},
    {"データを受信していない時の、赤LED制御", "しない", "する"},
    {"データ受信時のブザー制御", "しない", "する"},
};

// Here the byte is the RDLoopPol parameter byte; rows 3 to 7 are bare bit numbers.
constexpr ModeBitRow kPollRows[8] = {
    {"アンテナIDを返す", "返さない", "返す"},
    {"タイムオーバー時、データを返す", "返す", "返さない"},
    {"読み取り毎にデータを返す", "返さない", "返す"},
    {"ビット３", "0", "1"},
    {"ビット４", "0", "1"},
    {"ビット５", "0", "1"},
    {"ビット６", "0", "1"},
    {"ビット７", "0", "1"},
};

// A field limited to 0 .. 255 that starts at 0, used for the AFI and the eight mask bytes.
TIntEdit *hexByteField(const QString &name, QWidget *parent)
{
    TIntEdit *field = NewIntEdit(name, parent);
    SetIntField(field, -16, 0, 255, 0);
    return field;
}

} // namespace

TLoopDlg::TLoopDlg(QWidget *owner, const QString &caption, const QString &modeTitle, std::span<const ModeBitRow, 8> rows)
    : TValueDialog(owner)
{
    setWindowTitle(caption);
    // AddPanel hands back the panel's grid through its second argument; fields_ here and modes
    // below are used right after, so they depend on that.
    QWidget *panel = AddPanel(QStringLiteral("Panel1"), &fields_);
    LabelAFI = NewLabel(QStringLiteral("LabelAFI"), QStringLiteral("AFI値(Hex)"), panel);
    EdAFI = hexByteField(QStringLiteral("EdAFI"), panel);
    CBUseAFI = new QCheckBox(QStringLiteral("AFIを指定する"), panel);
    CBUseAFI->setObjectName(QStringLiteral("CBUseAFI"));
    // The derived dialogs' rows come first; the AFI row sits far below them.
    fields_->addWidget(LabelAFI, 20, 0);
    fields_->addWidget(EdAFI, 20, 1);
    fields_->addWidget(CBUseAFI, 21, 0, 1, 2);

    QGridLayout *modes = nullptr;
    QWidget *modePanel = AddPanel(QStringLiteral("GroupBox1"), &modes);
    modes->addWidget(NewLabel(QStringLiteral("LabelMode"), modeTitle, modePanel), 0, 0, 1, 2);
    // Bit n goes to grid row 1 + n / 2, column n % 2, two bits per row below the title in row 0;
    // bit 5, for example, lands in row 3, column 1.
    for (int bit = 0; bit < 8; ++bit) {
        const ModeBitRow &row = rows[static_cast<size_t>(bit)];
        RGMemSW[static_cast<size_t>(bit)] =
            NewRadioGroup(QStringLiteral("RGMemSW%1").arg(bit), QString::fromUtf8(row.caption),
                          {QString::fromUtf8(row.item0), QString::fromUtf8(row.item1)}, modePanel, 2);
        modes->addWidget(RGMemSW[static_cast<size_t>(bit)], 1 + bit / 2, bit % 2);
    }
}

// Label and field go into row nextRow_, which then advances, so derived constructors' calls stack
// from row 0 in call order; the field takes 0 .. max in radix 10 and starts at 0, and labelOut,
// when given, receives the label so the caller can rename or hide it.
TIntEdit *TLoopDlg::AddField(const QString &name, const QString &label, std::int32_t max, QLabel **labelOut)
{
    QWidget *panel = fields_->parentWidget();
    QLabel *prompt = NewLabel(QStringLiteral("Label_") + name, label, panel);
    TIntEdit *field = NewIntEdit(name, panel);
    SetIntField(field, 10, 0, max, 0);
    fields_->addWidget(prompt, nextRow_, 0);
    fields_->addWidget(field, nextRow_, 1);
    ++nextRow_;
    if (labelOut)
        *labelOut = prompt;
    return field;
}

// Bit n of bits selects item 0 or 1 of RGMemSW[n]; 0x21, for example, selects item 1 in groups 0
// and 5 and item 0 in the rest.
void TLoopDlg::SetMemSw(std::uint8_t bits)
{
    for (int bit = 0; bit < 8; ++bit)
        RGMemSW[static_cast<size_t>(bit)]->SetItemIndex((bits >> bit) & 1);
}

// Any ItemIndex other than 1, including none selected, reads back as a 0 bit.
std::uint8_t TLoopDlg::MemSw() const
{
    std::uint8_t bits = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (RGMemSW[static_cast<size_t>(bit)]->ItemIndex() == 1)
            bits = static_cast<std::uint8_t>(bits | (1u << bit));
    return bits;
}

TInv16SDlg::TInv16SDlg(QWidget *owner)
    : TLoopDlg(owner, QStringLiteral("Inventory16Slotsコマンド"), QStringLiteral("モード指定"), kInv16Rows)
{
    EdMasklen = AddField(QStringLiteral("EdMasklen"), QStringLiteral("マスク長"), 255, &Label4);
    Label4->setObjectName(QStringLiteral("Label4"));
    // The mask length took row 0 through AddField; rows 1 and 2 are placed by hand, so nextRow_ is
    // now 1 and a further AddField would share row 1 with Label2.
    QWidget *panel = Fields()->parentWidget();
    Label2 = NewLabel(QStringLiteral("Label2"), QStringLiteral("上位バイト(Hex)"), panel);
    Label3 = NewLabel(QStringLiteral("Label3"), QStringLiteral("下位バイト"), panel);
    auto *maskRow = new QHBoxLayout;
    // IntEdit1 .. IntEdit8 run left to right in one row; IntEdit(1) holds mask byte 7, so the
    // leftmost field is the upper byte, under the upper-byte label on the left.
    for (int n = 1; n <= 8; ++n) {
        mask_[static_cast<size_t>(n - 1)] = hexByteField(QStringLiteral("IntEdit%1").arg(n), panel);
        maskRow->addWidget(mask_[static_cast<size_t>(n - 1)]);
    }
    SetOneWidth(mask_);
    Fields()->addWidget(Label2, 1, 0);
    Fields()->addWidget(Label3, 1, 1, Qt::AlignRight);
    Fields()->addLayout(maskRow, 2, 0, 1, 2);
}

void TInv16SDlg::HideMask()
{
    for (QWidget *w : {static_cast<QWidget *>(Label4), static_cast<QWidget *>(EdMasklen), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(Label3)})
        w->hide();
    // Only hidden: Inventory16Slots1Click still loads Inv16MaskLen and Inv16Mask into these fields
    // and stores them back after OK.
    for (TIntEdit *field : mask_)
        field->hide();
}

TRFLoopDlg::TRFLoopDlg(QWidget *owner)
    : TLoopDlg(owner, QStringLiteral("Read Loop コマンド"), QStringLiteral("モード指定"), kReadLoopRows)
{
    EdBlockNum = AddField(QStringLiteral("EdBlockNum"), QStringLiteral("読み出し開始ブロック"), 255);
    EdLen = AddField(QStringLiteral("EdLen"), QStringLiteral("読み出しデータ長"), 255);
    // Only the label is hidden; EdAFI and CBUseAFI stay visible and are still loaded and stored by
    // the caller.
    LabelAFI->hide();
}

TRDLoopPol1Dlg::TRDLoopPol1Dlg(QWidget *owner)
    : TLoopDlg(owner, QStringLiteral("RDLoopPolコマンド"), QStringLiteral("パラメータ"), kPollRows)
{
    // EdTime is added first so it is row 0 and the unit label can sit in column 2 of that row; its
    // maximum 65535 fits the 16-bit value the caller casts it to.
    EdTime = AddField(QStringLiteral("EdTime"), QStringLiteral("ポーリング時間"), 65535);
    Fields()->addWidget(NewLabel(QStringLiteral("LabelUnit"), QStringLiteral("×　10ms"), Fields()->parentWidget()), 0, 2);
    EdBlockNum = AddField(QStringLiteral("EdBlockNum"), QStringLiteral("読み出し開始ブロック"), 255);
    EdLen = AddField(QStringLiteral("EdLen"), QStringLiteral("読み出しデータ長"), 255);
}
