/*
 * Simulates a people-counting gate on a serial link of framed requests. Received bytes go through
 * the frame decoder, whose good frames reach dispatch; dispatch checks the code, reader ID and
 * length against the command table, then runs a handler that reads or changes the public state
 * fields and returns the ACK data. Every outgoing frame passes through sendFrame, where the
 * test-set misbehaviour flags can drop or delay answers. A push timer, or a direct pushRecords
 * call, raises the counts and sends the two count records unprompted.
 */
#include "GateDevice.h"

#include "Table.h"

namespace qv5sim {

namespace {

constexpr quint8 StatusAck = '0';
constexpr quint8 StatusNack = '1';
constexpr quint8 StatusGate = 'G';
constexpr quint8 CodeGate = 'G';
constexpr quint8 CodeReadSetting = 'O';
constexpr quint8 CodeWriteSetting = 'N';
constexpr quint8 SubOperatingMode = 0x00;
constexpr quint8 SubRestart = 0x9D;
constexpr quint8 RecordTwoGates = 0x80;
constexpr quint8 RecordThreePassages = 0x81;
constexpr quint8 MaxSpeed = 2;
constexpr quint8 MaxVolume = 15;

// Appends the low bytes of v, least significant first: v 0x01020304 with bytes 2 appends 0x04 then
// 0x03.
void putLe(QByteArray &b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char(v >> (8 * i)));
}

// Inverse of putLe: walks from the highest byte down, so bytes 04 03 at from give 0x0304.
quint32 getLe(QByteArrayView b, int from, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | quint8(b[from + i]);
    return v;
}

// ACK data always starts with the sub-code, so the host can match the answer to its request.
QByteArray reply(quint8 sub, QByteArrayView rest = {})
{
    QByteArray r(1, char(sub));
    r.append(rest.data(), rest.size());
    return r;
}

} // namespace

// A request's sub-code, its LEN (-1: checked by the handler) and its handler; the handler
// gives the ACK's data, or nothing for a NACK 0x41 (a value the gate refuses).
struct GateDevice::Command {
    quint8 code;
    int len;
    bool deviceLevel; // sent to reader ID 0x00; the others to the gate's own ID
    std::optional<QByteArray> (GateDevice::*run)(QByteArrayView d);
};

// Looks the sub-code up in a table built once, at the first call; a code missing from the table
// yields null, which dispatch answers with a bad-command NACK.
const GateDevice::Command *GateDevice::findCommand(quint8 sub)
{
    static const Command kCommands[] = {
        {0x00, 1, false, &GateDevice::getMode},
        {0x01, 3, false, &GateDevice::getEeprom},
        {0x02, 1, false, &GateDevice::getDispOut},
        {0x03, 1, false, &GateDevice::getSwitches},
        {0x04, 1, false, &GateDevice::getIo},
        {0x05, 1, false, &GateDevice::getPerson},
        {0x06, 1, false, &GateDevice::getCountModes},
        {0x07, 1, false, &GateDevice::getCounts},
        {0x08, 1, false, &GateDevice::getDispOut2},
        {0x0B, 1, false, &GateDevice::getCounts2},
        {0x0C, 1, false, &GateDevice::getVolume},
        {0x20, 2, false, &GateDevice::setMode},
        {0x21, -1, false, &GateDevice::setEeprom},
        {0x22, 3, false, &GateDevice::setDispOut},
        {0x23, 7, false, &GateDevice::setCountModes},
        {0x24, 13, false, &GateDevice::setCounts},
        {0x25, 1, false, &GateDevice::adjustTime},
        {0x26, 4, false, &GateDevice::setDispOut2},
        {0x28, -1, false, &GateDevice::setCounts2},
        {0x29, 2, false, &GateDevice::setVolume},
        {0x2A, 7, true, &GateDevice::melody},
        {0x90, 2, false, &GateDevice::romVersion},
        {0x91, 1, true, &GateDevice::ioBoardInit},
        {0x93, 1, false, &GateDevice::modelName},
        {0x9B, 10, true, &GateDevice::progMode},
        {0x9C, 2, true, &GateDevice::setSpeed},
        {0x9D, 1, true, &GateDevice::restart},
        {0x9E, 1, true, &GateDevice::getSpeed},
    };
    return findEntry(kCommands, sub);
}

