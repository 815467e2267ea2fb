#pragma once
#include "link/CommX.h"
#include "link/LinkHost.h"
#include "platform/LogMemo.h"
#include "protocol/AnswerMatcher.h"
#include "protocol/FrameReceiver.h"
#include "protocol/TagIndex.h"

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QTimer;

enum TLinkMode { lmCOM = 0, lmUSB = 1, lmTCPIP = 2 };

class LinkTransport;

// One entry of the tag table behind the result grid. Entries are told apart by the
// data bytes as received (with the UID text); DataStr is those bytes as shown.
struct tagTAGDATA {
    QString DataStr;
    QString UidStr;
    int ReadCnt = 0;
    QByteArray DataBytes;
};

// The link to one reader: its transport, receive ring, dispatcher, decoders, tag table
// and the command builders. Exactly one exists while the main window is open.
class TTComXDlg : public QObject {
    Q_OBJECT
public:
    static constexpr int FrameCopySize = 16384;
    static constexpr int MaxTagRecords = 100000; // bound for an INI value
    static constexpr std::uint32_t ResponseWaitMs = 2000;
    static constexpr std::uint32_t ConnectWaitMs = 5000;

    TTComXDlg(ILinkHost &host, ILogMemo *logMemo, int baudSel, int comPort, TLinkMode linkMode,
              const QString &hostAddr, int clientPort, int fServer, int serverPort, QObject *parent = nullptr);
    ~TTComXDlg() override;

    // Settings, section "ComDebug".
    void LoadIni();
    // The message of a failed save (also logged), else an empty text.
    QString SaveIni();

    // Opening and closing the link. OpenLink is the last step of bringing the link up,
    // run by its owner right after construction.
    void OpenLink();
    void OpenPort();
    void ReOpenPort(int comPort);
    void ClosePort();
    // The serial parameters through the main window's dialog; the port reopens after.
    void SetComParam();
    // TCP/IP: a peer is connected; USB: the device is open; COM: the port is open.
    bool IsPortOpen() const;
    // The close of the link object: settings saved, transport closed. Returns SaveIni's message.
    QString FormCloseQuery();
    // The program is closing while an exchange runs: every wait and hold ends at once, and
    // nothing more is sent.
    void EndExchangesForClose();
    // Hands a request to the transport: the bytes sent, or 0 with a log line saying why.
    int SendData(const std::uint8_t *buf, int len);

    // The transport in use: chosen from the link mode when the link opens, or the one a
    // test handed over with SetTransport (kept from then on). Null before the first open.
    LinkTransport *Transport() const { return transport_.get(); }
    void SetTransport(std::unique_ptr<LinkTransport> transport);

    // Waits; each pumps the event loop until its condition or its deadline.
    int TimeOverCheck(int mode, std::uint32_t ms);
    // True while an exchange runs: a wait further up the stack judges the state the
    // dispatcher sets, so nothing else may send (and the link must outlive it).
    bool ExchangeRunning() const { return waitDepth_ > 0; }
    // Holds the one exchange guard for an exchange that runs outside the link's waits (the
    // network board's console dialogue): while a hold lives, ExchangeRunning() is true as
    // during a wait. The link outlives its holds (it is not closed while one runs).
    class ExchangeHold {
    public:
        explicit ExchangeHold(TTComXDlg &link);
        ~ExchangeHold();
        ExchangeHold(const ExchangeHold &) = delete;
        ExchangeHold &operator=(const ExchangeHold &) = delete;

    private:
        TTComXDlg &link_;
    };
    bool WaitConnect();
    // The answer waits end only on the answer to the request last sent, as that request
    // expects it (see answers::RequestFor), or after ResponseWaitMs from its send. Frames
    // the reader pushes on its own, and late answers to earlier requests, are dispatched
    // as usual and never end them.
    // WaitResponse: true once the answer came; Answer() then holds it.
    bool WaitResponse();
    // WaitAck: true when the answer is an ACK; a NACK is logged.
    bool WaitAck();
    // The answer that ended the last answer wait (empty when none did).
    std::span<const std::uint8_t> Answer() const { return lastAnswer_; }
    // The tag an inventory ACK (x 01 DSFID UID) names; none when it carries no UID.
    struct InventoryTag {
        std::uint8_t dsfid = 0;
        std::array<std::uint8_t, 8> uid{};
    };
    static std::optional<InventoryTag> InventoryAnswerTag(std::span<const std::uint8_t> frame);
    // The UID a Get System Information ACK (x 2B flags UID ...) names; none when it
    // carries none.
    static std::optional<std::array<std::uint8_t, 8>> SystemInfoAnswerUid(std::span<const std::uint8_t> frame);
    // A request goes out: nothing received so far is its answer. Builders call it; a
    // caller that sends raw bytes through SendData calls it first. After a time-out it
    // first lets the line settle (see settleLine).
    void BeginExchange(const answers::Request &request = {});

