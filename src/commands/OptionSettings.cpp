/*
 * Loads and saves the "Option" section of an INI file through one table that ties each key to a
 * field of OptionSettings or MainFormFields, along with its default, stored width, allowed range
 * and read-only mark. LoadOptionSettings and SaveOptionSettings both walk the table that bindings
 * builds, so keys are read and written in the same order. Loading range-checks and masks numbers,
 * then overrides UseUSB. Saving works on copies and skips read-only keys. MakeIniPath derives the
 * file name from the program path.
 */
#include "commands/OptionSettings.h"

#include "platform/IniFile.h"

#include <limits>

namespace {

const QString kSection = QStringLiteral("Option");

// One key of the section: where its value lives, its width and its default.
struct Binding {
    QString key;
    int *number = nullptr;  // integer keys
    QString *text = nullptr; // text keys
    int bits = 32;           // 8 and 16: only the low bits are kept
    int numberDefault = 0;
    QString textDefault;
    // Read-only keys are loaded but SaveOptionSettings never writes them.
    bool readOnly = false;
    int low = std::numeric_limits<int>::min(); // integers outside low..high read as the default
    int high = std::numeric_limits<int>::max();
};

// keepBits(300, 8) gives 300 & 0xFF = 44, and keepBits(-1, 16) gives 65535. Widths of 32 return
// the value untouched, so the shift stays below 32.
int keepBits(int value, int bits)
{
    return bits >= 32 ? value : value & ((1 << bits) - 1);
}

// The keys in the order they are read and written.
std::vector<Binding> bindings(OptionSettings &o, MainFormFields &f)
{
    // Aggregate initialisation fills key, number, text, bits, numberDefault, textDefault and
    // readOnly in declaration order, leaving low and high at the full int range so that no value
    // is rejected.
    auto num = [](const char *key, int &field, int def, int bits = 32, bool readOnly = false) {
        return Binding{QString::fromLatin1(key), &field, nullptr, bits, def, {}, readOnly};
    };
    // A text binding leaves number null, which is how load and save tell the two kinds apart; its
    // bits and numberDefault go unused.
    auto text = [](const char *key, QString &field, const QString &def, bool readOnly = false) {
        return Binding{QString::fromLatin1(key), nullptr, &field, 32, 0, def, readOnly};
    };
    // A port number: the range its settings dialog allows.
    auto port = [&num](const char *key, int &field, int def) {
        Binding b = num(key, field, def);
        b.low = 0;
        b.high = 65535;
        return b;
    };
    // RO marks the keys that are loaded but kept out of the save.
    constexpr bool RO = true;
    // The pointers in the returned vector refer into o and f, so it is valid only while both
    // objects live; each call builds a new one.
    return {
        num("ComPort", o.ComPort, 1),
        num("ComSpeed", o.ComSpeed, 0),
        num("UseUSB", o.UseUSB, 0),
        port("TCPPort", o.TCPPort, 3335),
        num("fTCPServer", o.fTCPServer, 1),
        num("TCPServPort", o.TCPServPort, 10777),
        text("TCPServAddr", o.TCPServAddr, kDefaultTCPServAddr),
        num("fUseGrobalIP", o.fUseGrobalIP, 0),
        num("UidFlag", o.UidFlag, 0),
        num("ReadOptionFlag", o.ReadOptionFlag, 0),
        num("ReadUidFlag", o.ReadUidFlag, 0),
        num("WriteOptionFlag", o.WriteOptionFlag, 1),
        num("WriteUidFlag", o.WriteUidFlag, 0),
        num("EnabLockBlock", o.EnabLockBlock, 0),
        num("S6700Conf", f.S6700Conf, 212, 8),
        num("TagDataNum", o.TagDataNum, 10, 16),
        text("TagDataStr", o.TagDataStr, QString()),
        num("SysMode", o.SysMode, 0, 8),
        num("Cmdmode", o.Cmdmode, 0, 8),
        num("PolingTime", o.PolingTime, 5, 16),
        num("fInventory2", o.fInventory2, 1),
        num("TagBlockSize", f.TagBlockSize, 4),
        num("fUseInOutFormat", f.fUseInOutFormat, 1),
        num("InCode", f.InCode, 0),
        num("OutCode", f.OutCode, 1),
        text("InOutTitle", o.InOutTitle, QStringLiteral("入／出")),
        text("InString", f.InString, QStringLiteral("入")),
        text("OutString", f.OutString, QStringLiteral("出")),
        num("InOutMode", f.InOutMode, 1),
        num("fBinaryWrite", o.fBinaryWrite, 0),
        num("fTimeOut", o.fTimeOut, 0),
        num("fBarCodeReader", o.fBarCodeReader, 0),
        num("fAllEEPROMSet", o.fAllEEPROMSet, 0),
        text("QVXFName", o.QVXFName, QString()),
        num("EAS_ON_VALUE", o.EAS_ON_VALUE, 0x31, 8),
        num("EAS_OFF_VALUE", o.EAS_OFF_VALUE, 0x30, 8),
        num("PassData0", o.PassData[0], 0, 8),
        num("PassData1", o.PassData[1], 0, 8),
        num("PassData2", o.PassData[2], 0, 8),
        num("PassData3", o.PassData[3], 0, 8),
        num("TagWriteNum", o.TagWriteNum, 200),
        num("fUseInv16SlotsCmd", o.fUseInv16SlotsCmd, 0),
        num("fVER121", o.fVER121, 1),
        num("fC101", o.fC101, 0),
        num("fGateCmd", o.fGateCmd, 0),
        num("fCommComand", o.fCommComand, 0),
        num("fDebug1", o.fDebug1, 0),
        num("fTagTest1", o.fTagTest1, 0, 32, RO),
        num("fUSESetOption", o.fUSESetOption, 0),
        num("Prog15693FLAG", o.Prog15693FLAG, 0, 8),
        num("fInvTxOff", o.fInvTxOff, 0),
        num("fDispEXTSet1", o.fDispEXTSet1, 0),
        num("fSetBuzFreq", o.fSetBuzFreq, 0),
        num("fCustomCmd1", o.fCustomCmd1, 0),
        num("fK714", o.fK714, 0),
        num("fK714Cmd", o.fK714Cmd, 0, 32, RO),
        text("K390LogFile", o.K390LogFile, QString(), RO),
        text("K714LogFile", o.K714LogFile, QString(), RO),
        num("fMenuDisp", o.fMenuDisp, 0, 32, RO),
        num("fDufaultTab", o.fDufaultTab, 1),
        num("fCmdOutpStr", o.fCmdOutpStr, 0),
        num("OkColor", o.OkColor, static_cast<int>(0x8000000Fu)),
        num("NgColor", o.NgColor, 0xFF),
    };
}

// Out-of-range values fall back to the default: a stored TCPPort of 70000 reads as 3335, while
// 65535 is kept. The range check runs before keepBits, and 8- and 16-bit keys keep the full int
// range, so for them only the masking applies.
int readNumber(const IniFile &ini, const Binding &b)
{
    const int value = ini.ReadInteger(kSection, b.key, b.numberDefault);
    return value < b.low || value > b.high ? b.numberDefault : value;
}

} // namespace

