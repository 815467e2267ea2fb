/*
 * Runs one ISO/IEC 15693 command through the link, with a request-flags byte taken from the
 * dialog's controls. OK packs the controls into CmdFlags and finds the kCommands row whose name
 * matches the combo's text. That row's ask member prompts for parameters into the Cmd* fields, and
 * its send member is then called once or in a loop. A single run logs "command OK" or "command NG"
 * from the link's acknowledgement. A loop shows a wait box and repeats until the box stops running
 * or the dialog is hidden.
 */
#include "tagcmds/CoomandDlg1.h"

#include "controls/GroupCaption.h"
#include "commands/BlockPrompt.h"
#include "commands/MultiBlockWrite.h"
#include "controls/Memo.h"
#include "controls/RadioGroup.h"
#include "dialogs/Guage1Dlg.h"
#include "dialogs/HexText.h"
#include "dialogs/SendingControls.h"
#include "dialogs/ValueDialog.h"
#include "dialogs/ValueDialogs.h"
#include "link/ComXDlg.h"
#include "link/EventPump.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

// The memo in use is taken before the swap, so the destructor can put it back.
LogMemoRedirect::LogMemoRedirect(TTComXDlg &link, ILogMemo *memo) : link_(&link), previous_(link.LogMemo)
{
    link.SetLogMemo(memo);
}

LogMemoRedirect::~LogMemoRedirect()
{
    // link_ is a QPointer, so once the link object has been destroyed it reads null and the
    // restore is skipped.
    if (link_)
        link_->SetLogMemo(previous_);
}

// One table row. send returns a value above zero when the request went out, and runOnce treats
// zero or less as not sent.
struct TCoomandDlg1::Command {
    const char *name;
    bool (TCoomandDlg1::*ask)(); // the parameter prompt, or none
    int (TCoomandDlg1::*send)(std::uint8_t flags);
    bool quiet; // no answer judged: a pause follows each request
};

// Row order is the combo's order, and OKBtnClick finds a row by comparing the combo text with
// name, so each name must stay unique. Rows that share an ask member, such as WriteAFI and
// WriteDSFID, also share the fields it fills.
const TCoomandDlg1::Command TCoomandDlg1::kCommands[] = {
    {"Inventory", nullptr, &TCoomandDlg1::sendInventory, false},
    {"StayQuiet", nullptr, &TCoomandDlg1::sendStayQuiet, true},
    {"ReadSingleBlock", &TCoomandDlg1::askBlockNo, &TCoomandDlg1::sendReadSingle, false},
    {"WriteSingleBlock", &TCoomandDlg1::askSingleWrite, &TCoomandDlg1::sendWriteSingle, false},
    {"ReadMultiBlock", &TCoomandDlg1::askMultiBlock, &TCoomandDlg1::sendReadMulti, false},
    {"WriteMultiBlock", &TCoomandDlg1::askMultiWrite, &TCoomandDlg1::sendWriteMulti, false},
    {"SelectTag", nullptr, &TCoomandDlg1::sendSelect, false},
    {"ResetToReady", nullptr, &TCoomandDlg1::sendResetToReady, false},
    {"WriteAFI", &TCoomandDlg1::askByte, &TCoomandDlg1::sendWriteAfi, false},
    {"WriteDSFID", &TCoomandDlg1::askByte, &TCoomandDlg1::sendWriteDsfid, false},
    {"GetSystemInfo", nullptr, &TCoomandDlg1::sendSystemInfo, false},
    {"GetMBlockSecSt", &TCoomandDlg1::askMultiBlock, &TCoomandDlg1::sendSecurity, false},
};