    // What a builder returns for a request it refused (with a log line): nothing was sent,
    // so there is no answer to wait for. Otherwise builders return the bytes written.
    static constexpr int RequestRefused = -1;

    // Builders of the reader-level commands.
    int QUIT_command(std::uint8_t arg);
    int BuzzerCommand(std::uint8_t sound, std::uint8_t p2);
    int SimpleReadCommand();
    int GetRomVerCmd();
    int GetModelNameCmd();
    void RAMReadCommand(std::uint16_t address, std::uint8_t count);
    int RAMWriteCommand(std::uint16_t address, std::uint8_t count, std::uint32_t value);
    bool PortReadCommand(std::uint8_t &port); // port keeps its value when no ACK came
    int PortWriteCommand(std::uint8_t b1, std::uint8_t b2);
    int DataWriteCmd(std::uint16_t count, std::span<const std::uint8_t> data);
    int CheckRomVersion(int minimum);

    // Builders of the ISO/IEC 15693 commands; flags is the reader's request-flags byte.
    using Uid = std::array<std::uint8_t, 8>;
    int ISO15693_CommCmd(std::uint8_t count, std::span<const std::uint8_t> bytes);
    int ISO15693_Inventory(std::uint8_t flags);
    int ISO15693_Inventory2(std::uint8_t flags, std::uint8_t mode);
    int StayQuiet(const Uid &uid, std::uint8_t flags);
    int ISO15693_ReadSingleBlock(std::uint8_t block, std::uint8_t flags);
    int ISO15693_WriteSingleBlock(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags);
    int ISO15693_LockBlock(std::uint8_t block, std::uint8_t flags);
    int ISO15693_ReadMultiBlock(std::uint8_t first, std::uint8_t count, std::uint8_t flags);
    int ISO15693_WriteMultiBlock(std::uint8_t first, std::uint8_t count, std::span<const std::uint8_t> data,
                                 std::uint8_t flags);
    int ISO15693_SelectTag(const Uid &uid, std::uint8_t flags);
    int ISO15693_ResetToReady(std::uint8_t flags);
    int ISO15693_WriteAFI(std::uint8_t afi, std::uint8_t flags);
    int ISO15693_LockAFI(std::uint8_t flags);
    int ISO15693_WrietDSFID(std::uint8_t dsfid, std::uint8_t flags);
    int ISO15693_LockDSFID(std::uint8_t flags);
    int ISO15693_GetSystemInfo(std::uint8_t flags);
    int ISO15693_GetMBlockSecSt(std::uint8_t first, std::uint8_t count, std::uint8_t flags);

