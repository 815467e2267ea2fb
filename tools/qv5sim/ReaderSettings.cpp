// The reader's settings: 'O' reads one, 'N' writes one; data[0] is the sub-code.
#include "ReaderDevice.h"

#include <algorithm>

#include "Eeprom.h"
#include "Table.h"

namespace qv5sim {

namespace {

// Marks a write whose length the handler checks itself; writeSetting then skips its fixed LEN
// test.
constexpr int Variable = -1;
// writeMode compares the whole sub-code with it (0x10 stores, 0x00 does not), while writeS6700
// tests it as a bit (0x19 stores, 0x09 does not).
constexpr quint8 StoreInEeprom = 0x10;
// The operating mode whose mode write carries the polling-write data; writePollWrite accepts no
// other mode byte.
constexpr quint8 PollWriteMode = 0x23;
constexpr int MaxRamCount = 4;
constexpr int AntennaCount = 8;

// Values of the 0x9E write; TxOffOn passes through off first, so setRf sees the carrier return and
// powers the tags up again.
enum TxControl : quint8 { TxOff = 0, TxOn = 1, TxOffOn = 2 };

// Each value keeps only its low byte, e.g. {0x123, 1} gives 23 01.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Low byte first: 0x01020304 appends 04 03 02 01.
void appendLe32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i)));
}

// The table's entry for sub, else the parameter entry when sub is a parameter number.
template <typename Entry, std::size_t N>
const Entry *findSetting(const Entry (&table)[N], const Entry &parameter, quint8 sub)
{
    // A listed sub-code wins over a parameter number; parameterByte below zero means sub is no
    // parameter, and the result is then null.
    if (const Entry *e = findEntry(table, sub))
        return e;
    return eeprom::parameterByte(sub) >= 0 ? &parameter : nullptr;
}

} // namespace

// length counts the whole request data, sub-code included, so 1 means the sub-code alone.
struct ReaderDevice::SettingRead {
    quint8 code; // sub-code
    int length; // LEN of the request
    std::optional<QByteArray> (ReaderDevice::*read)(QByteArrayView data);
};

struct ReaderDevice::SettingWrite {
    quint8 code; // sub-code
    int length; // LEN of the request, or Variable when the handler checks it
    bool (ReaderDevice::*write)(QByteArrayView data);
    // Runs only after the ACK has been sent, so 0x9D answers before the restart takes effect.
    void (ReaderDevice::*afterAck)() = nullptr;
};

const ReaderDevice::SettingRead *ReaderDevice::findRead(quint8 sub)
{
    static const SettingRead kReads[] = {
        {0x00, 1, &ReaderDevice::readMode},
        {0x09, 1, &ReaderDevice::readS6700},
        {0x50, 1, &ReaderDevice::readCurrentUid},
        {0x51, 1, &ReaderDevice::readAfi},
        {0x52, 1, &ReaderDevice::readPowerState},
        {0x53, 1, &ReaderDevice::readUidCount},
        {0x54, 2, &ReaderDevice::readUidEntry},
        {0x56, 1, &ReaderDevice::readExtPort},
        {0x60, 1, &ReaderDevice::readErrorRate},
        {0x70, 3, &ReaderDevice::readArea1},
        {0x72, 3, &ReaderDevice::readArea2},
        {0x80, 1, &ReaderDevice::readErrorStatus},
        {0x90, 2, &ReaderDevice::readRomVersion},
        {0x91, 10, &ReaderDevice::readRam},
        {0x93, 1, &ReaderDevice::readModelName},
        {0x9C, 1, &ReaderDevice::readAntenna},
        {0x9F, 1, &ReaderDevice::readPort},
    };
    // One entry serves every parameter number; readParameter maps the sub-code to its byte in area
    // 1.
    static const SettingRead kParameter = {0, 1, &ReaderDevice::readParameter};
    return findSetting(kReads, kParameter, sub);
}