namespace {

// The pause after each StayQuiet request, which also paces a StayQuiet loop.
constexpr std::uint32_t kQuietPauseMs = 100;
constexpr size_t kDataArea = 256;

// The flag bits 2-7 and their radio groups: objectName, caption.
struct FlagBit {
    const char *name;
    const char *caption;
};
// Entry i is flag bit 2 + i. The constructor builds the groups in this order and FlagsFromControls
// reads them in the same order.
constexpr FlagBit kFlagBits[] = {
    {"RGSelect", "select_flag"}, {"RGAddress", "address_flag"}, {"RGOption", "option_flag"},
    {"RGAFI", "AFI_flag"},       {"RGNBSlots", "Nb_slots_flag"}, {"RBDummy1", "未使用"},
};

int bitOf(const TRadioGroup *group)
{
    // Item 1 is a set bit; item 0 and no selection (-1) both give 0.
    return group->ItemIndex() == 1 ? 1 : 0;
}

QPushButton *newButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // The button is not auto-default, so focusing it does not make it the dialog's default button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TCoomandDlg1::TCoomandDlg1(QWidget *owner, TTComXDlg &link, MainFormFields &fields)
    : QDialog(owner), link_(link), fields_(fields)
{
    setObjectName(QStringLiteral("CoomandDlg1"));
    setWindowTitle(QStringLiteral("コマンドの実行"));
    auto *layout = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox(QStringLiteral("オプション"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    KeepCaptionInFull(GroupBox1);
    auto *flags = new QGridLayout(GroupBox1);
    flags->addWidget(NewLabel(QStringLiteral("LabelUid"), QStringLiteral("ＵＩＤの指定"), GroupBox1), 0, 0);
    // Its index 0-2 becomes bits 0-1 of the flags byte.
    CBUidFlag = NewComboBox(QStringLiteral("CBUidFlag"),
                            {QStringLiteral("指定しない"), QStringLiteral("コマンドで指定"),
                             QStringLiteral("カレントのＵＩＤを使用する")},
                            GroupBox1);
    flags->addWidget(CBUidFlag, 0, 1, 1, 2);
    std::array<TRadioGroup *, 6> groups{};
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i] = NewRadioGroup(QString::fromLatin1(kFlagBits[i].name), QString::fromUtf8(kFlagBits[i].caption),
                                  {QStringLiteral("0"), QStringLiteral("1")}, GroupBox1, 2);
        groups[i]->SetItemIndex(0);
        // The six groups sit in two rows of three below the UID row; for example, i = 4 lands on
        // row 2, column 1.
        flags->addWidget(groups[i], 1 + int(i) / 3, int(i) % 3);
    }
    RGSelect = groups[0];
    RGAddress = groups[1];
    RGOption = groups[2];
    RGAFI = groups[3];
    RGNBSlots = groups[4];
    RBDummy1 = groups[5];
    layout->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *command = new QHBoxLayout(GroupBox2);
    Label1 = NewLabel(QStringLiteral("Label1"), QStringLiteral("コマンド"), GroupBox2);
    QStringList names;
    for (const Command &c : kCommands)
        names.append(QString::fromLatin1(c.name));
    CBCommand = NewComboBox(QStringLiteral("CBCommand"), names, GroupBox2);
    CBCommand->setCurrentIndex(0);
    CBfLoop = new QCheckBox(QStringLiteral("連続実行する"), GroupBox2);
    CBfLoop->setObjectName(QStringLiteral("CBfLoop"));
    command->addWidget(Label1);
    command->addWidget(CBCommand, 1);
    command->addWidget(CBfLoop);
    layout->addWidget(GroupBox2);

    Memo1 = new TMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    layout->addWidget(Memo1, 1);

    auto *buttons = new QHBoxLayout;
    OKBtn = newButton(QStringLiteral("OKBtn"), QStringLiteral("OK"), this);
    CancelBtn = newButton(QStringLiteral("CancelBtn"), QStringLiteral("キャンセル"), this);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TCoomandDlg1::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TCoomandDlg1::reject);
    new SendingControls(link, this, {OKBtn});
    resize(560, 480);
}

void TCoomandDlg1::reject()
{
    // Cancel and Escape end with 2, the value ShowModal documents for Cancel, rather than
    // QDialog's Rejected.
    done(2);
}

void TCoomandDlg1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, so focus order is arranged only when the
    // program shows the dialog.
    if (!event->spontaneous())
        ArrangeFocusInReadingOrder(this);
}

void TCoomandDlg1::AddMemo(const QString &text)
{
    // At the limit the whole memo is cleared, not trimmed: with 1000 lines, the next text leaves a
    // single line.
    if (Memo1->LineCount() >= MemoLineLimit)
        Memo1->Clear();
    Memo1->AppendLine(text);
}

std::uint8_t TCoomandDlg1::FlagsFromControls() const
{
    // The combo index goes in bits 0-1 (no selection counts as 0) and the radio groups in bits
    // 2-7. Example: current UID (2) with address_flag 1 and the rest 0 gives 2 | 1 << 3 = 0x0A.
    int flags = std::max(0, CBUidFlag->currentIndex()) & 3;
    const TRadioGroup *bits[] = {RGSelect, RGAddress, RGOption, RGAFI, RGNBSlots, RBDummy1};
    for (int i = 0; i < 6; ++i)
        flags |= bitOf(bits[i]) << (2 + i);
    return static_cast<std::uint8_t>(flags);
}

