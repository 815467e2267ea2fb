// The environment settings: TConfig1Dlg filled from the settings, the link's switches and
// reader ID; OK stores them and updates the menus and grid columns at once.
#include "main/MainWindow.h"

#include "dialogs/BitFieldPages.h"
#include "link/ComXDlg.h"
#include "main/Config1Dlg.h"

#include <QCheckBox>
#include "controls/PageControl.h"

namespace {

using D = TConfig1Dlg;

// Settings held as int, with the image byte that shows them; flags show as 0 / 1.
struct OptionSlot {
    D::Slot slot;
    int OptionSettings::*setting;
    bool flag;
};
struct FieldSlot {
    D::Slot slot;
    int MainFormFields::*setting;
    bool flag;
};
struct LinkSlot {
    D::Slot slot;
    int TTComXDlg::*setting;
};
// clang-format off
constexpr OptionSlot kOptionSlots[] = {
    {D::sEnabLockBlock,   &OptionSettings::EnabLockBlock,   true},
    {D::sUidFlag,         &OptionSettings::UidFlag,         false},
    {D::sReadOptionFlag,  &OptionSettings::ReadOptionFlag,  false},
    {D::sReadUidFlag,     &OptionSettings::ReadUidFlag,     false},
    {D::sWriteOptionFlag, &OptionSettings::WriteOptionFlag, false},
    {D::sWriteUidFlag,    &OptionSettings::WriteUidFlag,    false},
    {D::sUSESetOption,    &OptionSettings::fUSESetOption,   true},
    {D::sEasOn,           &OptionSettings::EAS_ON_VALUE,    false},
    {D::sEasOff,          &OptionSettings::EAS_OFF_VALUE,   false},
    {D::sInventory2,      &OptionSettings::fInventory2,     true},
    {D::sBinaryWrite,     &OptionSettings::fBinaryWrite,    true},
    {D::sVER121,          &OptionSettings::fVER121,         true},
    {D::sGateCmd,         &OptionSettings::fGateCmd,        true},
    {D::sDispEXTSet1,     &OptionSettings::fDispEXTSet1,    true},
    {D::sInvTxOff,        &OptionSettings::fInvTxOff,       true},
};
constexpr FieldSlot kFieldSlots[] = {
    {D::sTagBlockSize,    &MainFormFields::TagBlockSize,    false},
    {D::sUseInOutFormat,  &MainFormFields::fUseInOutFormat, true},
    {D::sInOutMode,       &MainFormFields::InOutMode,       false},
};
constexpr LinkSlot kLinkSlots[] = {
    {D::sDispRecInfo,     &TTComXDlg::fDispRecInfo},
    {D::sDispTxInfo,      &TTComXDlg::fDispTxInfo},
    {D::sWrDebug1,        &TTComXDlg::fWrDebug1},
    {D::sDispCont1,       &TTComXDlg::fDispCont1},
};
// clang-format on

std::uint8_t shown(int value, bool flag)
{
    return static_cast<std::uint8_t>(flag ? value != 0 : value);
}

D::Image configImage(const OptionSettings &option, const MainFormFields &fields, const TTComXDlg *link)
{
    D::Image image{};
    for (const OptionSlot &s : kOptionSlots)
        image[s.slot] = shown(option.*s.setting, s.flag);
    for (const FieldSlot &s : kFieldSlots)
        image[s.slot] = shown(fields.*s.setting, s.flag);
    if (link) {
        for (const LinkSlot &s : kLinkSlots)
            image[s.slot] = shown(link->*s.setting, true);
        image[D::sIDNo] = link->IDNo;
    }
    image[D::sProg15693FLAG] = static_cast<std::uint8_t>(option.Prog15693FLAG);
    return image;
}

void applyImage(const D::Image &image, OptionSettings &option, MainFormFields &fields, TTComXDlg *link)
{
    for (const OptionSlot &s : kOptionSlots)
        option.*s.setting = image[s.slot];
    for (const FieldSlot &s : kFieldSlots)
        fields.*s.setting = image[s.slot];
    if (link) {
        for (const LinkSlot &s : kLinkSlots)
            link->*s.setting = image[s.slot];
        link->IDNo = image[D::sIDNo];
    }
    option.Prog15693FLAG = (option.Prog15693FLAG & ~0xFF) | image[D::sProg15693FLAG];
}

} // namespace

void TQV5AppForm::MnConfig1Click()
{
    TConfig1Dlg dlg(this);
    for (const char *page : {"EASの設定", "フラグ設定"})
        bitpages::SetPageVisible(dlg.PageControl1, page, false);
    const BitFieldBinder binder(&dlg, TConfig1Dlg::Fields());
    D::Image image = configImage(Option, MainFields, Link());
    binder.Fill(image);
    dlg.CBUseInOutFormatClick();
    // The hidden debug switches show only when already on.
    bitpages::SetRowState(&dlg, "CBDispEXTSet1", Option.fDispEXTSet1 ? bitpages::State::Shown : bitpages::State::Hidden);
    bitpages::SetRowState(&dlg, "CBInvTxOff", Option.fInvTxOff ? bitpages::State::Shown : bitpages::State::Hidden);
    if (dlg.ShowModal() != 1)
        return;
    binder.Pack(image);
    applyImage(image, Option, MainFields, Link());
    applyOptionMenus();
}
