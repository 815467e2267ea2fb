#pragma once
#include "Device.h"
#include "Frame.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>

namespace qv5sim {

struct GateOptions {
    quint8 gateId = 0;                    // its own ID; the device-level functions go to 0x00
    QString romVersion = QStringLiteral("210");
    QString modelName = QStringLiteral("QV5-GATE-SIM");
    int frameTimeoutMs = 200;             // silence that ends a partial request
    int pushIntervalMs = 0;               // count records pushed at this interval (0 = never)
};

// The people-counting gate device: answers the "G" requests from its mode byte, EEPROM
// words, display/output bytes, sensors, count modes and count values, and can push
// count records (status "G", sub-codes 0x80 and 0x81) on its own.
class GateDevice : public Device {
    Q_OBJECT
public:
    static constexpr int EepromWords = 32;
    static constexpr int Count2Size = 36;
    static constexpr char AccessCode[] = "583920417";
    static constexpr int AnswerLagMs = 5; // answer after the records pushed before it

    explicit GateDevice(const GateOptions &options = {}, QObject *parent = nullptr);

    void receive(QByteArrayView bytes) override;
    void linkReset() override;

    // State the tests set and read.
    quint8 mode = 0x11;
    QByteArray eeprom;                    // EepromWords * 2 bytes, two per word as carried
    std::array<quint8, 3> dispOut{};      // byte 3: general-purpose I/O (K714)
    std::array<quint8, 2> switches{0x00, 0x5A}; // release switch, DIP switch
    quint8 ioSensors = 0x05;
    quint8 personSensor = 0x01;
    std::array<quint16, 3> countModes{0x0001, 0x0000, 0x0000};
    std::array<quint32, 2> counts{};      // people, gates 1 and 2
    std::array<quint16, 2> alarms{};      // alarms (or timings), gates 1 and 2
    QByteArray counts2;                   // the three-passage record, Count2Size bytes
    quint8 volume = 8;
    quint8 speed = 0;
    bool firmwareMode = false;
    int restarts = 0;
    // Misbehaviour: every request is ignored while set; the sub-codes in refused get NACK 0x44.
    bool silent = false;
    QList<quint8> refused;
    // Misbehaviour: the restart is carried out without an answer, as a gate that reboots at once.
    bool restartsSilently = false;
    // Misbehaviour: every answer (ACK or NACK) comes after the current count records, as
    // when a person walks through between a request and its answer.
    bool pushBeforeAnswer = false;
    // Misbehaviour: this many of the next answers (ACK or NACK) are not sent, as if lost.
    int answersToDrop = 0;

    void setPushInterval(int ms);
    // Pushes one record of each kind now, after counting one person in at each gate.
    void pushRecords();

private:
    struct Command;
    static const Command *findCommand(quint8 sub);
    void onFrameEvent(const FrameDecoder::Event &ev);
    void onFrameTimeout();
    void dispatch(const Frame &frame);
    void answerOperatingMode(const Frame &frame);
    void sendFrame(quint8 status, QByteArrayView data);
    void sendNack(quint8 cls);
    QByteArray countRecord() const;
    void sendRecords();

    std::optional<QByteArray> getMode(QByteArrayView d);
    std::optional<QByteArray> setMode(QByteArrayView d);
    std::optional<QByteArray> getEeprom(QByteArrayView d);
    std::optional<QByteArray> setEeprom(QByteArrayView d);
    std::optional<QByteArray> getDispOut(QByteArrayView d);
    std::optional<QByteArray> setDispOut(QByteArrayView d);
    std::optional<QByteArray> getSwitches(QByteArrayView d);
    std::optional<QByteArray> getIo(QByteArrayView d);
    std::optional<QByteArray> getPerson(QByteArrayView d);
    std::optional<QByteArray> getCountModes(QByteArrayView d);
    std::optional<QByteArray> getCounts(QByteArrayView d);
    std::optional<QByteArray> setCountModes(QByteArrayView d);
    std::optional<QByteArray> setCounts(QByteArrayView d);
    std::optional<QByteArray> adjustTime(QByteArrayView d);
    std::optional<QByteArray> getDispOut2(QByteArrayView d);
    std::optional<QByteArray> setDispOut2(QByteArrayView d);
    std::optional<QByteArray> getCounts2(QByteArrayView d);
    std::optional<QByteArray> setCounts2(QByteArrayView d);
    std::optional<QByteArray> getVolume(QByteArrayView d);
    std::optional<QByteArray> setVolume(QByteArrayView d);
    std::optional<QByteArray> melody(QByteArrayView d);
    std::optional<QByteArray> ioBoardInit(QByteArrayView d);
    std::optional<QByteArray> romVersion(QByteArrayView d);
    std::optional<QByteArray> modelName(QByteArrayView d);
    std::optional<QByteArray> progMode(QByteArrayView d);
    std::optional<QByteArray> setSpeed(QByteArrayView d);
    std::optional<QByteArray> restart(QByteArrayView d);
    std::optional<QByteArray> getSpeed(QByteArrayView d);

    GateOptions m_options;
    FrameDecoder m_decoder;
    QTimer m_frameTimer;
    QTimer m_pushTimer;
};

} // namespace qv5sim