const ReaderDevice::SettingWrite *ReaderDevice::findWrite(quint8 sub)
{
    // 0x00/0x10 and 0x09/0x19 share a handler, which tells them apart by data[0].
    static const SettingWrite kWrites[] = {
        {0x00, Variable, &ReaderDevice::writeMode},
        {0x10, Variable, &ReaderDevice::writeMode},
        {0x09, 2, &ReaderDevice::writeS6700},
        {0x19, 2, &ReaderDevice::writeS6700},
        {0x50, 9, &ReaderDevice::writeCurrentUid},
        {0x51, 2, &ReaderDevice::writeAfi},
        {0x52, 1, &ReaderDevice::powerDown},
        {0x55, 4, &ReaderDevice::writeLed},
        {0x56, 2, &ReaderDevice::writeExtPort},
        {0x57, 6, &ReaderDevice::writeLedBuzzer},
        {0x60, 1, &ReaderDevice::clearErrorRate},
        {0x70, Variable, &ReaderDevice::writeArea1},
        {0x71, 1, &ReaderDevice::initEeprom},
        {0x72, Variable, &ReaderDevice::writeArea2},
        {0x92, 10, &ReaderDevice::writeRam},
        {0x9C, 2, &ReaderDevice::writeAntenna},
        {0x9D, 1, &ReaderDevice::acceptRestart, &ReaderDevice::restart},
        {0x9E, 2, &ReaderDevice::writeTx},
        {0x9F, 3, &ReaderDevice::writePort},
    };
    // LEN 2: the parameter number and its new value.
    static const SettingWrite kParameter = {0, 2, &ReaderDevice::writeParameter};
    return findSetting(kWrites, kParameter, sub);
}

bool ReaderDevice::knowsSetting(quint8 sub) const
{
    // Other sub-codes are always known; parameter numbers only up to lastParameter, so those above
    // it get NACK BadCommand, not DataCount.
    return eeprom::parameterByte(sub) < 0 || sub <= m_options.lastParameter;
}

void ReaderDevice::readSetting(const Frame &frame)
{
    if (frame.data.isEmpty())
        return sendNack(nack::DataCount);
    const SettingRead *entry = findRead(quint8(frame.data[0]));
    // An unknown sub-code is checked before the length, so it never yields DataCount.
    if (!entry || !knowsSetting(quint8(frame.data[0])))
        return sendNack(nack::BadCommand);
    if (frame.data.size() != entry->length)
        return sendNack(nack::DataCount);
    // A handler returning no value (an index or address out of range) is also a DataCount NACK.
    const auto value = (this->*entry->read)(frame.data);
    if (!value)
        return sendNack(nack::DataCount);
    // The answer echoes the sub-code before the value; m_modeReadLead replaces that echo only for
    // the 0x00 and 0x09 reads.
    QByteArray lead = frame.data.left(1);
    if (m_modeReadLead && (entry->read == &ReaderDevice::readMode || entry->read == &ReaderDevice::readS6700))
        lead[0] = char(*m_modeReadLead);
    sendAck(lead + *value);
}

void ReaderDevice::writeSetting(const Frame &frame)
{
    if (frame.data.isEmpty())
        return sendNack(nack::DataCount);
    const SettingWrite *entry = findWrite(quint8(frame.data[0]));
    if (!entry || !knowsSetting(quint8(frame.data[0])))
        return sendNack(nack::BadCommand);
    // A handler's rejection is reported as DataCount as well.
    if ((entry->length != Variable && frame.data.size() != entry->length)
        || !(this->*entry->write)(frame.data))
        return sendNack(nack::DataCount);
    sendAck(frame.data.left(1));
    if (entry->afterAck)
        (this->*entry->afterAck)();
}

// Reads ---------------------------------------------------------------------

std::optional<QByteArray> ReaderDevice::readMode(QByteArrayView)
{
    // Mode, parameter, SysMode, a constant 0x01, then the polling time bytes exactly as last
    // written.
    return bytes({m_mode, m_modeParam, m_sysMode, 0x01}) + m_pollTime;
}

std::optional<QByteArray> ReaderDevice::readS6700(QByteArrayView)
{
    return bytes({m_s6700});
}