// eeprom holds 64 zero bytes and counts2 holds 36 before any request arrives.
GateDevice::GateDevice(const GateOptions &options, QObject *parent)
    : Device(parent), eeprom(EepromWords * 2, '\0'), counts2(Count2Size, '\0'), m_options(options)
{
    for (int w = 0; w < EepromWords; ++w)
        eeprom[2 * w] = char(w); // word w holds w in its first byte: reads are easy to tell apart
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &GateDevice::onFrameTimeout);
    connect(&m_pushTimer, &QTimer::timeout, this, &GateDevice::pushRecords);
    // A zero or negative interval from the options leaves automatic pushes off.
    setPushInterval(options.pushIntervalMs);
}

// Restarting the timer with a new interval also restarts the wait for the next push.
void GateDevice::setPushInterval(int ms)
{
    if (ms > 0)
        m_pushTimer.start(ms);
    else
        m_pushTimer.stop();
}

// The timer restarts on every chunk while a frame is incomplete, so the timeout measures silence
// since the last bytes, not the age of the frame.
void GateDevice::receive(QByteArrayView bytes)
{
    m_decoder.feed(bytes, [this](const FrameDecoder::Event &ev) { onFrameEvent(ev); });
    if (m_decoder.holdsPartialFrame())
        m_frameTimer.start(m_options.frameTimeoutMs);
    else
        m_frameTimer.stop();
}

void GateDevice::linkReset()
{
    m_decoder.reset();
    m_frameTimer.stop();
}

// If abandoning the partial frame yields an event, it is answered like any decoded frame.
void GateDevice::onFrameTimeout()
{
    if (auto ev = m_decoder.abandonPartialFrame())
        onFrameEvent(*ev);
}

void GateDevice::onFrameEvent(const FrameDecoder::Event &ev)
{
    // While silent even damaged frames get no NACK; frames for other IDs are ignored whatever
    // their state.
    if (silent || (ev.frame.id != m_options.gateId && ev.frame.id != 0))
        return;
    switch (ev.kind) {
    case FrameDecoder::Kind::BadLength:
        sendNack(nack::DataCount);
        break;
    case FrameDecoder::Kind::BadSum:
        sendNack(nack::Sum);
        break;
    case FrameDecoder::Kind::Good:
        dispatch(ev.frame);
        break;
    }
}

void GateDevice::dispatch(const Frame &frame)
{
    // The operating-mode read and write are answered before the gate table, for either accepted
    // ID; listing 0x00 in refused sends them on to the table, where they end in a bad-command
    // NACK.
    if ((frame.code == CodeReadSetting || frame.code == CodeWriteSetting) && !frame.data.isEmpty()
        && quint8(frame.data[0]) == SubOperatingMode && !refused.contains(SubOperatingMode))
        return answerOperatingMode(frame);
    // Only code 'G' with at least one data byte is looked up; this also ensures every handler can
    // read d[0].
    const Command *c = frame.code == CodeGate && !frame.data.isEmpty() ? findCommand(quint8(frame.data[0])) : nullptr;
    if (!c || refused.contains(c->code))
        return sendNack(nack::BadCommand);
    // Device-level commands must come to ID 0x00 and all others to the gate's own ID; with the
    // default gate ID 0 both tests pass for ID 0.
    if (frame.id != (c->deviceLevel ? 0x00 : m_options.gateId))
        return sendNack(nack::WrongId);
    // A length of -1 skips this check, so those handlers must test the size before indexing.
    if (c->len >= 0 && frame.data.size() != c->len)
        return sendNack(nack::DataCount);
    const auto answer = (this->*c->run)(frame.data);
    // The handler has already run, so a silent restart still counts and leaves firmware mode.
    if (c->code == SubRestart && restartsSilently)
        return;
    if (answer)
        return sendFrame(StatusAck, *answer);
    sendNack(nack::DataCount);
}

// The reader's operating-mode read and write: the gate has one way of running, which it
// reports as command mode (mode, parameter and SysMode 00); a mode written changes nothing.
void GateDevice::answerOperatingMode(const Frame &frame)
{
    // A request sent to ID 0x00 is turned away here.
    if (frame.id != m_options.gateId)
        return sendNack(nack::WrongId);
    // The read must be exactly the sub-code byte; a write is accepted at any length.
    if (frame.code == CodeReadSetting && frame.data.size() != 1)
        return sendNack(nack::DataCount);
    if (frame.code == CodeReadSetting)
        return sendFrame(StatusAck, QByteArray(4, '\0'));
    sendFrame(StatusAck, QByteArray(1, char(SubOperatingMode)));
}

