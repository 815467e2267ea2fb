#pragma once
#include "Device.h"
#include "Frame.h"
#include "TagField.h"
#include "TagText.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <optional>

namespace qv5sim {

struct ReaderOptions {
    quint8 readerId = 0;                  // stored as the R/W ID of the EEPROM image
    std::optional<quint8> startMode;      // operating mode stored in the EEPROM image
    QString romVersion = QStringLiteral("125");
    QString modelName = QStringLiteral("QV5-SIM");
    int pollUnitMs = 200;                 // one unit of the polling time
    int frameTimeoutMs = 200;             // silence that ends a partial request
    quint8 lastParameter = 177;           // parameter numbers above it are unknown (older firmware)
    QList<TagConfig> tags = defaultTags(); // the field at start
};

// Bits of the SysMode byte that the reader acts on.
namespace sysmode {
inline constexpr quint8 AntiCollision = 0x04; // read every tag, not only the first
inline constexpr quint8 Continuous = 0x08;    // report a tag on every cycle
inline constexpr quint8 Buzzer = 0x10;
inline constexpr quint8 WithUid = 0x20;       // 'd' (UID + data) instead of 'D' (data)
} // namespace sysmode

// One tag found by an inventory.
struct InventoryHit {
    quint64 uid;
    quint8 dsfid;
};

// One reader/writer with ISO/IEC 15693 tags in its field: takes request bytes,
// answers with frames on transmit(), and in the automatic modes sends tag
// frames on its own. No I/O of its own; a transport connects it.
class ReaderDevice : public Device {
    Q_OBJECT
public:
    explicit ReaderDevice(const ReaderOptions &options = {}, QObject *parent = nullptr);

    void receive(QByteArrayView bytes) override;
    void linkReset() override;

    // The tags in the field; add and remove them at any time.
    TagField &field() { return m_field; }

    // Power-on reset: the running settings are taken from the EEPROM image.
    void restart();

    // The operating mode codes the reader accepts.
    static bool isKnownMode(quint8 mode);

    void setPollUnitMs(int ms);
    // Misbehaving on purpose: the ACKs to tag command code carry only their first dataBytes
    // data bytes (the echoed code counts); a negative count answers in full again.
    void cutReplies(quint8 code, int dataBytes);
    void setFrameTimeoutMs(int ms) { m_frameTimeoutMs = ms; }

    quint8 readerId() const { return m_id; }
    quint8 operatingMode() const { return m_mode; }
    bool isWorkingAlone() const { return m_autoTimer.isActive(); } // an automatic mode runs
    bool isLooping() const; // a read loop ('x' F1, F2, F4) runs
    quint8 sysMode() const { return m_sysMode; }
    // The polling time of the last mode write, kept across restarts; none before the first.
    std::optional<quint16> lastPollTimeWritten() const { return m_pollTimeWritten; }
    // Taken from SysMode bits 7-6 at restart: 00 19200, 01 9600, otherwise 38400.
    int lineSpeed() const override { return m_lineSpeed; }
    quint8 s6700Mode() const { return m_s6700; }
    quint64 currentUid() const { return m_currentUid; }
    bool rfOn() const { return m_txOn && !m_powerDown; }
    QByteArray eepromArea1() const { return m_area1; }
    QByteArray eepromArea2() const { return m_area2; }
    quint8 portByte() const { return m_port; }
    int buzzerCount() const { return m_buzzerCount; }

    // Misbehaviour: a 'D' frame with these data (none when empty) before every ACK and NACK,
    // which follows AnswerLagMs later, as an automatic scan pushes one between a request
    // and its answer.
    static constexpr int AnswerLagMs = 5;
    void setPushBeforeAnswer(const QByteArray &tagData) { m_pushBeforeAnswer = tagData; }
    // Misbehaviour: an 'I' frame with these data (none when empty) right behind every ACK
    // and NACK, so that both reach the link in one read.
    void setPushAfterAnswer(const QByteArray &uidData) { m_pushAfterAnswer = uidData; }
    // Misbehaviour: the mode reads ('O' 00 and 09) answer this byte where the sub-code is echoed.
    void setModeReadLead(std::optional<quint8> lead) { m_modeReadLead = lead; }
    // Misbehaviour: every ACK and NACK comes ms later, as from a slow reader (0: at once).
    void setAnswerDelayMs(int ms) { m_answerDelayMs = ms; }
    // Misbehaviour: the next n ACKs and NACKs are not sent at all, as if lost on the line.
    void dropAnswers(int n) { m_answersToDrop = n; }
    // Misbehaviour: the next ACK or NACK is sent twice. The copy follows right behind the
    // answer, in the same write; with splitMs > 0 only its first half does, and the rest
    // comes splitMs later, as a line may cut it.
    void repeatNextAnswer(int splitMs = 0) { m_repeatSplitMs = splitMs; }

private:
    // Outcome of one exchange with the tags: a NACK class (0 = answered) and,
    // for class 5, the tag's error code; data is the answer after its flags.
    struct TagResult {
        quint8 nackClass = 0;
        quint8 isoError = 0;
        QByteArray data;
        bool ok() const { return nackClass == 0; }
    };
    // How an ISO/IEC 15693 request reaches the tags.
    struct Target {
        quint8 isoFlags = 0;
        std::optional<quint64> uid;
    };
    // An 'x' request taken apart.
    struct TagRequest {
        quint8 code = 0;
        QByteArrayView params;
        quint8 flags = 0;
        std::optional<quint64> uid; // carried in the request
        quint8 afi = 0;             // inventory reads of the tag ICs
    };

