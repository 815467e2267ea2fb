/*
 * Builds the table of dialog factories that data-driven Qt tests run over, one row for each dialog
 * or dialog variant. DialogRig adds the owner, link and log path that some constructors need to
 * the started main-window rig. MakeDialog is the factory type stored in each row. ownedBy covers
 * dialogs built from their owner alone, and lambdas cover the rest. A test calls AddEveryDialog
 * from its _data slot, starts the rig, then fetches "make" and calls it.
 */
#pragma once
// Every dialog of the program, each made by a row of a data-driven test.
#include "MainWindowRig.h"

#include "dialogs/ConnectionDialogs.h"
#include "dialogs/Guage1Dlg.h"
#include "dialogs/SerialDialogs.h"
#include "dialogs/ValueDialogs.h"
#include "eeprom/EepromDialogs.h"
#include "eeprom/SettingDialogs.h"
#include "gate/CountDialogs.h"
#include "gate/GateDialogs.h"
#include "iso15693/WrData1Dlg.h"
#include "main/AboutBox.h"
#include "main/Config1Dlg.h"
#include "nettools/ParaSet1Dlg.h"
#include "nettools/PingDlg.h"
#include "readercfg/ModeDialogs.h"
#include "readercfg/ReaderCmdDialogs.h"
#include "readercfg/SetPaDataDlg.h"
#include "tagcmds/CoomandDlg1.h"
#include "tagcmds/DispTagDataDlg.h"
#include "tagcmds/LoopDialogs.h"
#include "tagic/WritePwdDlg.h"

#include <QtTest>

#include <functional>
#include <memory>

// Only valid after the rig has started, since owner and link read the window it creates.
struct DialogRig : MainWindowRig {
    // Handed to the gate count dialogs as their log path; it stays an empty string unless a test
    // sets it.
    QString logPath;
    QWidget *owner() const { return window.get(); }
    // Dereferences window->Link(), so the started window must already hold a link.
    TTComXDlg &link() const { return *window->Link(); }
};

using MakeDialog = std::function<QWidget *(DialogRig &)>;

// Factory for any dialog whose constructor takes the main window as its only argument.
template <typename Dialog>
MakeDialog ownedBy()
{
    // Each call allocates a fresh dialog, so every test row gets its own instance; the caller
    // takes the returned pointer.
    return [](DialogRig &r) { return new Dialog(r.owner()); };
}