    // ---- Tag-IC custom commands "x" (CustomBuilders.cpp) ---------------------------
    // addressed ((flags & 3) = 1): CurrentUID follows; data and password spans hold at
    // least the bytes sent, else the request is refused with a log line.
    using Bytes4 = std::array<std::uint8_t, 4>;
    using Mask8 = std::array<std::uint8_t, 8>;
    int ISO15693_ReadBytes(std::uint8_t first, std::uint8_t count, std::uint8_t flags);
    int ISO15693_WriteBytes(std::uint8_t first, std::uint8_t n, std::span<const std::uint8_t> data, std::uint8_t flags);
    int ISO15693_Write2Blocks(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags);
    int ISO15693_Lock2Blocks(std::uint8_t block, std::uint8_t flags);
    int TI_InventoryRead(std::uint8_t block, std::uint8_t flags, std::uint8_t afi);
    int TI_InventoryMultiRead(std::uint8_t block, std::uint8_t count, std::uint8_t flags, std::uint8_t afi);
    int TI_InventoryGetSystemInfo(std::uint8_t flags, std::uint8_t afi);
    int TI_InventoryGetSecInfo(std::uint8_t block, std::uint8_t count, std::uint8_t flags, std::uint8_t afi);
    int TI_KillCommand(std::uint8_t flags, const Uid &uid, const Bytes4 &password);
    int TI_WRSIBK_Psw(std::uint8_t flags, const Uid &uid, const Bytes4 &password, std::uint8_t block, const Bytes4 &data);
    int Myd_ReadCommand(std::uint8_t block, std::uint8_t flags);
    int Myd_WriteCommand(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags);
    int Myd_WriteByteCommand(std::uint8_t block, std::uint8_t address, std::uint8_t data, std::uint8_t flags);
    int Myd_WriteRereadCommand(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags);
    int LRI_ACTIVATEEAS(std::uint8_t flags);
    int LRI_DEACTIVATEEAS(std::uint8_t flags);
    int LRI_POOLEAS(std::uint8_t flags);
    int SLI_InventoryRead(std::uint8_t block, std::uint8_t count, std::uint8_t flags, std::uint8_t afi);
    int SLI_FastInventoryRead(std::uint8_t block, std::uint8_t count, std::uint8_t flags, std::uint8_t afi);
    int SLI_SetEASCommand(std::uint8_t flags);
    int SLI_ResetEASCommand(std::uint8_t flags);
    int SLI_LockEASCommand(std::uint8_t flags);
    int SLI_EASAlarmCommand(std::uint8_t flags);
    int MB89_EASCommand(std::uint8_t flags);
    int MB89_WriteEASCommand(std::uint8_t flags, std::uint8_t on);
    int MB89_RefreshCommand(std::uint8_t flags);
    int MB89_RDMULIBLOCKSCommand(std::uint8_t first, std::uint8_t count, std::uint8_t flags);
    // Read loops: memSw switches what each loop read returns; pollTime is in 10 ms units.
    int ReadLoopCommand_16Slots(std::uint8_t memSw, std::uint8_t flags, std::uint8_t afi, std::uint8_t maskLength,
                                const Mask8 &mask);
    int ReadLoopCommand(std::uint8_t memSw, std::uint8_t flags, std::uint8_t block, std::uint8_t length, std::uint8_t afi);
    int ISO15693_LockBytes(std::uint8_t first, std::uint8_t count, std::uint8_t flags);
    int RDLoopPolCommand(std::uint8_t flags, std::uint8_t memSw, std::uint16_t pollTime, std::uint8_t block,
                         std::uint8_t length, std::uint8_t afi);
    int RDLoopPolGetCommand();
    // ---- Tag-it commands "u" (TagItBuilders.cpp) ------------------------------------
    // addressed ((flags & 3) = 1): CurrentID4 follows (GetVersion: the other way round).
    int TAGIT_GETBLOCK_CMD(std::uint8_t block, std::uint8_t flags);
    int TAGIT_GETVERSION_CMD(std::uint8_t flags);
    int TAGIT_PUTBLOCK_CMD(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags);
    int TAGIT_PUTBLOCKLOCK_CMD(std::uint8_t block, std::span<const std::uint8_t> data, std::uint8_t flags);
    int TAGIT_LOCKBLOCK_CMD(std::uint8_t block, std::uint8_t flags);
    int TAGIT_SID_POLL_CMD(std::uint8_t maskLength, std::uint32_t mask, std::uint8_t flags);
    int TAGIT_QUIET_CMD(std::uint8_t flags);
    // ---- Reader parameter commands "O"/"N" (ParamBuilders.cpp) -----------------------
    // Read-back builders return true with the values copied, else false with the out
    // parameters untouched; eeprom also stores the setting in the reader's EEPROM.
    int GetModeCmd(std::uint8_t sub);
    bool DousaModeSet_RX(std::uint8_t &m1, std::uint8_t &m2, std::uint8_t &m3);
    // The same read, also giving the polling time the device holds, or none where its answer
    // does not carry one.
    bool DousaModeSet_RX(std::uint8_t &m1, std::uint8_t &m2, std::uint8_t &m3, std::optional<std::uint16_t> &pollTime);
    int DousaModeSet(std::uint8_t mode, std::uint8_t param, std::uint8_t sysMode, std::uint16_t pollTime, bool eeprom);
    int PolWrite(std::uint8_t mode, std::uint8_t param, std::uint8_t sysMode, std::uint16_t pollTime, bool eeprom,
                 std::uint8_t b6, std::uint8_t n, std::span<const std::uint8_t> data, std::uint8_t flags);
    bool AFI_RDWR_CMD_RX(std::uint8_t &afi);
    int AFI_RDWR_CMD_TX(std::uint8_t afi);
    bool ERR_RATE_CMD_RX(std::uint32_t &rate1, std::uint32_t &rate2);
    int ERR_RATE_CMD_TX();
    // Word address and count of EEPROM area 1 (CMD) or area 2 (CMD2); buf holds 2 * count bytes.
    bool EEPROM_RDWR_CMD_RX(std::uint8_t address, std::uint8_t count, std::span<std::uint8_t> buf);
    int EEPROM_RDWR_CMD_TX(std::uint8_t address, std::uint8_t count, std::span<const std::uint8_t> buf);
    bool EEPROM_RDWR_CMD2_RX(std::uint8_t address, std::uint8_t count, std::span<std::uint8_t> buf);
    int EEPROM_RDWR_CMD2_TX(std::uint8_t address, std::uint8_t count, std::span<const std::uint8_t> buf);
    bool S6700ModeSet_RX(std::uint8_t &mode);
    int S6700ModeSet(std::uint8_t mode, bool eeprom);
    bool RXParamData(std::uint8_t number, std::uint8_t &value);
    int TxSetParamData(std::uint8_t number, std::uint8_t value);
    int RESTART_CMD();
    int TXON_OFF_CMD(std::uint8_t on);
    int POWERDOWN_CMD();
    int POWERDOWN_CMD_RX();
    int SELANTENA_CMD(std::uint8_t antenna);
    bool SELANTENA_CMD_RX(std::uint8_t &antenna);
    int SET_LEDCONT(std::uint8_t led, std::uint8_t mode, std::uint8_t time);
    int CNT_LEDBUZ_CMD(std::uint8_t port, std::uint8_t ledMode, std::uint8_t ledTime, std::uint8_t buzzerSound,
                       std::uint8_t buzzerTime);
    bool CNT_EXT2PORT(std::uint8_t value);
    bool CNT_EXT2PORT_RX(std::uint8_t &value); // value keeps its value when the read fails
    int GetErrorStatus();
    int GETUIDNUMBER_CMD();
    int GETUIDDATA_CMD(std::uint8_t index);
    int EEPROM_INIT_CMD();
    int UID_RDWR_CMD_RX();
    int UID_RDWR_CMD(const Uid &uid);