    // Frames (ReaderDevice.cpp)
    void onFrameEvent(const FrameDecoder::Event &ev);
    void onFrameTimeout();
    void dispatch(const Frame &frame);
    void sendFrame(quint8 status, QByteArrayView data);
    void sendAck(QByteArrayView data = {});
    void sendNack(quint8 cls, quint8 isoError = 0);
    void sendAnswer(quint8 status, QByteArrayView data);
    void sendResult(quint8 echo, const TagResult &result);
    void sendTagAck(QByteArray data);
    void countOutcome(bool ok);
    void quit(const Frame &frame);
    void buzzer(const Frame &frame);
    void beep() { ++m_buzzerCount; }

    // 'O' and 'N' (ReaderSettings.cpp)
    struct SettingRead;
    struct SettingWrite;
    static const SettingRead *findRead(quint8 sub);
    static const SettingWrite *findWrite(quint8 sub);
    bool knowsSetting(quint8 sub) const;
    void readSetting(const Frame &frame);
    void writeSetting(const Frame &frame);
    std::optional<QByteArray> readMode(QByteArrayView d);
    std::optional<QByteArray> readS6700(QByteArrayView d);
    std::optional<QByteArray> readCurrentUid(QByteArrayView d);
    std::optional<QByteArray> readAfi(QByteArrayView d);
    std::optional<QByteArray> readPowerState(QByteArrayView d);
    std::optional<QByteArray> readUidCount(QByteArrayView d);
    std::optional<QByteArray> readUidEntry(QByteArrayView d);
    std::optional<QByteArray> readExtPort(QByteArrayView d);
    std::optional<QByteArray> readErrorRate(QByteArrayView d);
    std::optional<QByteArray> readArea1(QByteArrayView d);
    std::optional<QByteArray> readArea2(QByteArrayView d);
    std::optional<QByteArray> readErrorStatus(QByteArrayView d);
    std::optional<QByteArray> readRomVersion(QByteArrayView d);
    std::optional<QByteArray> readRam(QByteArrayView d);
    std::optional<QByteArray> readModelName(QByteArrayView d);
    std::optional<QByteArray> readAntenna(QByteArrayView d);
    std::optional<QByteArray> readPort(QByteArrayView d);
    std::optional<QByteArray> readParameter(QByteArrayView d);
    bool writeMode(QByteArrayView d);
    bool writePollWrite(QByteArrayView d);
    bool writeS6700(QByteArrayView d);
    bool writeCurrentUid(QByteArrayView d);
    bool writeAfi(QByteArrayView d);
    bool powerDown(QByteArrayView d);
    bool writeLed(QByteArrayView d);
    bool writeExtPort(QByteArrayView d);
    bool writeLedBuzzer(QByteArrayView d);
    bool clearErrorRate(QByteArrayView d);
    bool writeArea1(QByteArrayView d);
    bool initEeprom(QByteArrayView d);
    bool writeArea2(QByteArrayView d);
    bool writeRam(QByteArrayView d);
    bool writeAntenna(QByteArrayView d);
    bool acceptRestart(QByteArrayView d);
    bool writeTx(QByteArrayView d);
    bool writePort(QByteArrayView d);
    bool writeParameter(QByteArrayView d);
    static std::optional<QByteArray> readWords(const QByteArray &area, QByteArrayView d);
    static bool writeWords(QByteArray &area, QByteArrayView d);
    void setRf(bool txOn, bool powerDown);

