// The environment settings: TConfig1Dlg filled from the settings, the link's switches and
// reader ID; OK stores them and updates the menus and grid columns at once.
#include "main/MainWindow.h"

#include "dialogs/BitFieldPages.h"
#include "link/ComXDlg.h"
#include "main/Config1Dlg.h"

#include <QCheckBox>
#include <QtEndian>
#include "controls/PageControl.h"

namespace {

using D = TConfig1Dlg;

// Settings held as int, with the image word that shows them.
struct OptionSlot {
    // OptionSlot pairs a slot of the dialog's image with a pointer to an int member of
    // OptionSettings. FieldSlot and LinkSlot do the same for MainFormFields and the link, so
    // configImage and applyImage walk the three tables with identical loops.
    D::Slot slot;
    int OptionSettings::*setting;
};
struct FieldSlot {
    D::Slot slot;
    int MainFormFields::*setting;
};
struct LinkSlot {
    D::Slot slot;
    int TTComXDlg::*setting;
};
// clang-format off
constexpr OptionSlot kOptionSlots[] = {
    {D::sEnabLockBlock,   &OptionSettings::EnabLockBlock},
    {D::sUidFlag,         &OptionSettings::UidFlag},
    {D::sReadOptionFlag,  &OptionSettings::ReadOptionFlag},
    {D::sReadUidFlag,     &OptionSettings::ReadUidFlag},
    {D::sWriteOptionFlag, &OptionSettings::WriteOptionFlag},
    {D::sWriteUidFlag,    &OptionSettings::WriteUidFlag},
    {D::sUSESetOption,    &OptionSettings::fUSESetOption},
    {D::sEasOn,           &OptionSettings::EAS_ON_VALUE},
    {D::sEasOff,          &OptionSettings::EAS_OFF_VALUE},
    {D::sInventory2,      &OptionSettings::fInventory2},
    {D::sBinaryWrite,     &OptionSettings::fBinaryWrite},
    {D::sVER121,          &OptionSettings::fVER121},
    {D::sGateCmd,         &OptionSettings::fGateCmd},
    {D::sDispEXTSet1,     &OptionSettings::fDispEXTSet1},
    {D::sInvTxOff,        &OptionSettings::fInvTxOff},
    {D::sProg15693FLAG,   &OptionSettings::Prog15693FLAG},
};
// These settings are held in MainFormFields rather than in OptionSettings, yet they travel through
// the same image.
constexpr FieldSlot kFieldSlots[] = {
    {D::sTagBlockSize,    &MainFormFields::TagBlockSize},
    {D::sUseInOutFormat,  &MainFormFields::fUseInOutFormat},
    {D::sInOutMode,       &MainFormFields::InOutMode},
};
// The link's switches are read and written only when a link exists; without one, their slots keep
// the zeros that configImage starts with.
constexpr LinkSlot kLinkSlots[] = {
    {D::sDispRecInfo,     &TTComXDlg::fDispRecInfo},
    {D::sDispTxInfo,      &TTComXDlg::fDispTxInfo},
    {D::sWrDebug1,        &TTComXDlg::fWrDebug1},
    {D::sDispCont1,       &TTComXDlg::fDispCont1},
};
// clang-format on

void put(D::Image &image, D::Slot slot, int value)
{
    // Each slot takes SlotBytes bytes at offset slot * SlotBytes and holds the value as a
    // little-endian 32-bit integer, so slot 3 starts at byte 3 * SlotBytes.
    qToLittleEndian(static_cast<std::int32_t>(value), image.data() + slot * D::SlotBytes);
}

int get(const D::Image &image, D::Slot slot)
{
    // get reads the same layout back, so a value stored by put is returned unchanged.
    return qFromLittleEndian<std::int32_t>(image.data() + slot * D::SlotBytes);
}

// The image starts zeroed, so any slot not in the three tables, and the link slots and sIDNo when
// link is null, read as 0 in the dialog.
D::Image configImage(const OptionSettings &option, const MainFormFields &fields, const TTComXDlg *link)
{
    D::Image image{};
    for (const OptionSlot &s : kOptionSlots)
        put(image, s.slot, option.*s.setting);
    for (const FieldSlot &s : kFieldSlots)
        put(image, s.slot, fields.*s.setting);
    if (link) {
        for (const LinkSlot &s : kLinkSlots)
            put(image, s.slot, link->*s.setting);
        put(image, D::sIDNo, link->IDNo);
    }
    return image;
}

// This is the reverse of configImage and writes every table entry back. IDNo is narrowed to a
// byte, so a packed 300 becomes 44.
void applyImage(const D::Image &image, OptionSettings &option, MainFormFields &fields, TTComXDlg *link)
{
    for (const OptionSlot &s : kOptionSlots)
        option.*s.setting = get(image, s.slot);
    for (const FieldSlot &s : kFieldSlots)
        fields.*s.setting = get(image, s.slot);
    if (link) {
        for (const LinkSlot &s : kLinkSlots)
            link->*s.setting = get(image, s.slot);
        link->IDNo = static_cast<std::uint8_t>(get(image, D::sIDNo));
    }
}

} // namespace

// Two pages are hidden before the dialog is shown. On OK the controls are packed into the same
// image and copied back to the settings, and applyOptionMenus then makes the menus and grid
// columns follow at once.
void TQV5AppForm::MnConfig1Click()
{
    TConfig1Dlg dlg(this);
    for (const char *page : {"EASの設定", "フラグ設定"})
        bitpages::SetPageVisible(dlg.PageControl1, page, false);
    // The binder ties the dialog's controls to Fields(); Fill and Pack both work on the one image
    // built here.
    BitFieldBinder binder(&dlg, TConfig1Dlg::Fields());
    D::Image image = configImage(Option, MainFields, Link());
    binder.Fill(image);
    // This is called once after Fill, as if the box had been clicked, so whatever depends on the
    // in/out format box matches the value just filled.
    dlg.CBUseInOutFormatClick();
    // The hidden debug switches show only when already on.
    bitpages::SetRowState(&dlg, "CBDispEXTSet1", Option.fDispEXTSet1 ? bitpages::State::Shown : bitpages::State::Hidden);
    bitpages::SetRowState(&dlg, "CBInvTxOff", Option.fInvTxOff ? bitpages::State::Shown : bitpages::State::Hidden);
    // Only a result of 1 counts as OK; any other result leaves every setting as it was.
    if (dlg.ShowModal() != 1)
        return;
    binder.Pack(image);
    // Link() may be null; the link's switches and IDNo are then left alone.
    applyImage(image, Option, MainFields, Link());
    applyOptionMenus();
}
