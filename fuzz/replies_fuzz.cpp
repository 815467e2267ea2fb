// Answers a run of requests with arbitrary reader replies: each request the input picks
// (gate commands, tag-IC and Tag-it commands, ISO reads) gets the next reply of the input,
// framed as the reader frames it, the moment it is sent. Gate pushes of count records
// and pass-through texts arrive the same way, with no count window open.
#include "FakeLinkHost.h"
#include "FuzzApp.h"
#include "FuzzReader.h"
#include "gate/CountRecords.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {

using fuzz::Input;
using fuzz::nextReply;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

using Request = std::function<void(TTComXDlg &, Input &)>;

// The wait for the answer, as the handlers that read it do; a refused request has none.
void waitIfSent(TTComXDlg &link, int sent)
{
    if (sent > 0)
        link.WaitAck();
}

const Request kRequests[] = {
    // Gate commands that read values out of their replies.
    [](TTComXDlg &l, Input &in) { std::array<std::uint8_t, 64> b{}; l.GateGetEEPROMCmd(in.byte(), in.byte() % 65, b); },
    [](TTComXDlg &l, Input &) { std::array<std::uint8_t, 2> s{}; l.GateGetDispOutStateCmd(s); },
    [](TTComXDlg &l, Input &) { std::array<std::uint8_t, 2> s{}; l.GateGetSwSensorCmd(s); },
    [](TTComXDlg &l, Input &) { std::uint8_t v = 0; l.GateGetIoSensorCmd(v); },
    [](TTComXDlg &l, Input &) { std::uint8_t v = 0; l.GateGetPersonSensorCmd(v); },
    [](TTComXDlg &l, Input &) { std::uint16_t a = 0, b = 0, c = 0; l.GateRmcountmodeCmd(a, b, c); },
    [](TTComXDlg &l, Input &) { std::uint32_t a = 0, b = 0; std::uint16_t c = 0, d = 0; l.GateRmcountvaluCmd(a, b, c, d); },
    [](TTComXDlg &l, Input &) { std::array<std::uint8_t, 3> s{}; l.GateGetDispOutStateCmd2(s); },
    [](TTComXDlg &l, Input &) {
        std::vector<std::uint8_t> b(TTComXDlg::GateCount2Max);
        std::uint8_t n = 0;
        if (l.GateRmcountvaluCmd2(b, n))
            check(n <= TTComXDlg::GateCount2Max);
    },
    [](TTComXDlg &l, Input &) { std::uint8_t v = 0; l.GateGetSPKVolumeCmd(v); },
    [](TTComXDlg &l, Input &) { std::uint8_t v = 0; l.GateGetBPSSpeedComad(v); },
    [](TTComXDlg &l, Input &) { l.GateGetRomVerCmd(); },
    [](TTComXDlg &l, Input &) { l.GateGetModelNameCmd(); },
    [](TTComXDlg &l, Input &in) { const QByteArray b = in.bytes(in.byte() % 40); l.GateCommCmd(int(b.size()), Bytes(b)); },
    // Tag-it and the tag-IC commands; their replies are decoded as they come.
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.TAGIT_GETBLOCK_CMD(in.byte(), in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.TAGIT_GETVERSION_CMD(in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.TAGIT_SID_POLL_CMD(in.byte(), in.byte() * 0x01010101u, in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.TI_InventoryRead(in.byte(), in.byte(), in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.TI_InventoryMultiRead(in.byte(), in.byte(), in.byte(), in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.TI_InventoryGetSystemInfo(in.byte(), in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.TI_InventoryGetSecInfo(in.byte(), in.byte(), in.byte(), in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.Myd_ReadCommand(in.byte(), in.byte())); },
    [](TTComXDlg &l, Input &in) {
        const std::array<std::uint8_t, 8> d{};
        waitIfSent(l, l.Myd_WriteRereadCommand(in.byte(), d, in.byte()));
    },
    // The ISO reads the tag data display and the command dialog make.
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.ISO15693_Inventory(in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.ISO15693_GetSystemInfo(in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.ISO15693_ReadSingleBlock(in.byte(), in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.ISO15693_ReadMultiBlock(in.byte(), in.byte(), in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.ISO15693_ReadBytes(in.byte(), in.byte(), in.byte())); },
    [](TTComXDlg &l, Input &in) { waitIfSent(l, l.ISO15693_GetMBlockSecSt(in.byte(), in.byte(), in.byte())); },
    [](TTComXDlg &l, Input &in) { std::uint8_t v = 0; l.RXParamData(in.byte(), v); },
};

// A pushed record as the main window takes it with no count window open.
void takePush(int dwData, const QByteArray &payload)
{
    check(dwData == 10 || dwData == 11);
    const int size = dwData == 10 ? gatecount::kTwoGateSize : gatecount::kThreePassageSize;
    if (payload.size() >= size) {
        const std::span record(reinterpret_cast<const std::uint8_t *>(payload.constData()), size_t(size));
        for (int i = 0; i < size / gatecount::kGroupSize * gatecount::kValuesPerGroup; ++i)
            gatecount::CountValue(record, i);
    }
    check(gatecount::PassThroughText(payload).size() <= 4 * 255); // a control byte shows as "<XX>"
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureOffscreenApp();
    if (size < 2)
        return 0;
    Input in{data, size};
    FakeLinkHost host;
    PlainLogMemo memo;
    TTComXDlg link(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
    host.attach(link); // tag rows go to a grid
    QObject::connect(&link, &TTComXDlg::GateRecordReceived, &takePush);
    const std::uint8_t settings = in.byte();
    host.fields.S6700Conf = (settings & 0x01) ? 0x08 : 0;
    host.fields.fUseInOutFormat = (settings >> 1) & 1;
    host.fields.InOutMode = (settings >> 2) & 1;
    link.fDispRecInfo = (settings >> 3) & 1;
    link.MAX_REC_NO = 1 + (settings >> 4); // a small table fills up
    link.TagData.resize(static_cast<size_t>(link.MAX_REC_NO));
    host.fields.TagBlockSize = in.byte();
    link.SetTransport(std::make_unique<fuzz::FuzzReader>(in, link));
    link.OpenLink();
    check(link.fConnected == 1);

    while (!in.empty()) {
        const std::uint8_t pick = in.byte();
        if (pick >= std::size(kRequests)) {
            // Something the reader sends unasked: a gate push or any other reply.
            const QByteArray push = nextReply(in, link.IDNo);
            link.AppendToRing(reinterpret_cast<const std::uint8_t *>(push.constData()), int(push.size()));
            link.ReceiveFrame();
            continue;
        }
        kRequests[pick](link, in);
        check(memo.LineCount() <= 250);
    }
    QCoreApplication::processEvents();
    return 0;
}
