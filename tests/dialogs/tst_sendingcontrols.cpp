// Controls that send are greyed while a wait of the link runs and come back as they were.
#include "PeerLink.h"
#include "ReceiveTick.h"
#include "dialogs/SendingControls.h"

#include <QPushButton>
#include <QtTest>

class SendingControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void greyedWhileAWaitRuns()
    {
        PeerLink peer;
        QVERIFY(peer.openPeerLink());
        TTComXDlg &link = *peer.link;
        ReceiveTick tick(link);

        QWidget dialog;
        auto *send = new QPushButton(&dialog);
        auto *off = new QPushButton(&dialog); // disabled for a reason of its own
        off->setEnabled(false);
        new SendingControls(link, &dialog, {send, off});
        QWidget later; // a dialog that opens while the wait runs
        auto *laterSend = new QPushButton(&later);

        QList<bool> enabledInWait;
        QTimer::singleShot(0, this, [&] {
            new SendingControls(link, &later, {laterSend});
            enabledInWait = {send->isEnabled(), off->isEnabled(), laterSend->isEnabled()};
            peer.pipe->SendToLink(QByteArray::fromHex("0200300003350D")); // the ACK
        });
        link.SimpleReadCommand();
        QVERIFY(link.WaitResponse());
        QCOMPARE(enabledInWait, (QList<bool>{false, false, false}));
        QVERIFY(send->isEnabled());
        QVERIFY(!off->isEnabled());
        QVERIFY(laterSend->isEnabled());
    }
};

QTEST_MAIN(SendingControlsTest)
#include "tst_sendingcontrols.moc"