void TCoomandDlg1::OKBtnClick()
{
    CmdFlags = FlagsFromControls();
    const int index = CBCommand->currentIndex();
    const QString name = index >= 0 ? CBCommand->itemText(index) : QString();
    // The row is found by text, not by index, so an empty selection finds none and logs "no
    // command".
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&name](const Command &c) { return name == QLatin1String(c.name); });
    if (found == std::end(kCommands)) {
        AddMemo(QStringLiteral("no command"));
        return;
    }
    AddMemo(name);
    execute(*found, CmdFlags, CBfLoop->isChecked());
}

void TCoomandDlg1::execute(const Command &command, std::uint8_t flags, bool loop)
{
    // A prompt the user cancels sends nothing.
    if (command.ask && !(this->*command.ask)())
        return;
    if (loop)
        runLoop(command, flags);
    else
        runOnce(command, flags, true);
}

void TCoomandDlg1::runOnce(const Command &command, std::uint8_t flags, bool waitQuiet)
{
    const bool sent = (this->*command.send)(flags) > 0;
    // Quiet commands get no OK/NG line. A single run still waits for the acknowledgement of a sent
    // request, while a loop passes waitQuiet false and only pauses.
    if (command.quiet) {
        if (sent && waitQuiet)
            link_.WaitAck();
        // The condition can hold only while a loop's box exists and the loop should stop, so
        // outside a loop the full 100 ms pause is taken.
        PumpEventsUntil([this] { return loopBox_ && !keepLooping(); }, kQuietPauseMs);
        return;
    }
    // A request the link refused or could not send has no answer to wait for.
    AddMemo(sent && link_.WaitAck() ? QStringLiteral("command OK") : QStringLiteral("command NG"));
}

bool TCoomandDlg1::keepLooping() const
{
    // A loop runs while its box exists, its fRunning is nonzero and this dialog is still visible,
    // so closing the dialog also ends it.
    return loopBox_ && loopBox_->fRunning != 0 && isVisible();
}

void TCoomandDlg1::runLoop(const Command &command, std::uint8_t flags)
{
    // The box lives on this stack frame. Only its button and label are used; the progress parts
    // are hidden.
    TGuage1Dlg box(this);
    box.Button1->show();
    box.Panel2->hide();
    box.ProgressBar1->hide();
    box.setWindowTitle(QStringLiteral("コマンド連続実行"));
    box.Label1->setText(QStringLiteral("コマンド実行中..."));
    PumpEventsUntil([] { return true; });
    box.show();
    box.raise();
    box.activateWindow();
    PumpEventsUntil([] { return true; });
    // loopBox_ points at the stack box. The guard below clears it on every way out, before the box
    // is destroyed, and gives focus back to this dialog.
    loopBox_ = &box;
    const auto noBox = qScopeGuard([this] {
        loopBox_ = nullptr;
        if (isVisible())
            activateWindow();
    });
    while (true) {
        // Events are pumped before each check, so a press of the box's button or the closing of
        // this dialog is seen before the next request.
        PumpEventsUntil([] { return true; });
        if (!keepLooping())
            break;
        runOnce(command, flags, false);
    }
}

bool TCoomandDlg1::askBlockNo()
{
    return AskBlockNo(this, CmdBlockNo);
}

bool TCoomandDlg1::askSingleWrite()
{
    // The data label shows the tag block size from fields_ as the character count. The prompt
    // starts from the kept block number and text.
    BlockPrompt p{CmdBlockNo, QString(), 0, QStringLiteral("データ（%1文字）").arg(fields_.TagBlockSize), CmdDataText};
    if (!AskBlockPrompt(this, p))
        return false;
    // The fields change only when the prompt is accepted.
    CmdBlockNo = static_cast<std::uint8_t>(p.block);
    CmdDataText = p.text;
    return true;
}

bool TCoomandDlg1::askMultiBlock()
{
    BlockPrompt p{CmdMBlockNo, QStringLiteral("ブロック数"), CmdMBlockCount, QString(), QString()};
    if (!AskBlockPrompt(this, p))
        return false;
    CmdMBlockNo = static_cast<std::uint8_t>(p.block);
    // CmdMBlockCount is kept as the prompt returns it; sendWriteMulti reads it as one less than
    // the number of blocks.
    CmdMBlockCount = static_cast<std::uint8_t>(p.second);
    return true;
}