void LoadOptionSettings(const IniFile &ini, OptionSettings &option, MainFormFields &fields)
{
    // A stored S6700Conf of 468 passes the range check and is masked to 468 & 0xFF = 212.
    for (const Binding &b : bindings(option, fields)) {
        if (b.number)
            *b.number = keepBits(readNumber(ini, b), b.bits);
        else
            *b.text = ini.ReadString(kSection, b.key, b.textDefault);
    }
    // This runs after the loop, so a stored UseUSB is read but never takes effect, and a later
    // save writes 2 unless the field is changed in between.
    option.UseUSB = 2; // the program always starts on TCP/IP
}

void SaveOptionSettings(IniFile &ini, const OptionSettings &option, const MainFormFields &fields)
{
    OptionSettings o = option; // the bindings point into writable copies
    MainFormFields f = fields;
    for (const Binding &b : bindings(o, f)) {
        // Nothing is written for read-only keys, so the file keeps whatever value it already holds
        // for them.
        if (b.readOnly)
            continue;
        if (b.number)
            ini.WriteInteger(kSection, b.key, *b.number);
        else
            ini.WriteString(kSection, b.key, *b.text);
    }
}

// "/opt/app/tool.exe" gives "/opt/app/tool.ini". A dot before the last slash belongs to a
// directory, so "/opt/v1.2/tool" gives "/opt/v1.2/tool.ini". A trailing dot gives "tool.ini". Only
// '/' counts as a separator.
QString MakeIniPath(const QString &programPath)
{
    const qsizetype slash = programPath.lastIndexOf(QChar('/'));
    const qsizetype dot = programPath.lastIndexOf(QChar('.'));
    if (dot > slash)
        return programPath.left(dot + 1) + QStringLiteral("ini");
    return programPath + QStringLiteral(".ini"); // a program name without an extension
}