void GateDevice::sendFrame(quint8 status, QByteArrayView data)
{
    // Only ACKs and NACKs are dropped; pushed 'G' records always go out.
    if (status != StatusGate && answersToDrop > 0) {
        --answersToDrop;
        return;
    }
    const QByteArray frame = encodeFrame(m_options.gateId, status, data);
    // Records go through sendFrame with the 'G' status, so this branch never recurses; the answer
    // is copied into the timer lambda and sent AnswerLagMs later.
    if (pushBeforeAnswer && status != StatusGate) {
        sendRecords(); // now, and the answer a moment later: the host sees them apart
        QTimer::singleShot(AnswerLagMs, this, [this, frame] { Q_EMIT transmit(frame); });
        return;
    }
    Q_EMIT transmit(frame);
}

void GateDevice::sendNack(quint8 cls)
{
    sendFrame(StatusNack, QByteArray(1, char(cls)));
}

// Twelve bytes: the two 4-byte counts, then the two 2-byte alarm values, each little-endian.
QByteArray GateDevice::countRecord() const
{
    QByteArray r;
    putLe(r, counts[0], 4);
    putLe(r, counts[1], 4);
    putLe(r, alarms[0], 2);
    putLe(r, alarms[1], 2);
    return r;
}

void GateDevice::pushRecords()
{
    // Counts wrap around at 2^32.
    for (quint32 &c : counts)
        ++c;
    for (int passage = 0; passage < 3; ++passage) { // people in, 12 bytes a passage
        QByteArray in;
        // Passage p's people-in count is the 4 bytes at 12*p: passage 1 uses bytes 12 to 15 of the
        // 36.
        putLe(in, getLe(counts2, 12 * passage, 4) + 1, 4);
        counts2.replace(12 * passage, 4, in);
    }
    sendRecords();
}

void GateDevice::sendRecords()
{
    sendFrame(StatusGate, reply(RecordTwoGates, countRecord()));
    sendFrame(StatusGate, reply(RecordThreePassages, counts2));
}

std::optional<QByteArray> GateDevice::getMode(QByteArrayView)
{
    return reply(0x00, QByteArray(1, char(mode)));
}

std::optional<QByteArray> GateDevice::setMode(QByteArrayView d)
{
    // setMode's length of 2 in the table guarantees d[1] exists.
    mode = quint8(d[1]);
    return reply(0x20);
}

std::optional<QByteArray> GateDevice::getEeprom(QByteArrayView d)
{
    // Reads count words from word address; address 30 with count 2 returns bytes 60 to 63; 31 with
    // count 2 is refused.
    const int address = quint8(d[1]);
    const int count = quint8(d[2]);
    if (address + count > EepromWords)
        return std::nullopt;
    // The ACK echoes the address and count bytes ahead of the words.
    return reply(0x01, QByteArray(d.data() + 1, 2) + eeprom.mid(2 * address, 2 * count));
}

std::optional<QByteArray> GateDevice::setEeprom(QByteArrayView d)
{
    // The size is checked before d[1] and d[2] are read, as the table gives no fixed length.
    if (d.size() < 3)
        return std::nullopt;
    const int address = quint8(d[1]);
    const int count = quint8(d[2]);
    // Address 4 with count 2 needs exactly 7 bytes and replaces eeprom bytes 8 to 11.
    if (d.size() != 3 + 2 * count || address + count > EepromWords)
        return std::nullopt;
    eeprom.replace(2 * address, 2 * count, QByteArray(d.data() + 3, 2 * count));
    return reply(0x21);
}

std::optional<QByteArray> GateDevice::getDispOut(QByteArrayView)
{
    // Only the first two of the three display/output bytes; getDispOut2 returns all three.
    return reply(0x02, QByteArray(reinterpret_cast<const char *>(dispOut.data()), 2));
}

std::optional<QByteArray> GateDevice::setDispOut(QByteArrayView d)
{
    dispOut[0] = quint8(d[1]);
    dispOut[1] = quint8(d[2]);
    return reply(0x22);
}

std::optional<QByteArray> GateDevice::getSwitches(QByteArrayView)
{
    return reply(0x03, QByteArray(reinterpret_cast<const char *>(switches.data()), 2));
}

std::optional<QByteArray> GateDevice::getIo(QByteArrayView)
{
    return reply(0x04, QByteArray(1, char(ioSensors)));
}

std::optional<QByteArray> GateDevice::getPerson(QByteArrayView)
{
    return reply(0x05, QByteArray(1, char(personSensor)));
}