std::optional<QByteArray> ReaderDevice::readCurrentUid(QByteArrayView)
{
    QByteArray out;
    appendUid(out, m_currentUid);
    return out;
}

std::optional<QByteArray> ReaderDevice::readAfi(QByteArrayView)
{
    // The AFI lives only in area 1, so writeAfi, readAfi and an area 1 word write all see the same
    // byte.
    return m_area1.mid(eeprom::Afi, 1);
}

std::optional<QByteArray> ReaderDevice::readPowerState(QByteArrayView)
{
    return bytes({m_powerDown ? 1 : 0});
}

std::optional<QByteArray> ReaderDevice::readUidCount(QByteArrayView)
{
    return bytes({int(m_uidStore.size())});
}

std::optional<QByteArray> ReaderDevice::readUidEntry(QByteArrayView d)
{
    // The index is 1-based: 1 returns the first stored hit; 0 or one past the count gives
    // DataCount. Answer: index, DSFID, UID.
    const int index = quint8(d[1]);
    if (index < 1 || index > m_uidStore.size())
        return std::nullopt;
    const InventoryHit &hit = m_uidStore[index - 1];
    QByteArray out = bytes({index, hit.dsfid});
    appendUid(out, hit.uid);
    return out;
}

std::optional<QByteArray> ReaderDevice::readExtPort(QByteArrayView)
{
    return bytes({m_extPort});
}

std::optional<QByteArray> ReaderDevice::readErrorRate(QByteArrayView)
{
    QByteArray out;
    // Success count, then failure count, each four bytes low first.
    appendLe32(out, m_successes);
    appendLe32(out, m_failures);
    return out;
}

std::optional<QByteArray> ReaderDevice::readWords(const QByteArray &area, QByteArrayView d)
{
    // Addresses count two-byte words from 1: address 2, count 3 needs 8 bytes in the area and
    // returns bytes 2..7 after echoing address and count.
    const int address = quint8(d[1]), count = quint8(d[2]);
    if (address < 1 || count < 1 || (address + count - 1) * 2 > area.size())
        return std::nullopt;
    return d.sliced(1, 2).toByteArray() + area.mid((address - 1) * 2, count * 2);
}

std::optional<QByteArray> ReaderDevice::readArea1(QByteArrayView d)
{
    return readWords(m_area1, d);
}

std::optional<QByteArray> ReaderDevice::readArea2(QByteArrayView d)
{
    return readWords(m_area2, d);
}

std::optional<QByteArray> ReaderDevice::readErrorStatus(QByteArrayView)
{
    // Reading clears the status, so a second read answers 0 until something sets it again.
    return bytes({std::exchange(m_errorStatus, quint8(0))});
}

std::optional<QByteArray> ReaderDevice::readRomVersion(QByteArrayView)
{
    // Cut so that it fits one frame together with the echoed sub-code.
    return m_options.romVersion.toLatin1().left(MaxFrameData - 1);
}

std::optional<QByteArray> ReaderDevice::readRam(QByteArrayView d)
{
    // The address is big-endian: 01 00 with count 2 reads m_ram[256] and m_ram[257], echoed behind
    // address high, low and count.
    const int address = quint8(d[1]) << 8 | quint8(d[2]), count = quint8(d[3]);
    if (count < 1 || count > MaxRamCount || address + count > m_ram.size())
        return std::nullopt;
    return d.sliced(1, 3).toByteArray() + m_ram.mid(address, count);
}

std::optional<QByteArray> ReaderDevice::readModelName(QByteArrayView)
{
    return m_options.modelName.toLatin1().left(MaxFrameData - 1);
}

std::optional<QByteArray> ReaderDevice::readAntenna(QByteArrayView)
{
    return bytes({m_antenna});
}

std::optional<QByteArray> ReaderDevice::readPort(QByteArrayView)
{
    return bytes({m_port});
}

std::optional<QByteArray> ReaderDevice::readParameter(QByteArrayView d)
{
    return m_area1.mid(eeprom::parameterByte(quint8(d[0])), 1);
}

// Writes --------------------------------------------------------------------

