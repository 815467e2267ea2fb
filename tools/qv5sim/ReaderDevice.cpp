/*
 * Simulates an RFID reader that answers framed requests addressed to its ID. The constructor
 * builds the two EEPROM areas from factory contents and the options, then calls restart, which
 * loads the working settings from area 1 and selects the stored operating mode. dispatch routes
 * each good frame by command code to its handler; handlers answer through sendAck, sendNack or
 * sendResult, and all of these meet in sendAnswer, where test-set drops, split repeats, pushes and
 * delays shape what is transmitted. countOutcome tallies successes and failures for each tag
 * operation.
 */
#include "ReaderDevice.h"

#include "Eeprom.h"
#include "Table.h"

namespace qv5sim {

namespace {

constexpr quint8 StatusAck = '0';
constexpr quint8 StatusNack = '1';
constexpr quint8 StatusTagList = 'D';
constexpr quint8 StatusUidPush = 'I';

// Answer modes of the quit request.
enum QuitAnswer : quint8 { QuitSilent = 0, QuitAlwaysAck = 1 };

constexpr int RamSize = 0x10000;

} // namespace

ReaderDevice::ReaderDevice(const ReaderOptions &options, QObject *parent)
    : Device(parent)
    , m_options(options)
    , m_frameTimeoutMs(options.frameTimeoutMs)
    , m_area1(eeprom::factoryArea1())
    , m_area2(eeprom::factoryArea2())
{
    // Written into EEPROM area 1 before restart, which is the step that loads the ID; an unknown
    // start mode leaves the factory mode.
    m_area1[eeprom::ReaderId] = char(options.readerId);
    if (options.startMode && isKnownMode(*options.startMode))
        m_area1[eeprom::OperatingMode] = char(*options.startMode);
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &ReaderDevice::onFrameTimeout);
    connect(&m_autoTimer, &QTimer::timeout, this, &ReaderDevice::runCycle);
    connect(&m_loopTimer, &QTimer::timeout, this, &ReaderDevice::loopCycle);
    m_pollDeadline.setSingleShot(true);
    connect(&m_pollDeadline, &QTimer::timeout, this, &ReaderDevice::pollingTimeOver);
    for (const TagConfig &tag : std::as_const(m_options.tags))
        m_field.add(tag);
    restart();
}

void ReaderDevice::restart()
{
    m_id = quint8(m_area1[eeprom::ReaderId]);
    m_sysMode = quint8(m_area1[eeprom::SysMode]);
    // The top two bits of SysMode pick the rate: 0x40 gives index 1, 9600; 0xC0 gives 38400.
    static constexpr int speeds[] = {19200, 9600, 38400, 38400};
    m_lineSpeed = speeds[m_sysMode >> 6];
    m_s6700 = quint8(m_area1[eeprom::S6700Mode]);
    m_antenna = (quint8(m_area1[eeprom::MemorySwitch6]) >> 1) & 0x07;
    m_port = quint8(m_area1[eeprom::PortDefault]);
    m_extPort = 0;
    m_led = QByteArray(3, '\0');
    m_modeParam = 0;
    // Big-endian poll time 5, which setMode multiplies by pollUnitMs.
    m_pollTime = QByteArray::fromHex("0005");
    m_pollWrite.clear();
    m_ram = QByteArray(RamSize, '\0');
    m_currentUid = 0;
    m_uidStore.clear();
    m_successes = m_failures = 0;
    m_errorStatus = 0;
    m_decoder.reset();
    m_frameTimer.stop();
    m_txOn = true;
    m_powerDown = false;
    m_field.powerUp();
    const auto stored = quint8(m_area1[eeprom::OperatingMode]);
    // An unknown stored mode falls back to 0, which stops the automatic timer.
    setMode(isKnownMode(stored) ? stored : 0);
}

void ReaderDevice::setPollUnitMs(int ms)
{
    m_options.pollUnitMs = ms;
    // Reapplying the mode restarts the cycle timer at the new unit, and also clears the set of
    // tags already reported.
    setMode(m_mode);
}

void ReaderDevice::receive(QByteArrayView bytes)
{
    m_decoder.feed(bytes, [this](const FrameDecoder::Event &ev) { onFrameEvent(ev); });
    if (m_decoder.holdsPartialFrame())
        m_frameTimer.start(m_frameTimeoutMs);
    else
        m_frameTimer.stop();
}

void ReaderDevice::linkReset()
{
    m_decoder.reset();
    m_frameTimer.stop();
}

void ReaderDevice::onFrameTimeout()
{
    if (auto ev = m_decoder.abandonPartialFrame())
        onFrameEvent(*ev);
}

