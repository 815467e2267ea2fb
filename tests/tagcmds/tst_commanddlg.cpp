// The command dialog "コマンドの実行" against the simulated reader.
#include "MainWindowRig.h"
#include "controls/RadioGroup.h"
#include "dialogs/Guage1Dlg.h"
#include "tagcmds/CoomandDlg1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

using Uid = std::array<std::uint8_t, 8>;
// The addressed rows of commands_data and the StayQuiet request end with these same eight bytes in
// this order, so changing them changes those expected texts.
const Uid kUid{1, 2, 3, 4, 5, 6, 7, 8};

// Opens the dialog the way the menu item does, over a window started with kOneTag, with the link's
// log redirected into the dialog's memo.
struct DialogRig : MainWindowRig {
    // Declared before redirect, so it is destroyed after it: C++ destroys members in reverse order
    // of declaration, and the redirect holds this dialog's Memo1.
    std::unique_ptr<TCoomandDlg1> dlg;
    std::unique_ptr<LogMemoRedirect> redirect; // as the menu item opens it

    // Returns false only when the window does not start. The UID is placed before the dialog is
    // built from MainFields, and the redirect is installed before show, so the dialog's first
    // command already logs into Memo1.
    bool open()
    {
        if (!StartedWindow::start(QByteArray(), kOneTag))
            return false;
        window->MainFields.CurrentUID = kUid;
        dlg = std::make_unique<TCoomandDlg1>(window.get(), *window->Link(), window->MainFields);
        redirect = std::make_unique<LogMemoRedirect>(*window->Link(), dlg->Memo1);
        dlg->show();
        return true;
    }
    // findText gives -1 for a name not in the list, which leaves no command selected, the same
    // state noCommandSelected sets directly.
    void choose(const QString &command, bool loop = false)
    {
        dlg->CBCommand->setCurrentIndex(dlg->CBCommand->findText(command));
        dlg->CBfLoop->setChecked(loop);
    }
    // Presses OK; step answers the parameter prompt when there is one.
    bool pressOk(const DialogStep &step = {})
    {
        // The driver is created and given its step before the click, so it is already waiting when
        // OK opens a modal prompt. An empty step adds nothing, for commands that ask for no
        // parameters.
        qv5test::ModalDriver driver;
        if (step)
            driver.Next(step);
        dlg->OKBtn->click();
        return driver.WaitDone();
    }
    // Presses the wait box's cancel button once the reader answered n requests.
    void cancelLoopAfter(int n)
    {
        // The mutable lambda keeps its own count of the reader's transmissions. The click happens
        // on the nth one only if the wait box exists at that moment. With dlg as the context
        // object, Qt drops the connection when the dialog is destroyed.
        QObject::connect(reader.get(), &qv5sim::Device::transmit, dlg.get(), [this, n, count = 0](const QByteArray &) mutable {
            if (++count == n && dlg->LoopBox())
                dlg->LoopBox()->Button1->click();
        });
    }
    QStringList memo() { return dlg->Memo1->Lines(); }
};

// Builds a prompt answer: sets each named integer field, sets EdString only when text is given,
// then presses OK. Everything is captured by value because the step runs later, after this
// function has returned.
DialogStep fields(FieldValues values, const char *text = nullptr)
{
    return [=](qv5test::ModalDialog &d) {
        for (const auto &[name, v] : values)
            d.SetValue(QString::fromLatin1(name), v);
        if (text)
            d.SetText("EdString", QString::fromLatin1(text));
        d.PressOk();
    };
}

} // namespace

