#pragma once
// A reader for fuzz targets that answers each request at once with the next reply of the
// input.
#include "FrameBytes.h"
#include "link/ComXDlg.h"
#include "link/LinkTransport.h"
#include "platform/TickCount.h"

#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fuzz {

// The input, read from the front.
struct Input {
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos = 0;
    bool empty() const { return pos >= size; }
    std::uint8_t byte() { return empty() ? 0 : data[pos++]; }
    QByteArray bytes(std::size_t n)
    {
        n = std::min(n, size - pos);
        QByteArray b(reinterpret_cast<const char *>(data + pos), qsizetype(n));
        pos += n;
        return b;
    }
};

// The next reply of the input: a status code, a length and that many data bytes, framed.
inline QByteArray nextReply(Input &in, std::uint8_t id)
{
    static constexpr char kStatus[] = {'0', '1', 'D', 'd', 'i', 'I', 'L', 'G', '?'};
    const char status = kStatus[in.byte() % std::size(kStatus)];
    return Frame(id, status, in.bytes(in.byte()));
}

// A reader that answers every request at once from the input; a wait the answer does not
// end is ended by moving the tick past its time.
class FuzzReader : public LinkTransport {
public:
    FuzzReader(Input &in, TTComXDlg &link) : in_(in), link_(link) {}
    void Open() override { Q_EMIT Connected(); }
    void Close() override {}
    int Write(std::span<const std::uint8_t> bytes) override
    {
        if (!in_.empty()) { // at the end of the input the reader is silent
            const QByteArray reply = nextReply(in_, link_.IDNo);
            link_.AppendToRing(reinterpret_cast<const std::uint8_t *>(reply.constData()), int(reply.size()));
            link_.ReceiveFrame();
        }
        QTimer::singleShot(0, [] {
            static std::uint32_t offset = 0;
            platform::SetTickOffsetForTest(offset += 100000);
        });
        return int(bytes.size());
    }
    int Read(std::uint8_t *, int) override { return 0; }
    int ReadCap() const override { return 64; }
    void ResumeReads() override {}
    bool IsOpen() const override { return true; }

private:
    Input &in_;
    TTComXDlg &link_;
};

} // namespace fuzz
