#pragma once
#include "link/LinkHost.h"

#include <QString>
#include <array>
#include <vector>

class IniFile;

// Settings of section "Option" that only the main window and its handlers use. The
// ones the link reads too (block size, S6700 byte, the in/out column) live in
// MainFormFields and are bound to their keys from there.
struct OptionSettings {
    int ComPort = 1;
    int ComSpeed = 0;
    int UseUSB = 2;
    int TCPPort = 3335;
    int fTCPServer = 1;
    int TCPServPort = 10777;
    QString TCPServAddr;
    int fUseGrobalIP = 0;
    int UidFlag = 0;
    int ReadOptionFlag = 0;
    int ReadUidFlag = 0;
    int WriteOptionFlag = 1;
    int WriteUidFlag = 0;
    int EnabLockBlock = 0;
    int TagDataNum = 10;
    QString TagDataStr;
    int SysMode = 0;
    int Cmdmode = 0;
    int PolingTime = 5;
    int fInventory2 = 1;
    QString InOutTitle;
    int fBinaryWrite = 0;
    int fTimeOut = 0;
    int fBarCodeReader = 0;
    int fAllEEPROMSet = 0;
    QString QVXFName;
    int EAS_ON_VALUE = 0x31;
    int EAS_OFF_VALUE = 0x30;
    std::array<int, 4> PassData{};
    int TagWriteNum = 200;
    int fUseInv16SlotsCmd = 0;
    int fVER121 = 1;
    int fC101 = 0;
    int fGateCmd = 0;
    int fCommComand = 0;
    int fDebug1 = 0;
    int fTagTest1 = 0;
    int fUSESetOption = 0;
    int Prog15693FLAG = 0;
    int fInvTxOff = 0;
    int fDispEXTSet1 = 0;
    int fSetBuzFreq = 0;
    int fCustomCmd1 = 0;
    int fK714 = 0;
    int fK714Cmd = 0;
    QString K390LogFile;
    QString K714LogFile;
    int fMenuDisp = 0;
    int fDufaultTab = 1;
    int fCmdOutpStr = 0;
    int OkColor = 0;
    int NgColor = 0;
};

// The network board's address in client mode when the INI file names none.
inline const QString kDefaultTCPServAddr = QStringLiteral("192.168.1.200");

// Reads every key of "Option" with its default; UseUSB is forced to TCP/IP.
void LoadOptionSettings(const IniFile &ini, OptionSettings &option, MainFormFields &fields);
// Writes every key that is not read-only, in the order they are read.
void SaveOptionSettings(IniFile &ini, const OptionSettings &option, const MainFormFields &fields);

// The INI file beside the program, named after it with the extension "ini".
QString MakeIniPath(const QString &programPath);
