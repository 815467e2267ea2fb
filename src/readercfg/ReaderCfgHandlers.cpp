// Binds the reader-settings handlers to their menu items and tool buttons.
#include "main/MainWindow.h"

#include "main/MenuSet.h"

#include <QAction>
#include <QActionGroup>

namespace {

using Handler = void (TQV5AppForm::*)();
using SenderHandler = void (TQV5AppForm::*)(const QString &);

// Handlers that take no argument, keyed by the item name given to MenuSet::Connect. Each entry
// becomes one lambda in connectReaderCfgHandlers. A new name must match an item the MenuSet knows,
// and its method must be a no-argument TQV5AppForm member.
const std::pair<const char *, Handler> kHandlers[] = {
    {"MnSetCmd1Click", &TQV5AppForm::MnSetCmd1Click},
    {"MnSetAuto1Click", &TQV5AppForm::MnSetAuto1Click},
    {"MnSetInv1Click", &TQV5AppForm::MnSetInv1Click},
    {"MnGetModeClick", &TQV5AppForm::MnGetModeClick},
    {"MnGetS6700ModeClick", &TQV5AppForm::MnGetS6700ModeClick},
    {"MnSetDousaClick", &TQV5AppForm::MnSetDousaClick},
    {"MnRestartClick", &TQV5AppForm::MnRestartClick},
    {"MnLED1Click", &TQV5AppForm::MnLED1Click},
    {"MnLEDBUZ1Click", &TQV5AppForm::MnLEDBUZ1Click},
    {"MnGetRomVerClick", &TQV5AppForm::MnGetRomVerClick},
    {"MnReadRAM1Click", &TQV5AppForm::MnReadRAM1Click},
    {"MnWriteRAM1Click", &TQV5AppForm::MnWriteRAM1Click},
    {"MnIOPORT1InClick", &TQV5AppForm::MnIOPORT1InClick},
    {"MnIOPORT2InClick", &TQV5AppForm::MnIOPORT2InClick},
    {"MnWriteEXT1Click", &TQV5AppForm::MnWriteEXT1Click},
    {"MnSelRyClick", &TQV5AppForm::MnSelRyClick},
    {"MnPowerDownClick", &TQV5AppForm::MnPowerDownClick},
    {"MnGetPWModeClick", &TQV5AppForm::MnGetPWModeClick},
    {"MnGetErrStatusClick", &TQV5AppForm::MnGetErrStatusClick},
    {"MnEEPROM1Click", &TQV5AppForm::MnEEPROM1Click},
    {"MnGetUIDNumClick", &TQV5AppForm::MnGetUIDNumClick},
    {"GetUIDDataClick", &TQV5AppForm::GetUIDDataClick},
    {"MnGetCUIDClick", &TQV5AppForm::MnGetCUIDClick},
    {"MnSetCUIDClick", &TQV5AppForm::MnSetCUIDClick},
    {"MnGetModelNameClick", &TQV5AppForm::MnGetModelNameClick},
    {"MnSimpleReadClick", &TQV5AppForm::MnSimpleReadClick},
    {"MnCmdOutpClick", &TQV5AppForm::MnCmdOutpClick},
    {"MnSelAntenaClick", &TQV5AppForm::MnSelAntenaClick},
    {"MnSetMemSw11Click", &TQV5AppForm::MnSetMemSw11Click},
    {"MnSetUserCodeClick", &TQV5AppForm::MnSetUserCodeClick},
    {"MnSetMemSWClick", &TQV5AppForm::MnSetMemSWClick},
    {"MnEEPROMClick", &TQV5AppForm::MnEEPROMClick},
    {"MnSetWaitTimerClick", &TQV5AppForm::MnSetWaitTimerClick},
    {"MnSetRetryClick", &TQV5AppForm::MnSetRetryClick},
    {"MnScanModeSetClick", &TQV5AppForm::MnScanModeSetClick},
    {"MnSetRWIDNUMClick", &TQV5AppForm::MnSetRWIDNUMClick},
    {"MnChkDataTimeClick", &TQV5AppForm::MnChkDataTimeClick},
    {"MnTXOffTime1Click", &TQV5AppForm::MnTXOffTime1Click},
    {"MnTimingRegister1Click", &TQV5AppForm::MnTimingRegister1Click},
    {"MnSetBlockSizeClick", &TQV5AppForm::MnSetBlockSizeClick},
    {"MnSetAFIClick", &TQV5AppForm::MnSetAFIClick},
    {"MnGetErrRateClick", &TQV5AppForm::MnGetErrRateClick},
    {"MnClearErrRateClick", &TQV5AppForm::MnClearErrRateClick},
    {"MnPolWrite1Click", &TQV5AppForm::MnPolWrite1Click},
};

// Handlers that tell their items apart by the sender.
const std::pair<const char *, SenderHandler> kSenderHandlers[] = {
    {"MnSetCmdModeClick", &TQV5AppForm::MnSetCmdModeClick},
    {"MnSetMode2Click", &TQV5AppForm::MnSetMode2Click},
    {"MnSetBuz1Click", &TQV5AppForm::MnSetBuz1Click},
    {"MnTxONClick", &TQV5AppForm::MnTxONClick},
    {"MnQUIT_Cmd1Click", &TQV5AppForm::MnQUIT_Cmd1Click},
    {"MnSetTagIDClick", &TQV5AppForm::MnSetTagIDClick},
};

// A group of check buttons: one is down at a time.
const char *const kModeButtons[] = {"TBtSetCmdMode", "TBtSetATRMD", "TBtSetTest1Mode"};

} // namespace

// Wires both tables to their items and makes the mode tool buttons one group. Each call makes
// another QActionGroup and calls Connect again for every name.
void TQV5AppForm::connectReaderCfgHandlers()
{
    // One MenuSet reference serves both loops and the button lookup below.
    MenuSet &m = Menus();
    // Every item talks to the reader: nothing runs before the link exists.
    for (const auto &[name, method] : kHandlers)
        m.Connect(name, [this, method = method] {
            // Link() is tested when the item fires, not when it is connected. Items wired before a
            // link opens start running their handlers once Link() tests true.
            if (Link())
                (this->*method)();
        });
    // The init-capture copies the member pointer out of the structured binding, so each lambda
    // holds its own copy after the loop ends.
    for (const auto &[name, method] : kSenderHandlers)
        m.ConnectSender(name, [this, method = method](const QString &sender) {
            // Same link guard as above. The sender is passed through so that one handler can tell
            // apart the several items bound to it.
            if (Link())
                (this->*method)(sender);
        });
    // Parented to the form, so the group lives as long as the form does. A QActionGroup is
    // exclusive by default, so checking one of these buttons unchecks the others.
    auto *buttons = new QActionGroup(this);
    for (const char *name : kModeButtons) {
        QAction *button = m.Action(QString::fromLatin1(name));
        // Only checkable actions take part in the group's exclusivity, so each button is made
        // checkable as it is added.
        button->setCheckable(true);
        buttons->addAction(button);
    }
}