    // ---- Gate device commands "G" (GateBuilders.cpp) ---------------------------------
    // Each sends one request and, except GateReStartComad, waits for its ACK. Out
    // parameters are written only when the builder returns true; an ACK whose echo or
    // length does not fit gives false. Counts travel least significant byte first.
    static constexpr std::uint8_t GateCommMax = 37;    // bytes GateCommCmd sends at most
    static constexpr std::uint8_t GateCount2Max = 49;  // bytes GateRmcountvaluCmd2 copies at most
    bool G_GetModeCmd(std::uint8_t &mode);
    bool G_SetModeCmd(std::uint8_t mode);
    // Word address and count; buf holds 2 * count bytes, two per word in the gate's order.
    bool GateGetEEPROMCmd(std::uint8_t address, std::uint8_t count, std::span<std::uint8_t> buf);
    bool GateSetEEPROMCmd(std::uint8_t address, std::uint8_t count, std::span<const std::uint8_t> buf);
    bool GateGetDispOutStateCmd(std::array<std::uint8_t, 2> &state);
    bool GateSetDispOutStateCmd(const std::array<std::uint8_t, 2> &state);
    bool GateGetSwSensorCmd(std::array<std::uint8_t, 2> &sw);
    bool GateGetIoSensorCmd(std::uint8_t &io);
    bool GateGetPersonSensorCmd(std::uint8_t &sensor);
    bool GateRmcountmodeCmd(std::uint16_t &m1, std::uint16_t &m2, std::uint16_t &m3);
    bool GateRmcountvaluCmd(std::uint32_t &c1, std::uint32_t &c2, std::uint16_t &t1, std::uint16_t &t2);
    bool GateWmcountmodeCmd(std::uint16_t m1, std::uint16_t m2, std::uint16_t m3);
    bool GateWmcountvaluCmd(std::uint32_t c1, std::uint32_t c2, std::uint16_t t1, std::uint16_t t2);
    bool GateWadjusttimeCmd();
    bool GateGetDispOutStateCmd2(std::array<std::uint8_t, 3> &state);
    bool GateSetDispOutStateCmd2(const std::array<std::uint8_t, 3> &state);
    // buf holds GateCount2Max bytes; count := the bytes copied.
    bool GateRmcountvaluCmd2(std::span<std::uint8_t> buf, std::uint8_t &count);
    bool GateWmcountmodeCmd2(std::span<const std::uint8_t> data, std::uint8_t n);
    bool GateGetSPKVolumeCmd(std::uint8_t &volume);
    bool GateSetSPKVolumeCmd(std::uint8_t volume);
    void GateGetRomVerCmd();
    void GateGetModelNameCmd();
    bool GateProgModeComad();
    int GateReStartComad();
    bool GateGetBPSSpeedComad(std::uint8_t &speed);
    bool GateSetBPSSpeedComad(std::uint8_t speed);
    // The count bytes from the sub-code on, sent unchanged; more than GateCommMax are refused.
    bool GateCommCmd(int count, std::span<const std::uint8_t> bytes);