// Each slot builds its own rig, so no two rows share a window, reader or dialog.
class CommandDlgTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every row gives all five radio groups the same index; the flag byte is checked only as a
    // whole.
    void flagsFromControls_data()
    {
        QTest::addColumn<int>("uid");
        QTest::addColumn<int>("radio"); // item index of every radio group
        QTest::addColumn<int>("dummy"); // RBDummy1 on top
        QTest::addColumn<int>("flags");
        QTest::newRow("current UID, all 1") << 2 << 1 << 1 << 0xFE;
        QTest::newRow("UID in the command, all 0") << 1 << 0 << 0 << 0x01;
        QTest::newRow("unused bit alone") << 0 << 0 << 1 << 0x80;
    }
    void flagsFromControls()
    {
        QFETCH(int, uid);
        QFETCH(int, radio);
        QFETCH(int, dummy);
        QFETCH(int, flags);
        MainWindowRig rig;
        QVERIFY(rig.start());
        TCoomandDlg1 dlg(rig.window.get(), *rig.window->Link(), rig.window->MainFields);
        // Freshly built controls give 0, so each row's expected value comes only from the controls
        // the row sets.
        QCOMPARE(int(dlg.FlagsFromControls()), 0);
        dlg.CBUidFlag->setCurrentIndex(uid);
        for (TRadioGroup *g : {dlg.RGSelect, dlg.RGAddress, dlg.RGOption, dlg.RGAFI, dlg.RGNBSlots})
            g->SetItemIndex(radio);
        dlg.RBDummy1->SetItemIndex(dummy);
        QCOMPARE(int(dlg.FlagsFromControls()), flags);
    }

    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("uid");
        QTest::addColumn<int>("option");
        QTest::addColumn<DialogStep>("step");
        QTest::addColumn<QString>("request");
        // An empty step: pressOk's test of the step fails, and no prompt is answered.
        const DialogStep none;
        QTest::newRow("Inventory") << "Inventory" << 0 << 0 << none << "x 01 00";
        QTest::newRow("ReadSingleBlock") << "ReadSingleBlock" << 0 << 1 << fields({{"IntEd", 3}}) << "x 20 03 10";
        QTest::newRow("ReadSingleBlock addressed") << "ReadSingleBlock" << 1 << 0 << fields({{"IntEd", 3}})
                                                   << "x 20 03 01 01 02 03 04 05 06 07 08";
        QTest::newRow("WriteSingleBlock") << "WriteSingleBlock" << 0 << 0 << fields({{"IntEd1", 1}}, "AB")
                                          << "x 21 01 41 42 00 00 00";
        QTest::newRow("ReadMultiBlock") << "ReadMultiBlock" << 0 << 0 << fields({{"IntEd1", 0}, {"IntEd2", 1}})
                                        << "x 23 00 01 00";
        // In this row the data comes from no typed text, since fields is given no text argument
        // here.
        QTest::newRow("WriteMultiBlock: TEST") << "WriteMultiBlock" << 0 << 0 << fields({{"IntEd1", 2}, {"IntEd2", 1}})
                                               << "x 24 02 01 54 45 53 54 00 00 00 00 00";
        QTest::newRow("SelectTag") << "SelectTag" << 2 << 0 << none << "x 25 02 01 02 03 04 05 06 07 08";
        QTest::newRow("ResetToReady") << "ResetToReady" << 0 << 0 << none << "x 26 00";
        QTest::newRow("WriteAFI") << "WriteAFI" << 0 << 0 << fields({{"IntEd3", 0x2A}}) << "x 27 2A 00";
        QTest::newRow("WriteDSFID") << "WriteDSFID" << 0 << 0 << fields({{"IntEd3", 0x1F}}) << "x 29 1F 00";
        QTest::newRow("GetSystemInfo") << "GetSystemInfo" << 0 << 0 << none << "x 2B 00";
        QTest::newRow("GetMBlockSecSt") << "GetMBlockSecSt" << 0 << 0 << fields({{"IntEd1", 2}, {"IntEd2", 3}})
                                        << "x 2C 02 03 00";
    }
    void commands()
    {
        QFETCH(QString, command);
        QFETCH(int, uid);
        QFETCH(int, option);
        QFETCH(DialogStep, step);
        QFETCH(QString, request);
        DialogRig rig;
        QVERIFY(rig.open());
        rig.dlg->CBUidFlag->setCurrentIndex(uid);
        rig.dlg->RGOption->SetItemIndex(option);
        rig.choose(command);
        QVERIFY(rig.pressOk(step));
        // Exactly one request per command. takeRequestTexts takes them from the rig, so a command
        // that sent two would fail here.
        QCOMPARE(rig.takeRequestTexts(1), QStringList{request});
        const QStringList memo = rig.memo();
        // The memo opens with the command's name. Either result is accepted, because this test
        // checks the request and not the tag's answer.
        QCOMPARE(memo.first(), command);
        QVERIFY(memo.last() == "command OK" || memo.last() == "command NG");
    }

    // Block 1 and then block 200 on the same dialog. The results must appear in that order, OK
    // then NG, so the result line follows the reader's answer and is not fixed text.
    void resultsFollowTheAnswer()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        rig.choose("ReadSingleBlock");
        QVERIFY(rig.pressOk(fields({{"IntEd", 1}})));
        QVERIFY(rig.pressOk(fields({{"IntEd", 200}})));
        const QStringList memo = rig.memo();
        QCOMPARE(memo.filter(QRegularExpression("^command ")), (QStringList{"command OK", "command NG"}));
        // This line is written by the link, not by the dialog, and reaches Memo1 only through the
        // redirect set up in open.
        QVERIFY2(memo.contains("data(Hex): 00 00 00 00 "), qPrintable(memo.join("|"))); // the link's own lines
    }

    // Data beyond what one request carries is refused with the limit named; nothing is sent.
    void writeMultiBlockBeyondOneRequest_data()
    {
        QTest::addColumn<int>("uid");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("refusal");
        // IntEd2 is 255 here, and the row name counts 256 blocks: 256 × 4 bytes gives the 1024 in
        // the refusal. Without the UID the limit is 251.
        QTest::newRow("256 blocks of 4 bytes")
            << 0 << 255 << "ISO15693_WriteMultiBlock: 1024 バイトのデータは１回で書き込めません（最大 251 バイト）";
        // IntEd2 63 gives 64 blocks, and 64 × 4 is 256 bytes. The addressed limit, 243, is 8 below
        // 251, the length of the UID that the request then carries.
        QTest::newRow("64 blocks, addressed")
            << 1 << 63 << "ISO15693_WriteMultiBlock: 256 バイトのデータは１回で書き込めません（最大 243 バイト）";
    }
    void writeMultiBlockBeyondOneRequest()
    {
        QFETCH(int, uid);
        QFETCH(int, count);
        DialogRig rig;
        QVERIFY(rig.open());
        rig.dlg->CBUidFlag->setCurrentIndex(uid);
        rig.choose("WriteMultiBlock");
        QVERIFY(rig.pressOk(fields({{"IntEd1", 0}, {"IntEd2", count}})));
        QFETCH(QString, refusal);
        QCOMPARE(rig.memo(), (QStringList{"WriteMultiBlock", refusal, "command NG"}));
        // The refusal happens before any byte reaches the reader.
        QCOMPARE(rig.traffic->Sent(), qint64(0));
    }

    void cancelledPromptRunsNothing()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        rig.choose("WriteAFI", true);
        // The loop box is checked but the prompt is cancelled. No request is sent, the memo holds
        // only the name, and no wait box remains.
        QVERIFY(rig.pressOk(Cancel()));
        QCOMPARE(rig.traffic->Sent(), qint64(0));
        QCOMPARE(rig.memo(), QStringList{"WriteAFI"});
        QVERIFY(!rig.dlg->LoopBox());
    }

    void noCommandSelected()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        // -1 clears the combo box's selection; OK must then log the single line "no command" and
        // send nothing.
        rig.dlg->CBCommand->setCurrentIndex(-1);
        QVERIFY(rig.pressOk());
        QCOMPARE(rig.memo(), QStringList{"no command"});
    }

    void loopRunsUntilCancelled()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        rig.choose("Inventory", true);
        rig.cancelLoopAfter(3);
        QVERIFY(rig.pressOk());
        // The wait box is cancelled on the third transmission, so exactly three identical
        // requests, each with its own result line.
        QCOMPARE(rig.takeRequestTexts(3), (QStringList{"x 01 00", "x 01 00", "x 01 00"}));
        QCOMPARE(rig.memo().filter(QRegularExpression("^command ")).size(), 3);
        QVERIFY(!rig.dlg->LoopBox());
        // Cancelling the wait box ends only the loop; the dialog stays open for another command.
        QVERIFY(rig.dlg->isVisible());
    }

    void stayQuietLoopPausesAndWritesNoResults()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        rig.choose("StayQuiet", true);
        rig.cancelLoopAfter(3);
        QVERIFY(rig.pressOk());
        // StayQuiet is sent with kUid, and in a loop it writes no "command " result lines at all,
        // unlike Inventory above.
        const QString quiet = "x 02 00 01 02 03 04 05 06 07 08";
        QCOMPARE(rig.takeRequestTexts(3), (QStringList{quiet, quiet, quiet}));
        QVERIFY(rig.memo().filter(QRegularExpression("^command ")).isEmpty());
    }

    void closingTheDialogEndsTheLoop()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        rig.choose("GetSystemInfo", true);
        // Single-shot: the dialog's Cancel is clicked on the first transmission only. The loop
        // must stop after that one request and the dialog must close.
        QObject::connect(rig.reader.get(), &qv5sim::Device::transmit, rig.dlg.get(), [&rig] { rig.dlg->CancelBtn->click(); },
                         Qt::SingleShotConnection);
        QVERIFY(rig.pressOk());
        QCOMPARE(rig.takeRequestTexts(1), QStringList{"x 2B 00"});
        QVERIFY(!rig.dlg->isVisible());
    }

    void memoIsClearedAtItsLimit()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        // The memo is filled to exactly MemoLineLimit lines. The next AddMemo clears them and
        // keeps only its own line.
        for (int i = 0; i < TCoomandDlg1::MemoLineLimit; ++i)
            rig.dlg->Memo1->AppendLine(QString::number(i));
        rig.dlg->AddMemo("command OK");
        QCOMPARE(rig.memo(), QStringList{"command OK"});
    }

    void linkLogGoesToTheDialogWhileItIsOpen()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        TTComXDlg &link = *rig.window->Link();
        // Before the dialog opens, the link logs into the main window's memo.
        QVERIFY(link.LogMemo == rig.window->Memo1);
        bool redirected = false;
        QVERIFY(rig.run("N14", {[&](qv5test::ModalDialog &d) {
                            auto *dlg = qobject_cast<TCoomandDlg1 *>(d.Widget());
                            QVERIFY(dlg);
                            // Read while the dialog is modal: during that time the link's log must
                            // point at the dialog's memo.
                            redirected = link.LogMemo == dlg->Memo1;
                            dlg->CBCommand->setCurrentIndex(dlg->CBCommand->findText("Inventory"));
                            dlg->OKBtn->click();
                            QVERIFY(dlg->Memo1->Lines().contains("ISO15693_Inventory受信"));
                            d.PressCancel();
                        }}));
        QVERIFY(redirected);
        QVERIFY(link.LogMemo == rig.window->Memo1);
        // The received line logged while the dialog was open must not reach the main log, while a
        // line logged after it closed must reach it.
        QVERIFY(!rig.takeLog().contains("ISO15693_Inventory受信"));
        link.DispLog("after");
        QVERIFY(rig.takeLog().contains("after"));
    }
};

QTEST_MAIN(CommandDlgTest)
#include "tst_commanddlg.moc"
