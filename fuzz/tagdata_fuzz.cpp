// Shows the tag data display against a reader that answers its requests with arbitrary
// replies: the tag's identity and system information decide the layout and the block
// reader, whose replies fill the grid. The reader falls silent when the input ends.
#include "FakeLinkHost.h"
#include "FuzzApp.h"
#include "FuzzReader.h"
#include "controls/StringGrid.h"
#include "platform/LogMemo.h"
#include "tagcmds/DispTagDataDlg.h"

#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureOffscreenApp();
    if (size < 2)
        return 0;
    fuzz::Input in{data, size};
    FakeLinkHost host;
    PlainLogMemo memo;
    TTComXDlg link(host, &memo, 0, 1, lmTCPIP, QString(), 0, 1, 0);
    host.fields.TagBlockSize = in.byte();
    link.SetTransport(std::make_unique<fuzz::FuzzReader>(in, link));
    link.OpenLink();
    check(link.fConnected == 1);

    TDispTagDataDlg display(nullptr, link, host.fields, QString());
    display.fDispDir = in.byte() & 1;
    display.setAttribute(Qt::WA_DontShowOnScreen);
    QTimer answerMessages; // a message box the reading shows is closed as a user would
    answerMessages.callOnTimeout([&display] {
        if (QWidget *box = QApplication::activeModalWidget(); box && box != &display)
            box->close();
    });
    answerMessages.start(0);
    display.show();
    while (!display.ReadDone())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    check(display.StringGrid1->RowCount() >= 1);
    check(display.BlockNum >= 0 && display.BlockNum <= 256);
    check(display.BlockSize >= 0 && display.BlockSize <= 32);
    display.hide();
    QCoreApplication::processEvents();
    return 0;
}