    void DispLog(const QString &text);
    void SetLogMemo(ILogMemo *memo) { LogMemo = memo; }
    void CommX1Error(int errorState);

    // Receive side.
    void ReceiveFrame();
    int AppendToRing(const std::uint8_t *data, int n) { return Receiver.Append(data, n); }
    void DispatchReply(std::span<const std::uint8_t> frame);
    static std::uint16_t CalcCRC16(const std::uint8_t *data, std::uint8_t count) { return ::CalcCRC16(data, count); }

    // Decoders of ACK replies, chosen by LastCmdCode.
    void DecodeReplyO();
    void DecodeReplyN();
    void DecodeReplyU();
    void DecodeReplyV();
    void DecodeReplyX();
    void DecodeReplyR();
    void DispDSFID(std::uint8_t dsfid);
    void DispUID(std::span<const std::uint8_t> uid);
    void DispData(std::span<const std::uint8_t> bytes);

    // Tag table and result rows.
    // The data are the bytes of the frame (code page 932 text).
    void DispInventory(const QByteArray &data);
    void DispInventoryData(const QByteArray &data, const QString &uidText);
    void ClearTagData();

    ILinkHost &Host;
    TCommX *CommX1;
    std::uint8_t LastCmdCode = 0;
    FrameReceiver Receiver;
    int TagRecCnt = 0;
    int MAX_REC_NO = 200;
    std::vector<tagTAGDATA> TagData;
    TagIndex TagLookup; // finds an entry of TagData by its key
    int fOptionFlag = 0;
    QString RomVersion;
    ILogMemo *LogMemo = nullptr;
    std::array<std::uint8_t, FrameCopySize> LastFrame{};
    std::array<std::uint8_t, FrameCopySize> LastGateFrame{};
    TLinkMode LinkMode = lmTCPIP;
    std::array<std::uint8_t, 256> LastReadData{}; // block security status, then data
    int LastReadCount = 0; // bytes the last 'x' reply stored at LastReadData[1 ..]
    int ServerPort = 0;
    int fConnected = 0;
    int fServer = 0;
    int ClientPort = 0;
    QString HostAddr;
    std::uint8_t IDNo = 0;
    int GridRow = 0;
    int fDispRecInfo = 1;
    int fDispTxInfo = 1;
    int fWrDebug1 = 0;
    int fDispCont1 = 1;

Q_SIGNALS:
    // An exchange began (true) or the last one ended (false).
    void ExchangeRunningChanged(bool running);
    // A gate count record the reader pushed: tag 10 (sub-code 0x80) or 11 (0x81) and
    // the frame's data after the sub-code.
    void GateRecordReceived(int dwData, const QByteArray &payload);
    // A serial line error, after its log lines (status bits as CommX1Error takes them).
    void LineErrorReceived(int errorState);
    // Tag table record index (0-based) was added (added) or counted up.
    void TagRecordChanged(int index, bool added);
    void TagTableCleared();

protected:
    // Lays out one request around its data, logs it and sends it. A request whose
    // data do not fit one frame is refused with a log line and RequestRefused.
    // echo: the sub-code the answer's ACK echoes (see BeginExchange).
    int SendRequest(const QString &label, char code, std::span<const std::uint8_t> data, bool recordCode = true);
    // The same for the reader ID id instead of IDNo.
    int SendRequestTo(std::uint8_t id, const QString &label, char code, std::span<const std::uint8_t> data,
                      bool recordCode = true);
    void refuseRequest(const QString &label, const QString &reason);
    // Pieces of the "x" requests.
    void appendFlags(std::vector<std::uint8_t> &data, std::uint8_t flags);
    void appendUidWhenAddressed(std::vector<std::uint8_t> &data, std::uint8_t flags);
    // fOptionFlag from bit 4 of the flags of a read that may ask for block security.
    void takeOptionFlag(std::uint8_t flags);
    int sendIso(const char *label, std::vector<std::uint8_t> data);
    // head (code first, then values), the flags, the UID when addressed.
    int sendWithFlags(const char *label, std::initializer_list<std::uint8_t> head, std::uint8_t flags);
    int sendFlagsOnly(const char *label, std::uint8_t code, std::uint8_t flags);
    int sendMydWrite(const char *label, std::uint8_t code, std::uint8_t block, std::span<const std::uint8_t> data,
                     std::uint8_t flags);
    // Pieces of the "u" requests.
    void appendTagItId(std::vector<std::uint8_t> &data);
    void appendTagItFlags(std::vector<std::uint8_t> &data, std::uint8_t flags);
    int sendTagItWithFlags(const char *label, std::initializer_list<std::uint8_t> head, std::uint8_t flags);
    int sendTagIt(const char *label, std::vector<std::uint8_t> data);
    int sendTagItBlock(const char *label, std::uint8_t op, std::uint8_t block, std::span<const std::uint8_t> data,
                       std::uint8_t flags);
    int sendByteAndFlags(const char *label, std::uint8_t code, std::uint8_t value, std::uint8_t flags);
    bool takeWriteData(const char *label, std::span<const std::uint8_t> data, int n, std::vector<std::uint8_t> &out);
    // Pieces of the "O"/"N" requests. readBack sends an "O" request, waits inline and gives
    // the ACK's data when it echoes the first echoed request bytes and holds need bytes.
    std::span<const std::uint8_t> readBack(const char *label, std::span<const std::uint8_t> request, size_t echoed,
                                           size_t need);
    // The byte after the sub-code, echoed unless echoTest is false.
    bool readByte(const char *label, std::uint8_t sub, std::uint8_t &value, bool echoTest = true);
    bool readModeSetting(std::uint8_t &m1, std::uint8_t &m2, std::uint8_t &m3, std::optional<std::uint16_t> *pollTime);
    std::vector<std::uint8_t> modeSetHead(std::uint8_t mode, std::uint8_t param, std::uint8_t sysMode,
                                          std::uint16_t pollTime, bool eeprom);
    bool readWords(const char *label, std::uint8_t sub, std::uint8_t address, std::uint8_t count,
                   std::span<std::uint8_t> buf);
    int writeWords(const char *label, std::uint8_t sub, std::uint8_t address, std::uint8_t count,
                   std::span<const std::uint8_t> buf);