// 00|10, mode, parameter, SysMode, 01, polling time high, low
bool ReaderDevice::writeMode(QByteArrayView d)
{
    constexpr int ModeSetLength = 7;
    // A mode write of any other length is tried as a polling write.
    if (d.size() != ModeSetLength)
        return writePollWrite(d);
    const auto mode = quint8(d[1]);
    // An unknown mode is rejected before any setting changes.
    if (!isKnownMode(mode))
        return false;
    m_modeParam = quint8(d[2]);
    m_sysMode = quint8(d[3]);
    m_pollTime = d.sliced(5, 2).toByteArray();
    // m_pollTime keeps the raw bytes; the decoded value reads high first, so 01 F4 gives 500.
    // writePollWrite does not update it.
    m_pollTimeWritten = quint16(quint8(d[5]) << 8 | quint8(d[6]));
    // Only sub-code 0x10 copies SysMode and mode into area 1; 0x00 changes the running settings
    // alone.
    if (quint8(d[0]) == StoreInEeprom) {
        m_area1[eeprom::SysMode] = char(m_sysMode);
        m_area1[eeprom::OperatingMode] = char(mode);
    }
    // setMode comes last so that it sees the new parameter, SysMode and polling time.
    setMode(mode);
    return true;
}

// As the mode set, then block, count n, n data bytes, flags [, UID]
bool ReaderDevice::writePollWrite(QByteArrayView d)
{
    constexpr int CountAt = 8;
    if (d.size() <= CountAt || quint8(d[1]) != PollWriteMode)
        return false;
    // d[8] is the data count n, the data follow, and the flags sit at 9 + n: with n = 4 they are
    // d[13] and the request is 14 bytes, or 22 with a UID.
    const int flagsAt = CountAt + 1 + quint8(d[CountAt]);
    if (d.size() <= flagsAt)
        return false;
    // Flag bits 0-1 equal to 1 mean an 8-byte UID follows the flags.
    const bool withUid = (quint8(d[flagsAt]) & 0x03) == 1;
    if (d.size() != flagsAt + 1 + (withUid ? iso::UidSize : 0))
        return false;
    m_modeParam = quint8(d[2]);
    m_sysMode = quint8(d[3]);
    m_pollTime = d.sliced(5, 2).toByteArray();
    // Kept from the block byte on: block, count, data, flags [, UID].
    m_pollWrite = d.sliced(CountAt - 1).toByteArray();
    // Unlike writeMode, only SysMode is stored; the mode byte in area 1 is left as it was.
    if (quint8(d[0]) == StoreInEeprom)
        m_area1[eeprom::SysMode] = char(m_sysMode);
    setMode(PollWriteMode);
    return true;
}

bool ReaderDevice::writeS6700(QByteArrayView d)
{
    m_s6700 = quint8(d[1]);
    if (quint8(d[0]) & StoreInEeprom)
        m_area1[eeprom::S6700Mode] = char(m_s6700);
    return true;
}

bool ReaderDevice::writeCurrentUid(QByteArrayView d)
{
    m_currentUid = readUid(d.sliced(1));
    return true;
}

bool ReaderDevice::writeAfi(QByteArrayView d)
{
    m_area1[eeprom::Afi] = d[1];
    return true;
}

bool ReaderDevice::powerDown(QByteArrayView)
{
    // The transmitter setting is kept, so clearing power-down alone (a 0x9E write) restores the
    // carrier.
    setRf(m_txOn, true);
    return true;
}

// LED (0 green, 1 red), mode (0 timed, 1 blinking, 2 on/off), time
bool ReaderDevice::writeLed(QByteArrayView d)
{
    // Rejects an LED above 1 or a mode above 2; LED, mode and time are kept together.
    if (quint8(d[1]) > 1 || quint8(d[2]) > 2)
        return false;
    m_led = d.sliced(1).toByteArray();
    return true;
}

bool ReaderDevice::writeExtPort(QByteArrayView d)
{
    m_extPort = quint8(d[1]);
    return true;
}