std::optional<QByteArray> GateDevice::getCountModes(QByteArrayView)
{
    QByteArray r;
    for (quint16 m : countModes)
        putLe(r, m, 2);
    return reply(0x06, r);
}

std::optional<QByteArray> GateDevice::getCounts(QByteArrayView)
{
    return reply(0x07, countRecord());
}

std::optional<QByteArray> GateDevice::setCountModes(QByteArrayView d)
{
    // Three 2-byte little-endian values from offsets 1, 3 and 5, filling the 7-byte request.
    for (int i = 0; i < 3; ++i)
        countModes[size_t(i)] = quint16(getLe(d, 1 + 2 * i, 2));
    return reply(0x23);
}

std::optional<QByteArray> GateDevice::setCounts(QByteArrayView d)
{
    // Offsets 1 and 5 hold the 4-byte counts, 9 and 11 the 2-byte alarms: 13 bytes with the
    // sub-code.
    counts = {getLe(d, 1, 4), getLe(d, 5, 4)};
    alarms = {quint16(getLe(d, 9, 2)), quint16(getLe(d, 11, 2))};
    return reply(0x24);
}

std::optional<QByteArray> GateDevice::adjustTime(QByteArrayView)
{
    // Clears both alarm values; the counts are kept.
    alarms = {0, 0};
    return reply(0x25);
}

std::optional<QByteArray> GateDevice::getDispOut2(QByteArrayView)
{
    return reply(0x08, QByteArray(reinterpret_cast<const char *>(dispOut.data()), 3));
}

std::optional<QByteArray> GateDevice::setDispOut2(QByteArrayView d)
{
    for (int i = 0; i < 3; ++i)
        dispOut[size_t(i)] = quint8(d[1 + i]);
    return reply(0x26);
}

std::optional<QByteArray> GateDevice::getCounts2(QByteArrayView)
{
    return reply(0x0B, counts2);
}

std::optional<QByteArray> GateDevice::setCounts2(QByteArrayView d)
{
    // Writes a prefix of counts2: 13 request bytes replace bytes 0 to 11 and leave the rest; the
    // replacement has the same length, so counts2 stays 36 bytes.
    if (d.size() - 1 > Count2Size)
        return std::nullopt;
    counts2.replace(0, d.size() - 1, QByteArray(d.data() + 1, d.size() - 1));
    return reply(0x28);
}

std::optional<QByteArray> GateDevice::getVolume(QByteArrayView)
{
    return reply(0x0C, QByteArray(1, char(volume)));
}

std::optional<QByteArray> GateDevice::setVolume(QByteArrayView d)
{
    // Volumes 0 to 15 are accepted; a larger value gets a NACK and keeps the old volume.
    if (quint8(d[1]) > MaxVolume)
        return std::nullopt;
    volume = quint8(d[1]);
    return reply(0x29);
}

std::optional<QByteArray> GateDevice::melody(QByteArrayView)
{
    return reply(0x2A);
}

std::optional<QByteArray> GateDevice::ioBoardInit(QByteArrayView)
{
    return reply(0x91);
}

std::optional<QByteArray> GateDevice::romVersion(QByteArrayView)
{
    // The ACK carries the option strings as Latin-1 bytes, without a length or terminator.
    return reply(0x90, m_options.romVersion.toLatin1());
}

std::optional<QByteArray> GateDevice::modelName(QByteArrayView)
{
    return reply(0x93, m_options.modelName.toLatin1());
}

std::optional<QByteArray> GateDevice::progMode(QByteArrayView d)
{
    // Every byte after the sub-code must equal AccessCode; the table's length of 10 allows exactly
    // nine.
    if (d.sliced(1) != QByteArrayView(AccessCode))
        return std::nullopt;
    firmwareMode = true;
    return reply(0x9B);
}

std::optional<QByteArray> GateDevice::setSpeed(QByteArrayView d)
{
    // Speeds 0 to 2 only.
    if (quint8(d[1]) > MaxSpeed)
        return std::nullopt;
    speed = quint8(d[1]);
    return reply(0x9C);
}

std::optional<QByteArray> GateDevice::restart(QByteArrayView)
{
    // Leaving firmware mode is the only state a restart resets; the other settings survive it.
    ++restarts;
    firmwareMode = false;
    return reply(0x9D);
}

std::optional<QByteArray> GateDevice::getSpeed(QByteArrayView)
{
    return reply(0x9E, QByteArray(1, char(speed)));
}

} // namespace qv5sim