    // 'x', 'R', 'J' (ReaderTags.cpp)
    struct TagCommand;
    static const TagCommand *findTagCommand(quint8 code);
    void tagCommand(const Frame &frame);
    void simpleRead(const Frame &frame);
    void dataWrite(const Frame &frame);
    void inventory(const TagRequest &req);
    void inventory2(const TagRequest &req);
    void stayQuiet(const TagRequest &req);
    void forward(const TagRequest &req);
    void readBytes(const TagRequest &req);
    void writeBytes(const TagRequest &req);
    void transparent(const TagRequest &req);
    bool tagsHear() const;
    QList<TagReply> onAir(QByteArrayView frame);
    static TagResult judge(const QList<TagReply> &replies);
    Target target(const TagRequest &req) const;
    TagResult exchange(const Target &to, quint8 command, QByteArrayView params,
                       std::optional<quint8> maker = std::nullopt);
    TagResult tagGeometry(const Target &to, int &blockCount, int &blockSize);
    TagResult readBlocks(const Target &to, int firstBlock, int blocks);
    TagResult readTagBytes(const Target &to, int firstBlock, int count);
    TagResult writeTagBytes(const Target &to, int firstBlock, QByteArrayView bytes);
    std::optional<quint8> requestedAfi(quint8 readerFlags) const;
    QList<InventoryHit> anticollide(std::optional<quint8> afi);
    void collectSlots(std::optional<quint8> afi, int maskLength, quint64 mask,
                      QList<InventoryHit> &hits);
    void rememberInventory(const QList<InventoryHit> &hits);
    void sendInventoryList(const QList<InventoryHit> &hits);
    QList<quint64> userDataTargets();
    TagResult readUserData(quint64 uid);
    void sendTagData(quint64 uid, const QByteArray &data);
    static QByteArray inventoryFrame(std::optional<quint8> afi, int maskLength, quint64 mask, bool oneSlot);
    static std::optional<InventoryHit> inventoryHit(const QByteArray &data);
    static QList<TagReply> inSlot(const QList<TagReply> &replies, int slot);

    // Read loops and the byte-range lock (ReaderLoops.cpp)
    struct ReadLoop {
        quint8 code = 0;              // F1 inventory loop, F2 read loop, F4 polling read loop
        quint8 memSw = 0;             // mode bits (F4: parameter bits)
        quint8 flags = 0;             // reader flags
        std::optional<quint8> afi;    // only tags of this AFI
        int maskLength = 0;           // F1
        quint64 mask = 0;             // F1
        std::optional<quint64> uid;   // F2, F4: only this tag
        int block = 0;                // F2, F4: the bytes read from the start of this block
        int length = 0;
    };
    static std::optional<quint8> loopAfi(quint8 flags, quint8 afi);
    void inventoryLoop(const TagRequest &req);
    void readLoop(const TagRequest &req);
    void pollingLoop(const TagRequest &req);
    void pollingData(const TagRequest &req);
    void lockBytes(const TagRequest &req);
    void startLoop(const ReadLoop &loop);
    void stopLoop();
    void loopCycle();
    bool inventoryLoopCycle();
    bool readLoopCycle();
    void keepPolledRead(quint64 uid, const QByteArray &payload);
    void pollingTimeOver();

    // Tag-IC custom 'x' commands and Tag-it 'u' requests (ReaderTagIc.cpp)
    void customCommand(const TagRequest &req);
    void customInventory(const TagRequest &req);
    void tagItCommand(const Frame &frame);

    // Automatic modes (ReaderAuto.cpp)
    struct AutoMode;
    static const AutoMode *findAutoMode(quint8 mode);
    void setMode(quint8 mode);
    void runCycle();
    void scanCycle();
    void inventoryCycle();
    void loopReadCycle();
    void pollWriteCycle();

    ReaderOptions m_options;
    TagField m_field;
    FrameDecoder m_decoder;
    QTimer m_frameTimer;
    QTimer m_autoTimer;
    int m_frameTimeoutMs;

    QByteArray m_area1;
    QByteArray m_area2;
    QByteArray m_ram;
    quint8 m_id = 0;
    quint8 m_mode = 0;
    quint8 m_modeParam = 0;
    quint8 m_sysMode = 0;
    int m_lineSpeed = 19200;
    QByteArray m_pollTime;    // two bytes, high first, as written
    std::optional<quint16> m_pollTimeWritten;
    QByteArray m_pollWrite;   // block, count, data, flags [, UID] of the polling write
    quint8 m_s6700 = 0;
    quint8 m_antenna = 0;
    quint8 m_port = 0;
    quint8 m_extPort = 0;
    QByteArray m_led;
    bool m_txOn = true;
    bool m_powerDown = false;
    quint64 m_currentUid = 0;
    QList<InventoryHit> m_uidStore;
    quint32 m_successes = 0;
    quint32 m_failures = 0;
    quint8 m_errorStatus = 0;
    int m_buzzerCount = 0;
    QHash<quint8, int> m_cuts; // tag command code -> data bytes its ACKs keep
    QSet<quint64> m_reported; // tags already handled in the running automatic mode
    ReadLoop m_loop;
    QTimer m_loopTimer;
    QTimer m_pollDeadline;    // the polling loop's time
    QList<QByteArray> m_polled; // the polling loop's reads, one a tag: UID [antenna] data
    QByteArray m_pushBeforeAnswer;
    QByteArray m_pushAfterAnswer;
    std::optional<quint8> m_modeReadLead;
    int m_answerDelayMs = 0;
    int m_answersToDrop = 0;
    std::optional<int> m_repeatSplitMs;
};

} // namespace qv5sim
