// Binds the reader-settings handlers to their menu items and tool buttons.
#include "readercfg/ReaderSettingsCommands.h"

#include "commands/MenuSet.h"
#include "dialogs/ValueDialog.h"

#include <QAction>
#include <QActionGroup>

namespace {
// A group of check buttons: one is down at a time.
const char *const kModeButtons[] = {"TBtSetCmdMode", "TBtSetATRMD", "TBtSetTest1Mode"};
} // namespace

ReaderSettingsCommands::ReaderSettingsCommands(const CommandContext &context, QObject *parent)
    : CommandGroup(context, parent)
{
    // Parented to this command group, so the group lives as long as it does. The group is
    // exclusive by default, so only one mode button stays checked.
    auto *buttons = new QActionGroup(this);
    for (const char *name : kModeButtons) {
        // The action returned for each name is used at once, so Menus() must already hold these
        // buttons when this constructor runs.
        QAction *button = Menus().Action(QString::fromLatin1(name));
        button->setCheckable(true);
        buttons->addAction(button);
    }
}

// Used by MnWriteEXT1Click and MnSelRyClick when the value a dialog would start from cannot be
// read.
void ReaderSettingsCommands::tellReadFailure()
{
    ShowMessage(Owner(), QStringLiteral("設定情報の取得が出来ません"));
}

// One QV5_BIND entry per click handler. Handlers that take a sender name and handlers that take
// nothing use the same form here.
std::vector<HandlerBinding> ReaderSettingsCommands::Bindings()
{
    using G = ReaderSettingsCommands;
    return {
        QV5_BIND(G, MnSetCmdModeClick),
        QV5_BIND(G, MnSetCmd1Click),
        QV5_BIND(G, MnSetAuto1Click),
        QV5_BIND(G, MnSetInv1Click),
        QV5_BIND(G, MnGetModeClick),
        QV5_BIND(G, MnGetS6700ModeClick),
        QV5_BIND(G, MnSetDousaClick),
        QV5_BIND(G, MnSetMode2Click),
        QV5_BIND(G, MnRestartClick),
        QV5_BIND(G, MnSetBuz1Click),
        QV5_BIND(G, MnLED1Click),
        QV5_BIND(G, MnLEDBUZ1Click),
        QV5_BIND(G, MnGetRomVerClick),
        QV5_BIND(G, MnReadRAM1Click),
        QV5_BIND(G, MnWriteRAM1Click),
        QV5_BIND(G, MnIOPORT1InClick),
        QV5_BIND(G, MnIOPORT2InClick),
        QV5_BIND(G, MnWriteEXT1Click),
        QV5_BIND(G, MnSelRyClick),
        QV5_BIND(G, MnTxONClick),
        QV5_BIND(G, MnPowerDownClick),
        QV5_BIND(G, MnGetPWModeClick),
        QV5_BIND(G, MnGetErrStatusClick),
        QV5_BIND(G, MnEEPROM1Click),
        QV5_BIND(G, MnGetUIDNumClick),
        QV5_BIND(G, GetUIDDataClick),
        QV5_BIND(G, MnGetCUIDClick),
        QV5_BIND(G, MnSetCUIDClick),
        QV5_BIND(G, MnGetModelNameClick),
        QV5_BIND(G, MnQUIT_Cmd1Click),
        QV5_BIND(G, MnSimpleReadClick),
        QV5_BIND(G, MnCmdOutpClick),
        QV5_BIND(G, MnSelAntenaClick),
        QV5_BIND(G, MnSetTagIDClick),
        QV5_BIND(G, MnSetMemSw11Click),
        QV5_BIND(G, MnSetUserCodeClick),
        QV5_BIND(G, MnSetMemSWClick),
        QV5_BIND(G, MnEEPROMClick),
        QV5_BIND(G, MnSetWaitTimerClick),
        QV5_BIND(G, MnSetRetryClick),
        QV5_BIND(G, MnScanModeSetClick),
        QV5_BIND(G, MnSetRWIDNUMClick),
        QV5_BIND(G, MnChkDataTimeClick),
        QV5_BIND(G, MnTXOffTime1Click),
        QV5_BIND(G, MnTimingRegister1Click),
        QV5_BIND(G, MnSetBlockSizeClick),
        QV5_BIND(G, MnSetAFIClick),
        QV5_BIND(G, MnGetErrRateClick),
        QV5_BIND(G, MnClearErrRateClick),
        QV5_BIND(G, MnPolWrite1Click),
    };
}