// port, LED mode, LED time, buzzer sound (0 = none), buzzer time
bool ReaderDevice::writeLedBuzzer(QByteArrayView d)
{
    // d[4] is the buzzer sound; any non-zero sound counts as one beep.
    if (quint8(d[4]) != 0)
        beep();
    return true;
}

bool ReaderDevice::clearErrorRate(QByteArrayView)
{
    m_successes = m_failures = 0;
    return true;
}

bool ReaderDevice::writeWords(QByteArray &area, QByteArrayView d)
{
    // d[2] words need exactly 2 * d[2] data bytes; readWords is reused only for its range check,
    // e.g. address 3, count 1 is 5 bytes and replaces area bytes 4 and 5.
    if (d.size() < 3 || d.size() != 3 + 2 * quint8(d[2]) || !readWords(area, d))
        return false;
    area.replace((quint8(d[1]) - 1) * 2, d.size() - 3, d.sliced(3).toByteArray());
    return true;
}

bool ReaderDevice::writeArea1(QByteArrayView d)
{
    return writeWords(m_area1, d);
}

bool ReaderDevice::writeArea2(QByteArrayView d)
{
    return writeWords(m_area2, d);
}

bool ReaderDevice::initEeprom(QByteArrayView)
{
    // Both areas return to their factory images; the running settings follow them only at restart.
    m_area1 = eeprom::factoryArea1();
    m_area2 = eeprom::factoryArea2();
    return true;
}

// 92, address high, low, count (0..4), count bytes, zeros to LEN 10
bool ReaderDevice::writeRam(QByteArrayView d)
{
    const int address = quint8(d[1]) << 8 | quint8(d[2]), count = quint8(d[3]);
    // The bytes after the data up to LEN 10 must be zero; qMin keeps the slice inside the request
    // when count is too large, so the count test below can reject it.
    const QByteArrayView padding = d.sliced(4 + qMin(count, MaxRamCount));
    if (count > MaxRamCount || address + count > m_ram.size()
        || std::any_of(padding.begin(), padding.end(), [](char c) { return c != 0; }))
        return false;
    // A count of 0 is accepted and changes nothing.
    m_ram.replace(address, count, d.sliced(4, count).toByteArray());
    return true;
}

bool ReaderDevice::writeAntenna(QByteArrayView d)
{
    if (quint8(d[1]) >= AntennaCount)
        return false;
    m_antenna = quint8(d[1]);
    return true;
}

bool ReaderDevice::acceptRestart(QByteArrayView)
{
    // Only accepts; the restart itself runs as afterAck, behind the ACK.
    return true;
}

bool ReaderDevice::writeTx(QByteArrayView d)
{
    switch (quint8(d[1])) {
    case TxOff:
        // Power-down stays as it was; only the transmitter goes off.
        setRf(false, m_powerDown);
        return true;
    case TxOffOn:
        setRf(false, false);
        [[fallthrough]];
    case TxOn:
        setRf(true, false);
        return true;
    default:
        return false;
    }
}

// 9F, mask of the bits to set, their values
bool ReaderDevice::writePort(QByteArrayView d)
{
    const auto mask = quint8(d[1]);
    // Only masked bits change: port 0x0F, mask 0x81, values 0x80 gives 0x8E.
    m_port = quint8((m_port & ~mask) | (quint8(d[2]) & mask));
    return true;
}

bool ReaderDevice::writeParameter(QByteArrayView d)
{
    // Reached only for sub-codes that parameterByte maps to a byte, as findWrite picks this entry
    // for no other.
    m_area1[eeprom::parameterByte(quint8(d[0]))] = d[1];
    return true;
}

// Tags lose power whenever the carrier goes off, and start ready when it returns.
void ReaderDevice::setRf(bool txOn, bool powerDown)
{
    const bool wasOn = rfOn();
    m_txOn = txOn;
    m_powerDown = powerDown;
    // Tags are powered up only on an off-to-on change, so a repeated TxOn leaves their state
    // alone.
    if (!wasOn && rfOn())
        m_field.powerUp();
}

} // namespace qv5sim