    // Pieces of the "G" requests. gateReply sends, waits for the ACK and gives its data
    // when they echo the first echoed request bytes and hold need bytes.
    struct GateRequest {
        const char *label;
        std::span<const std::uint8_t> data;
        bool deviceLevel = false; // reader ID byte 0x00 instead of IDNo
    };
    int sendGate(const GateRequest &request);
    bool gateReply(const GateRequest &request, size_t echoed, size_t need, std::span<const std::uint8_t> &reply);
    bool gateAck(const GateRequest &request, size_t echoed = 0);
    // Copies data[1 ..] into out (its size) from the ACK to the one-byte request sub.
    bool gateBytes(const char *label, std::uint8_t sub, std::span<std::uint8_t> out, bool echoTest,
                   bool deviceLevel = false);

private:
    // The start of the line that says why a request did not go out.
    static inline const QString kNotSent = QStringLiteral("送信できません: ");

    std::unique_ptr<LinkTransport> chooseTransport() const;
    void openTransport();
    void closeTransport();
    void replaceTransport(std::unique_ptr<LinkTransport> transport);
    void attachTransport();
    void usbNotOpened();
    void askAfterUsbFailure(bool atStart);
    void lineLost();
    void offerUsbChoiceWhenIdle();
    QString notSentReason(int len) const;
    void takeReadEvent();
    void receiveSoon();
    // Pumps until done, or until ms have passed since from (the wait's start when none).
    bool pumpUntil(const std::function<bool()> &done, std::uint32_t ms,
                   std::optional<std::uint32_t> from = std::nullopt);
    bool judgeLastFrame();
    // A frame whose STX came at stream position start (answers::ArrivedNow: just now).
    void dispatchFrom(std::span<const std::uint8_t> frame, answers::StreamPos start);
    // Which request the frame answers; keeps an answer for its wait, logs a late one.
    answers::Verdict matchFrame(std::span<const std::uint8_t> frame, answers::StreamPos start);
    // Where the frame at arrival.start came from, as a transport that hands frames over
    // whole tells it; arrivalAt gives it back once the frame is cut from the ring.
    void noteFrameOrigin(const answers::Arrival &arrival);
    answers::Arrival arrivalAt(answers::StreamPos start);
    // An ACK decoded by the last request's code; one that answers no request is decoded
    // for the log only.
    void decodeAck(bool answersARequest);
    // After a time-out, pumps events until the late answer came or a second wait time
    // has passed, so that no answer is taken by a request sent before or after its own.
    void settleLine();
    // The line settled, and what has come so far taken in: a request may go out.
    void prepareToSend();
    // The request going out now is outstanding.
    void registerRequest(const answers::Request &request);
    // A connection (or the whole line) ended: what it sent is taken first, then the
    // requests sent on it end.
    void lineEnded(std::optional<std::uint64_t> line);
    // Waits for the answer to the request last sent; true once it came (in lastAnswer_).
    bool waitAnswer();
    // The request registered could not be sent after all: nothing will answer it.
    void requestNotSent();
    // No request went out: no wait takes an earlier request's answer for one.
    void noRequestOut() { exchange_.open = false; }
    // The link closed or reopens: no answer to a request sent before can come.
    void endExchanges();
    std::span<const std::uint8_t> decoding_; // the ACK the decoders read
    std::deque<answers::Arrival> frameOrigins_; // of frames not yet cut, in stream order