void ReaderDevice::onFrameEvent(const FrameDecoder::Event &ev)
{
    // Unlike the gate, ID 0x00 is not accepted unless it is this reader's ID.
    if (ev.frame.id != m_id)
        return; // another reader's frame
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

void ReaderDevice::dispatch(const Frame &frame)
{
    struct Command {
        quint8 code;
        void (ReaderDevice::*run)(const Frame &);
    };
    static const Command kCommands[] = {
        {'O', &ReaderDevice::readSetting},
        {'N', &ReaderDevice::writeSetting},
        {'x', &ReaderDevice::tagCommand},
        {'u', &ReaderDevice::tagItCommand},
        {'R', &ReaderDevice::simpleRead},
        {'J', &ReaderDevice::dataWrite},
        {'Q', &ReaderDevice::quit},
        {'B', &ReaderDevice::buzzer},
    };
    // Codes not in the table get the bad-command NACK.
    if (const Command *c = findEntry(kCommands, frame.code))
        return (this->*c->run)(frame);
    sendNack(nack::BadCommand);
}

void ReaderDevice::sendFrame(quint8 status, QByteArrayView data)
{
    Q_EMIT transmit(encodeFrame(m_id, status, data));
}

void ReaderDevice::sendAck(QByteArrayView data)
{
    sendAnswer(StatusAck, data);
}

void ReaderDevice::sendNack(quint8 cls, quint8 isoError)
{
    // The last NACK class is kept in m_errorStatus; only the ISO class carries the tag's error
    // byte.
    m_errorStatus = cls;
    QByteArray data(1, char(cls));
    if (cls == nack::Iso)
        data.append(char(isoError));
    sendAnswer(StatusNack, data);
}

// An ACK or NACK; with a push set, the push goes now and the answer a moment later; with
// an answer delay set, the answer that much later still.
void ReaderDevice::sendAnswer(quint8 status, QByteArrayView data)
{
    // A dropped answer also skips any pushes or split set for it.
    if (m_answersToDrop > 0) {
        --m_answersToDrop;
        return;
    }
    // The split is one-shot, exchanged for nullopt: a 10-byte frame with 20 ms sends 15 bytes (the
    // frame plus its first 5) now and the last 5 after 20 ms; 0 ms sends the frame twice.
    if (const std::optional<int> splitMs = std::exchange(m_repeatSplitMs, std::nullopt)) {
        const QByteArray frame = encodeFrame(m_id, status, data);
        const qsizetype cut = *splitMs > 0 ? frame.size() / 2 : frame.size();
        Q_EMIT transmit(frame + frame.left(cut));
        if (cut < frame.size())
            QTimer::singleShot(*splitMs, this, [this, rest = frame.mid(cut)] { Q_EMIT transmit(rest); });
        return;
    }
    const bool push = !m_pushBeforeAnswer.isEmpty();
    if (push)
        sendFrame(StatusTagList, m_pushBeforeAnswer);
    // The push's 'D' frame goes at once; the answer follows AnswerLagMs later, plus any answer
    // delay.
    const int lagMs = m_answerDelayMs + (push ? AnswerLagMs : 0);
    QByteArray frame = encodeFrame(m_id, status, data);
    // The 'I' push rides in the same transmission, directly after the answer.
    if (!m_pushAfterAnswer.isEmpty())
        frame += encodeFrame(m_id, StatusUidPush, m_pushAfterAnswer);
    if (lagMs == 0) {
        Q_EMIT transmit(frame);
        return;
    }
    QTimer::singleShot(lagMs, this, [this, frame] { Q_EMIT transmit(frame); });
}

// The answer to a tag request: the echoed code and the tag's data, or a NACK.
void ReaderDevice::sendResult(quint8 echo, const TagResult &result)
{
    // Counted before the size check, so a result too large for a frame still counts as a success.
    countOutcome(result.ok());
    if (!result.ok())
        return sendNack(result.nackClass, result.isoError);
    // The echoed code takes one byte of the frame's data limit.
    if (result.data.size() + 1 > MaxFrameData)
        return sendNack(nack::DataCount);
    QByteArray data(1, char(echo));
    data.append(result.data);
    sendTagAck(data);
}

// The ACK to a tag command (data[0] its code), cut as cutReplies asks.
void ReaderDevice::sendTagAck(QByteArray data)
{
    if (const auto cut = m_cuts.constFind(quint8(data.at(0))); cut != m_cuts.cend())
        data.truncate(*cut);
    sendAck(data);
}

void ReaderDevice::cutReplies(quint8 code, int dataBytes)
{
    // A negative count removes the cut, so that command's replies go out whole.
    if (dataBytes < 0)
        m_cuts.remove(code);
    else
        m_cuts.insert(code, dataBytes);
}

void ReaderDevice::countOutcome(bool ok)
{
    ++(ok ? m_successes : m_failures);
}

void ReaderDevice::quit(const Frame &frame)
{
    if (frame.data.size() != 1)
        return sendNack(nack::DataCount);
    // Checked before setMode(0) stops the automatic cycle and any loop.
    const bool wasRunning = isWorkingAlone() || isLooping();
    setMode(0);
    const auto answer = quint8(frame.data[0]);
    if (answer == QuitSilent)
        return;
    // Answer byte 0 gets nothing, 1 always gets an ACK; any other value gets an ACK only if
    // something was running.
    if (answer == QuitAlwaysAck || wasRunning)
        return sendAck();
    sendNack(nack::BadCommand); // nothing was running to quit
}

void ReaderDevice::buzzer(const Frame &frame)
{
    // Only the length is checked; the two bytes do not change the beep.
    if (frame.data.size() != 2)
        return sendNack(nack::DataCount);
    beep();
    sendAck();
}

} // namespace qv5sim