bool TCoomandDlg1::askMultiWrite()
{
    BlockPrompt p{CmdMBlockNo, QStringLiteral("ブロック数"), CmdMBlockCount, QStringLiteral("データ（文字列）"), CmdDataText};
    if (!AskBlockPrompt(this, p))
        return false;
    CmdMBlockNo = static_cast<std::uint8_t>(p.block);
    CmdMBlockCount = static_cast<std::uint8_t>(p.second);
    CmdDataText = p.text;
    return true;
}

bool TCoomandDlg1::askByte()
{
    // WriteAFI and WriteDSFID share CmdAfiDsfid, and their send members cast it to one byte.
    return AskHexByte(this, CmdAfiDsfid);
}

namespace {

// The data text as a zero-padded field of size bytes (at most the 256-byte area; the
// builders refuse a request whose data the field does not hold).
std::array<std::uint8_t, kDataArea> dataField(const QString &text, int size)
{
    std::array<std::uint8_t, kDataArea> field{};
    // The span is clamped to 0-256 bytes, and bytes beyond it stay zero from the field's
    // initialisation.
    StrToFixedBuf(text, std::span(field.data(), static_cast<size_t>(std::clamp(size, 0, int(kDataArea)))));
    return field;
}

} // namespace

int TCoomandDlg1::sendInventory(std::uint8_t flags)
{
    return link_.ISO15693_Inventory(flags);
}

int TCoomandDlg1::sendStayQuiet(std::uint8_t flags)
{
    // StayQuiet and SelectTag address the current UID held in fields_.
    return link_.StayQuiet(fields_.CurrentUID, flags);
}

int TCoomandDlg1::sendReadSingle(std::uint8_t flags)
{
    return link_.ISO15693_ReadSingleBlock(CmdBlockNo, flags);
}

int TCoomandDlg1::sendWriteSingle(std::uint8_t flags)
{
    const int size = std::clamp(fields_.TagBlockSize, 0, int(kDataArea));
    const auto field = dataField(CmdDataText, size);
    return link_.ISO15693_WriteSingleBlock(CmdBlockNo, std::span(field.data(), static_cast<size_t>(size)), flags);
}

int TCoomandDlg1::sendReadMulti(std::uint8_t flags)
{
    return link_.ISO15693_ReadMultiBlock(CmdMBlockNo, CmdMBlockCount, flags);
}

int TCoomandDlg1::sendWriteMulti(std::uint8_t flags)
{
    // The count stands for one block more than its value: count 3 with 4-byte blocks gives (3 + 1)
    // * 4 = 16 bytes.
    const int size = (CmdMBlockCount + 1) * fields_.TagBlockSize;
    if (const QString refusal = MultiBlockWriteRefusal(size, flags); !refusal.isEmpty()) {
        // A refusal is logged and 0 is returned, which runOnce reports as "command NG".
        AddMemo(refusal);
        return 0;
    }
    const auto field = dataField(CmdDataText, size);
    return link_.ISO15693_WriteMultiBlock(CmdMBlockNo, CmdMBlockCount, std::span(field.data(), static_cast<size_t>(size)),
                                          flags);
}

int TCoomandDlg1::sendSelect(std::uint8_t flags)
{
    return link_.ISO15693_SelectTag(fields_.CurrentUID, flags);
}

int TCoomandDlg1::sendResetToReady(std::uint8_t flags)
{
    return link_.ISO15693_ResetToReady(flags);
}

int TCoomandDlg1::sendWriteAfi(std::uint8_t flags)
{
    return link_.ISO15693_WriteAFI(static_cast<std::uint8_t>(CmdAfiDsfid), flags);
}

int TCoomandDlg1::sendWriteDsfid(std::uint8_t flags)
{
    return link_.ISO15693_WrietDSFID(static_cast<std::uint8_t>(CmdAfiDsfid), flags);
}

int TCoomandDlg1::sendSystemInfo(std::uint8_t flags)
{
    return link_.ISO15693_GetSystemInfo(flags);
}

int TCoomandDlg1::sendSecurity(std::uint8_t flags)
{
    return link_.ISO15693_GetMBlockSecSt(CmdMBlockNo, CmdMBlockCount, flags);
}