// One row per dialog, in the column "make".
inline void AddEveryDialog()
{
    // The column name must match the QFETCH(MakeDialog, make) in the tests.
    QTest::addColumn<MakeDialog>("make");
    // The name labels the row in test output and failure messages.
    const auto row = [](const char *name, MakeDialog make) { QTest::newRow(name) << make; };
    row("TWritePwdDlg", ownedBy<TWritePwdDlg>());
    // Variant rows build the same class, then change it after construction, so a second layout of
    // one dialog gets tested too.
    row("TWritePwdDlg for Kill", [](DialogRig &r) {
        auto *dlg = new TWritePwdDlg(r.owner());
        dlg->ShowBlockAndData(false);
        return dlg;
    });
    row("TMCountValue", ownedBy<TMCountValue>());
    // These constructors also need the link, the log path and the rig's directory path, so they
    // cannot use ownedBy.
    row("TGateCountDlg", [](DialogRig &r) { return new TGateCountDlg(r.owner(), r.link(), r.logPath, r.dir.path()); });
    row("TGateCount2Dlg", [](DialogRig &r) { return new TGateCount2Dlg(r.owner(), r.link(), r.logPath, r.dir.path()); });
    row("TGDousaModeDlg", ownedBy<TGDousaModeDlg>());
    row("TGEEPROMDlg", [](DialogRig &r) { return new TGEEPROMDlg(r.owner(), false); });
    // Same class as the row above; only the boolean argument differs, and the row names tell the
    // two apart.
    row("TGEEPROMDlg K714", [](DialogRig &r) { return new TGEEPROMDlg(r.owner(), true); });
    row("TGDispOutStateDlg", ownedBy<TGDispOutStateDlg>());
    row("TGDispOutStateDlg K714", [](DialogRig &r) {
        auto *dlg = new TGDispOutStateDlg(r.owner());
        dlg->ShowAll();
        return dlg;
    });
    row("TMCountSetDlg", [](DialogRig &r) { return new TMCountSetDlg(r.owner(), false); });
    row("TMCountSetDlg K714", [](DialogRig &r) { return new TMCountSetDlg(r.owner(), true); });
    row("TGBuzLedDlg", ownedBy<TGBuzLedDlg>());
    row("TSensorStateDlg K714", [](DialogRig &r) { return new TSensorStateDlg(r.owner(), true); });
    row("TEEPROM_ReadDlg", [](DialogRig &r) { return new TEEPROM_ReadDlg(r.owner(), r.link()); });
    row("TEEPROM_WriteDlg", [](DialogRig &r) { return new TEEPROM_WriteDlg(r.owner(), r.link()); });
    row("TDispTagDataDlg", [](DialogRig &r) {
        return new TDispTagDataDlg(r.owner(), r.link(), r.window->MainFields, r.window->IniPath);
    });
    row("TInv16SDlg", ownedBy<TInv16SDlg>());
    row("TRFLoopDlg", ownedBy<TRFLoopDlg>());
    row("TRDLoopPol1Dlg", ownedBy<TRDLoopPol1Dlg>());
    row("TCoomandDlg1", [](DialogRig &r) { return new TCoomandDlg1(r.owner(), r.link(), r.window->MainFields); });
    row("TPingDlg", ownedBy<TPingDlg>());
    row("TParaSet1Dlg", ownedBy<TParaSet1Dlg>());
    row("TLEDContDlg", ownedBy<TLEDContDlg>());
    row("TSetLEDBUZDlg", ownedBy<TSetLEDBUZDlg>());
    row("TRYSelDlg", ownedBy<TRYSelDlg>());
    row("TSetPaDataDlg", ownedBy<TSetPaDataDlg>());
    row("TDousaMode1Dlg", [](DialogRig &r) { return new TDousaMode1Dlg(r.owner(), 5, 0, 0, true); });
    row("TModeSet2Dlg", ownedBy<TModeSet2Dlg>());
    row("TWrData1Dlg", ownedBy<TWrData1Dlg>());
    row("TInputIntDlg", ownedBy<TInputIntDlg>());
    row("TInp3Data1Dlg", ownedBy<TInp3Data1Dlg>());
    // Only the window title differs from the plain TInp3Data1Dlg row.
    row("TInp3Data1Dlg of area 2", [](DialogRig &r) {
        auto *dlg = new TInp3Data1Dlg(r.owner());
        dlg->setWindowTitle(QStringLiteral("EEPROM　エリア２への設定値の入力"));
        return dlg;
    });
    row("TInp3Data2Dlg", [](DialogRig &r) { return new TInp3Data2Dlg(r.owner(), 0); });
    row("TCmdOutpDlg", ownedBy<TCmdOutpDlg>());
    row("TSetUIDDlg", ownedBy<TSetUIDDlg>());
    row("TSetTCPIPDlg", ownedBy<TSetTCPIPDlg>());
    row("TSetIPAddr1Dlg", [](DialogRig &r) { return new TSetIPAddr1Dlg(r.owner(), TcpIpSettings{}); });
    row("TGuage1Dlg", ownedBy<TGuage1Dlg>());
    row("TOpenCom1Dlg", ownedBy<TOpenCom1Dlg>());
    row("TPortSetDlg", [](DialogRig &r) { return new TPortSetDlg({11, 12, 20}, r.owner()); });
    row("TPortCheck1", ownedBy<TPortCheck1>());
    row("TConfig1Dlg", ownedBy<TConfig1Dlg>());
    row("TAboutBox", ownedBy<TAboutBox>());
    row("TSetEAS1Dlg", ownedBy<TSetEAS1Dlg>());
    row("I/O port dialog", ownedBy<TSetAnt1Rom1Dlg>());
    row("TKensaParaDlg", ownedBy<TKensaParaDlg>());
    row("TSetEEPROM2Dlg", ownedBy<TSetEEPROM2Dlg>());
    row("TParamSet3Dlg", [](DialogRig &r) { return new TParamSet3Dlg(r.owner(), 1); });
    // Built from the window's Eeprom() rather than from an owner widget.
    row("TAllSetRom1Dlg", [](DialogRig &r) { return new TAllSetRom1Dlg(r.window->Eeprom()); });
    row("TSetRom1Dlg", ownedBy<TSetRom1Dlg>());
}

// Registers the factory type with Qt's meta-type system, which addColumn and QFETCH need to store
// it in test rows.
Q_DECLARE_METATYPE(MakeDialog)