    // The request last sent.
    struct Exchange {
        bool open = false; // a request went out
        answers::RequestId id = 0;
        std::uint32_t sentTick = 0;
    };
    Exchange exchange_;
    answers::AnswerMatcher matcher_{ResponseWaitMs};
    // The last few answers that came in their wait time, newest last, for the waits.
    std::deque<std::pair<answers::RequestId, std::vector<std::uint8_t>>> answers_;
    std::vector<std::uint8_t> lastAnswer_;

    std::unique_ptr<LinkTransport> transport_;
    bool transportGiven_ = false; // handed over by a test: kept across reopening
    bool usbChoicePending_ = false; // the USB device went away: the user chooses when idle
    bool closing_ = false;          // the program is closing: nothing more is sent
    QString usbFailure_;            // why the USB device did not open
    std::uint32_t waitStartTick_ = 0;
    int waitDepth_ = 0;
    bool receiving_ = false; // inside a receive pass
    QTimer *receiveSoon_; // a receive pass at the next turn of the event loop

    void decodeSystemInfo();
    void decodeReadSingleBlock();
    void storeReadData(std::span<const std::uint8_t> data);
    void decodeMydRead(bool storeMyd);
    void decodeInventory();
    void logUidCount(std::optional<std::uint8_t> count);
    void logNack(std::span<const std::uint8_t> frame);
    void forwardGateRecord(std::span<const std::uint8_t> frame);
    void countUp(int index);
    void addEntry(const QByteArray &data, const QString &uidText);
    void PostGateData10(int count, const std::uint8_t *bytes);
    void PostGateData11(int count, const std::uint8_t *bytes);
};
