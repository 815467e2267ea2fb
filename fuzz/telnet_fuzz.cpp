// Feeds an arbitrary byte stream from the network board's console, in arbitrary chunks,
// through the telnet client (negotiation and IAC escapes), into the console's receive
// buffer, and judges it the way every wait of the board's dialogue does; the value lines
// go through the board's text parsers.
#include "FuzzApp.h"
#include "nettools/NetBoardText.h"
#include "nettools/TelNetCont1Dlg.h"
#include "platform/LogMemo.h"
#include "platform/TelnetClient.h"

#include <QTcpServer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A console dialog whose connection failed (a port nobody listens on), kept for every input.
struct Console {
    PlainLogMemo memo;
    TTelNetCont1Dlg *dialog = nullptr;
    platform::TelnetClient client;

    Console()
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        dialog = new TTelNetCont1Dlg(nullptr, &memo, QStringLiteral("127.0.0.1"), port);
        QObject::connect(&client, &platform::TelnetClient::DataAvailable, dialog,
                         &TTelNetCont1Dlg::IdTelnet1DataAvailable);
    }
};

void judge(const TTelNetCont1Dlg &console, int &scanned, int start, int minCount)
{
    const QByteArrayView rx(console.RxBuf.data(), console.RxCount);
    PasswordPromptIn(rx, scanned);
    check(scanned >= 0 && scanned <= rx.size());
    PromptIn(rx, start, ">OK");
    PromptIn(rx, start, ">");
    for (const char *command : {"madr", "l_ip", "bps"}) {
        const EchoedAnswer answer = AnswerAfterEcho(rx, command);
        qsizetype strayBytes = 0;
        for (const QString &line : answer.stray)
            strayBytes += line.size() + 1;
        check(strayBytes <= rx.size());
        const std::optional<QString> value = answer.Value();
        if (!value || rx.size() < minCount)
            continue;
        check(value->size() < rx.size());
        HexStrToInt(*value);
        SplitIPAddr(*value);
        SplitMacAddr(*value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureOffscreenApp();
    static Console console;
    if (size < 3)
        return 0;
    TTelNetCont1Dlg &dialog = *console.dialog;
    // Header: hex logging, how full the buffer already is (so its limit is reached), where
    // the prompt waits start.
    dialog.fTelnetLog = 0;
    dialog.ClearRx();
    dialog.IdTelnet1DataAvailable(QByteArray(data[1] * 64, 'x'));
    dialog.fTelnetLog = data[0] & 1;
    const int start = data[2] % 32;
    check(console.client.BeginSession());

    // Body: a length byte, then up to that many bytes from the peer.
    int scanned = 0;
    std::size_t pos = 3;
    while (pos < size) {
        const std::size_t want = data[pos++];
        const std::size_t n = std::min(want, size - pos);
        console.client.Receive(QByteArray(reinterpret_cast<const char *>(data + pos), qsizetype(n)));
        pos += n;
        check(dialog.RxCount >= 0 && dialog.RxCount <= TTelNetCont1Dlg::RxBufSize);
        judge(dialog, scanned, start, int(pos % 64));
    }
    check(console.memo.LineCount() <= 250);
    QCoreApplication::processEvents(); // what the client posted, so nothing piles up
    return 0;
}
