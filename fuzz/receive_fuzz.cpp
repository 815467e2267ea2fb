// Feeds an arbitrary byte stream, in arbitrary chunks, through the receive ring,
// the frame receiver, the dispatcher, the decoders and the tag table.
#include "FakeLinkHost.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::uint8_t kCommandCodes[] = {'O', 'N', 'u', 'v', 'x', 'R', 'J', 'G', 'Q', 0};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    FakeLinkHost host;
    PlainLogMemo memo;
    TTComXDlg link(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);

    // Header: settings that change how replies are decoded.
    const std::uint8_t settings = data[0];
    host.fields.S6700Conf = (settings & 0x01) ? 0x08 : 0;
    host.fields.fUseInOutFormat = (settings >> 1) & 1;
    host.fields.InOutMode = (settings >> 2) & 1;
    link.fOptionFlag = (settings >> 3) & 1;
    link.fDispRecInfo = (settings >> 4) & 1;
    link.MAX_REC_NO = 1 + (settings >> 5); // a small table fills up
    link.TagData.resize(static_cast<size_t>(link.MAX_REC_NO));
    link.LastCmdCode = kCommandCodes[data[1] % std::size(kCommandCodes)];
    host.fields.TagBlockSize = data[2];

    // Body: a length byte, then up to that many bytes for the ring; a zero length
    // runs idle passes and changes the request code.
    std::size_t pos = 3;
    while (pos < size) {
        const std::size_t want = data[pos++];
        if (want == 0) {
            for (int i = 0; i < 101; ++i)
                link.ReceiveFrame();
            if (pos < size)
                link.LastCmdCode = kCommandCodes[data[pos++] % std::size(kCommandCodes)];
            continue;
        }
        const std::size_t n = std::min(want, size - pos);
        link.AppendToRing(data + pos, static_cast<int>(n));
        pos += n;
        link.ReceiveFrame();

        const FrameReceiver &rx = link.Receiver;
        check(rx.RecWrPtr >= 0 && rx.RecWrPtr < FrameReceiver::RingSize);
        check(rx.RecRdPtr >= 0 && rx.RecRdPtr < FrameReceiver::RingSize);
        check(rx.FrameCnt >= 0 && rx.FrameCnt < FrameReceiver::FrameBufSize);
        check(link.TagRecCnt >= 0 && link.TagRecCnt <= link.MAX_REC_NO);
        check(memo.LineCount() <= 250);
    }
    link.ClearTagData();
    return 0;
}
