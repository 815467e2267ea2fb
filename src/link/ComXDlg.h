#pragma once
#include "link/CommX.h"
#include "link/LinkHost.h"
#include "platform/LogMemo.h"
#include "protocol/FrameReceiver.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

enum TRespKind {
    rkNone = 0,
    rkAny = 1,
    rkAck = 2,
    rkTagList = 3,
    rkTagDataList = 4,
    rkInvList = 5,
    rkNack = 6,
    rkUidI = 7,
    rkUidL = 8,
    rkGate = 9,
};

enum TLinkMode { lmCOM = 0, lmUSB = 1, lmTCPIP = 2 };

// One entry of the tag table behind the result grid.
struct tagTAGDATA {
    QString DataStr;
    QString UidStr;
    int ReadCnt = 0;
};

// The link to one reader: transports, receive ring, dispatcher, decoders, tag table
// and the command builders. Exactly one exists while the main window is open.
class TTComXDlg : public QObject {
    Q_OBJECT
public:
    static constexpr int FrameCopySize = 16384;
    static constexpr int MaxTagRecords = 100000; // bound for an INI value

    TTComXDlg(ILinkHost &host, ILogMemo *logMemo, int baudSel, std::uint8_t comPort, TLinkMode linkMode,
              const QString &hostAddr, int clientPort, int fServer, int serverPort, QObject *parent = nullptr);
    ~TTComXDlg() override;

    // Settings, section "ComDebug".
    void LoadIni();
    void SaveIni();

    bool IsPortOpen() const { return LinkMode == lmTCPIP ? fConnected != 0 : CommX1->IsOpen(); }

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
    void DispInventory(const QString &text);
    void DispInventoryData(const QString &dataText, const QString &uidText);
    void ClearTagData();

    ILinkHost &Host;
    TCommX *CommX1;
    std::uint8_t LastCmdCode = 0;
    FrameReceiver Receiver;
    int TagRecCnt = 0;
    int MAX_REC_NO = 200;
    std::vector<tagTAGDATA> TagData;
    TRespKind RespKind = rkNone;
    int fOptionFlag = 0;
    QString RomVersion;
    ILogMemo *LogMemo = nullptr;
    std::array<std::uint8_t, FrameCopySize> LastFrame{};
    std::array<std::uint8_t, FrameCopySize> LastGateFrame{};
    TLinkMode LinkMode = lmTCPIP;
    std::array<std::uint8_t, 256> LastReadData{}; // block security status, then data
    std::uint8_t PortData = 0;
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

private:
    void decodeSystemInfo();
    void decodeReadSingleBlock();
    void storeReadData(std::span<const std::uint8_t> data);
    void decodeMydRead(bool storeMyd);
    void logNack(std::span<const std::uint8_t> frame);
    void forwardGateRecord(std::span<const std::uint8_t> frame);
    void showInOutMark(int row);
    void countUp(int index);
    void addEntry(const QString &dataText, const QString &uidText);
    void PostGateData10(int count, const std::uint8_t *bytes);
    void PostGateData11(int count, const std::uint8_t *bytes);
};
