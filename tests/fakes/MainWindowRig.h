#pragma once
// The main window started against the simulated reader, with helpers to run menu items,
// answer their dialogs and read the requests the reader got.
#include "FrameBytes.h"
#include "StartedWindow.h"
#include "readercfg/ReaderSettingsCommands.h"
#include "eeprom/EepromCommands.h"
#include "commands/MenuSet.h"
#include "platform/TickCount.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QTimer>
#include <functional>

using DialogStep = std::function<void(qv5test::ModalDialog &)>;
Q_DECLARE_METATYPE(DialogStep)

// While it lives, a response wait times out as soon as it lets the event loop run (only
// while when() holds, when given).
class ExpiringWaits {
public:
    explicit ExpiringWaits(std::function<bool()> when = {})
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, when = std::move(when)] {
            if (!when || when())
                platform::SetTickOffsetForTest(offset_ += 2500);
        });
        timer_.start(1);
    }
    ~ExpiringWaits() { platform::SetTickOffsetForTest(0); }

private:
    QTimer timer_;
    std::uint32_t offset_ = 0;
};

// Option keys that show every optional menu and item.
inline const QByteArray kEveryOptionalMenu = "fGateCmd=1\nfK714=1\nfK714Cmd=1\nEnabLockBlock=1\nfCmdOutpStr=1\n"
                                             "fDispEXTSet1=1\nfCustomCmd1=1\nfUseInv16SlotsCmd=1\nfVER121=1\n"
                                             "fCommComand=1\nfTagTest1=1\nfSetBuzFreq=1\n";

inline const QStringList kOneTag{"uid=E004010000000001,blocks=8,size=4,text=ABCD"};

struct MainWindowRig : StartedWindow {
    bool start(const QByteArray &ini = QByteArray(), qv5sim::ReaderOptions options = {})
    {
        return StartedWindow::start(ini, kOneTag, options);
    }

    // Runs a menu item or tool button; each dialog it shows takes the next step.
    bool run(const char *item, const QList<DialogStep> &steps = {})
    {
        qv5test::ModalDriver driver;
        for (const DialogStep &step : steps)
            driver.Next(step);
        window->Menus().Action(QString::fromLatin1(item))->trigger();
        if (driver.WaitDone())
            return true;
        qWarning("%s: %s", item, qPrintable(driver.Failure()));
        return false;
    }

    // Runs the item and tells whether it showed a dialog (which is then cancelled).
    bool showsDialog(const char *item)
    {
        bool shown = false;
        qv5test::ModalDriver driver;
        driver.Next([&shown](qv5test::ModalDialog &d) {
            shown = true;
            d.PressCancel();
        }, 100);
        window->Menus().Action(QString::fromLatin1(item))->trigger();
        return shown;
    }

    // The requests the reader got since the last call, at least atLeast of them, each as its
    // code character and data in hex ("N 70 0C 01 05 12").
    QStringList takeRequestTexts(int atLeast = 0)
    {
        QList<QByteArray> frames;
        if (!QTest::qWaitFor([&] { return (frames = SplitFrames(requests)).size() >= atLeast; }, 3000))
            QTest::qFail("the reader got too few requests", __FILE__, __LINE__);
        requests.clear();
        QStringList texts;
        for (const QByteArray &f : frames)
            texts.append((QString(QChar(f[2])) + " " + f.mid(4, f.size() - 7).toHex(' ').toUpper()).trimmed());
        return texts;
    }

    // Runs a link request and its wait, quietly, to put the reader into a state.
    void prepare(const std::function<void(TTComXDlg &)> &request)
    {
        TTComXDlg &link = *window->Link();
        const int tx = link.fDispTxInfo;
        link.fDispTxInfo = 0;
        request(link);
        link.WaitAck();
        link.fDispTxInfo = tx;
        takeRequestTexts();
        window->Memo1->Clear();
    }

    // From now on the reader hears nothing: frames for another reader ID get no answer.
    void silenceReader() { window->Link()->IDNo = 0x5A; }

    // Runs item with the reader silent; each response wait times out at once.
    bool runUnanswered(const char *item, const QList<DialogStep> &steps = {})
    {
        silenceReader();
        ExpiringWaits expiring;
        return run(item, steps);
    }

    // Runs item with the reader silent and returns the text of the message box it shows
    // (empty for any other dialog), closing it with OK.
    QString unansweredMessage(const char *item)
    {
        QString shown;
        if (!runUnanswered(item, {[&shown](qv5test::ModalDialog &d) {
                shown = d.MessageText();
                d.PressOk();
            }}))
            QTest::qFail("the item showed no dialog", __FILE__, __LINE__);
        return shown;
    }

    // The log without the socket read events, which the link writes whatever its settings.
    QStringList takeHandlerLog()
    {
        QStringList lines = takeLog();
        lines.removeAll(QStringLiteral("ServerSocket1ClientRead"));
        return lines;
    }

    QByteArray area1() const { return reader->eepromArea1(); }
};


// The command menus of the menu bar that are enabled (greyed outside command mode).
inline QStringList EnabledCommandMenus(TQV5AppForm &window)
{
    QStringList on;
    for (const char *name : {"MnISO15693", "MnMyd1", "MnCustom", "MnDebug1", "MnSet1"})
        if (window.Menus().Action(QString::fromLatin1(name))->isEnabled())
            on.append(QString::fromLatin1(name));
    return on;
}
inline const QStringList kAllCommandMenus{"MnISO15693", "MnMyd1", "MnCustom", "MnDebug1", "MnSet1"};

// The value a dialog field shows: Value, ItemIndex, a combo box's index or a check box's state.
inline qint64 ShownValue(qv5test::ModalDialog &d, const char *name)
{
    QWidget *field = d.Find(QString::fromLatin1(name));
    if (!field)
        return -1000;
    for (const char *property : {"Value", "ItemIndex"})
        if (field->metaObject()->indexOfProperty(property) >= 0)
            return field->property(property).toLongLong();
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return combo->currentIndex();
    if (auto *check = qobject_cast<QAbstractButton *>(field))
        return check->isChecked() ? 1 : 0;
    return -1000;
}

using FieldValues = QList<QPair<const char *, qint64>>;

// Checks what the fields show, enters new values and presses the OK button.
inline DialogStep Expect(FieldValues shown, FieldValues entered = {}, const char *ok = "OKBtn")
{
    return [=](qv5test::ModalDialog &d) {
        for (const auto &[name, value] : shown)
            QVERIFY2(ShownValue(d, name) == value,
                     qPrintable(QStringLiteral("%1 shows %2, not %3").arg(name).arg(ShownValue(d, name)).arg(value)));
        for (const auto &[name, value] : entered)
            d.SetValue(QString::fromLatin1(name), value);
        d.Press(QString::fromLatin1(ok));
    };
}

inline DialogStep Cancel()
{
    return [](qv5test::ModalDialog &d) { d.PressCancel(); };
}
