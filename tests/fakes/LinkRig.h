#pragma once
#include "FakeLinkHost.h"
#include "FrameBytes.h"
#include "link/ComXDlg.h"
#include "platform/LogMemo.h"

#include <QTemporaryDir>
#include <memory>

// A link object with a fake main window and plain memo; no transport is opened.
struct LinkRig {
    QTemporaryDir dir;
    FakeLinkHost host{dir.filePath("qv5.ini")};
    PlainLogMemo memo;
    std::unique_ptr<TTComXDlg> link;

    explicit LinkRig(bool logReceivedBytes = false)
    {
        link = std::make_unique<TTComXDlg>(host, &memo, 0, 1, lmTCPIP, QString(), 10777, 1, 3335);
        host.attach(*link);
        link->fDispRecInfo = logReceivedBytes ? 1 : 0;
    }

    // Puts bytes into the ring and runs one receive pass.
    void receive(const QByteArray &bytes)
    {
        link->AppendToRing(reinterpret_cast<const std::uint8_t *>(bytes.constData()), int(bytes.size()));
        link->ReceiveFrame();
    }

    void reply(char status, const QByteArray &data, std::uint8_t id = 0) { receive(Frame(id, status, data)); }

    // The answer to a request of the given command code whose sub-code the ACK echoes.
    void ackTo(char cmdCode, const QByteArray &data)
    {
        link->LastCmdCode = static_cast<std::uint8_t>(cmdCode);
        link->BeginExchange(answers::RequestFor(cmdCode, Bytes(data.left(1))));
        reply('0', data);
    }

    QStringList takeLog()
    {
        QStringList lines = memo.Lines();
        memo.Clear();
        return lines;
    }
};

inline QByteArray ToBytes(std::span<const std::uint8_t> s)
{
    return QByteArray(reinterpret_cast<const char *>(s.data()), static_cast<qsizetype>(s.size()));
}
