// Every item of the menu table, pop-up and tool bar run once against a simulated device,
// in the expert menu state: each returns, and shows a dialog or logs what it did.
// Dialogs are accepted with their start values the first time they show and cancelled
// after that; questions are answered No. Every window shown fits a 1366×768 screen with its
// title bar, and is wide enough for its title. With QV5_SCREENSHOT_DIR set, the first
// showing of each dialog is saved there.
#include "MainWindowRig.h"
#include "GateDevice.h"
#include "InProcessTransport.h"
#include "commands/MenuTable.h"
#include "WindowFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QtTest>

namespace {

// Dialogs whose OK would reach beyond the simulated devices: the ping sweep of a network,
// and the TCP/IP settings, whose OK would move the link away from the simulated device for
// the rest of the walk.
const QSet<QString> kCancelled = {"PingDlg", "SetTCPIPDlg"};

// Answers whatever window an item shows.
class Responder : public QObject {
public:
    explicit Responder(QString shotDir) : shotDir_(std::move(shotDir))
    {
        qApp->installEventFilter(this);
        connect(&timer_, &QTimer::timeout, this, &Responder::poll);
        timer_.start(5);
    }

    void BeginItem()
    {
        shownThisItem_.clear();
        shown_ = 0;
    }
    int Shown() const { return shown_; }
    // The windows shown that do not fit, each as "class-name-title: what".
    QStringList Misfits() const { return misfits_.values(); }
    // Windows an item left open without a modal loop (count windows and the like).
    void CloseLeftOpen(QWidget *mainWindow)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != mainWindow && w->isVisible() && !qobject_cast<QMenu *>(w))
                w->close();
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType()) {
            auto *w = static_cast<QWidget *>(object);
            if (w->isWindow())
                pending_.append(w);
            if (w->isWindow() && !qobject_cast<QMenu *>(w))
                if (const QString what = qv5test::WindowMisfit(w); !what.isEmpty())
                    misfits_.insert(kindOf(w) + "-" + w->windowTitle() + ": " + what);
        }
        return false;
    }

private:
    void poll()
    {
        for (qsizetype i = 0; i < pending_.size(); ++i) {
            QWidget *w = pending_[i];
            if (!w || !w->isVisible()) {
                pending_.removeAt(i--);
                continue;
            }
            const bool modal = w == QApplication::activeModalWidget() || qobject_cast<QMenu *>(w);
            if (!modal || QGuiApplication::focusWindow() != w->windowHandle())
                continue;
            pending_.removeAt(i);
            answer(w);
            if (w && w->isVisible())
                pending_.append(w); // still open (its OK runs a command): cancelled next time
            return;
        }
    }

    void answer(QWidget *w)
    {
        ++shown_;
        const QString kind = kindOf(w);
        const QString shot = kind + "-" + w->windowTitle();
        if (!shotDir_.isEmpty() && !shotKinds_.contains(shot)) {
            shotKinds_.insert(shot);
            w->grab().save(QDir(shotDir_).filePath(QString(shot).replace('/', '_') + ".png"));
        }
        const bool again = shownThisItem_.contains(kind);
        shownThisItem_.insert(kind);
        if (auto *menu = qobject_cast<QMenu *>(w)) {
            menu->close();
        } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
            QAbstractButton *no = box->button(QMessageBox::No);
            QAbstractButton *button = no ? no : static_cast<QAbstractButton *>(box->defaultButton());
            (button ? button : box->buttons().value(0))->click();
        } else if (auto *ok = w->findChild<QAbstractButton *>(QStringLiteral("OKBtn"));
                   !again && !kCancelled.contains(w->objectName()) && !qobject_cast<QFileDialog *>(w) && ok &&
                   ok->isVisible() && ok->isEnabled()) {
            ok->click();
        } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
            dialog->reject();
        } else {
            w->close();
        }
    }

    static QString kindOf(QWidget *w) { return QString::fromLatin1(w->metaObject()->className()) + "-" + w->objectName(); }

    const QString shotDir_;
    QSet<QString> misfits_;
    QTimer timer_;
    QList<QPointer<QWidget>> pending_;
    QSet<QString> shotKinds_;
    QSet<QString> shownThisItem_;
    int shown_ = 0;
};

// The top-level menu an entry sits in ("" for pop-up and tool bar).
QString topMenuOf(const MenuEntry &entry)
{
    QString parent = QString::fromLatin1(entry.parent);
    for (;;) {
        const auto it = std::find_if(std::begin(kMainMenu), std::end(kMainMenu),
                                     [&](const MenuEntry &e) { return parent == QLatin1String(e.name); });
        if (it == std::end(kMainMenu) || !*it->parent)
            return it == std::end(kMainMenu) ? QString() : parent;
        parent = QString::fromLatin1(it->parent);
    }
}

// Items that neither show a window nor log a line when they work: the clipboard copy, the
// grid clear, the tool button without a task, and the restart, which runs silently.
const QSet<QString> kQuietItems = {"Copy1", "MnGridClr", "ToolButton2", "MnRestart"};
// Items run against the gate device.
bool isGateItem(const MenuEntry &e)
{
    const QString top = topMenuOf(e);
    return top == QLatin1String("MnGateCmd") || top == QLatin1String("K7141");
}
// Items left out of the walk: ending the program (run on its own below).
const QSet<QString> kNotWalked = {"FileExit1"};

struct SmokeRig : MainWindowRig {
    qv5sim::GateDevice gate;

    bool startFor(bool gateDevice)
    {
        if (!start(kEveryOptionalMenu))
            return false;
        if (gateDevice) {
            window->Link()->SetTransport(std::make_unique<InProcessTransport>(&gate));
            window->Link()->OpenPort();
        }
        return window->Link()->IsPortOpen();
    }

    // Command mode and the expert menus, as a user in the know would have them.
    void expertCommandMode()
    {
        window->ShowExpertMenus(true);
        window->ReaderSettings().EnableCmdMenus(true);
    }
};

} // namespace

class SmokeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { platform::SetTickOffsetForTest(0); }

    void everyItemReturnsAndShowsWhatItDid_data()
    {
        QTest::addColumn<bool>("gateDevice");
        QTest::newRow("reader") << false;
        QTest::newRow("gate") << true;
    }
    void everyItemReturnsAndShowsWhatItDid()
    {
        QFETCH(bool, gateDevice);
        SmokeRig rig;
        QVERIFY(rig.startFor(gateDevice));
        Responder responder(qEnvironmentVariable("QV5_SCREENSHOT_DIR"));
        QStringList silent;
        int walked = 0;
        for (const MenuEntry &e : kMainMenu) {
            const QString name = QString::fromLatin1(e.name);
            if (!*e.handler || kNotWalked.contains(name) || isGateItem(e) != gateDevice)
                continue;
            rig.expertCommandMode();
            QAction *action = rig.window->Menus().Action(name);
            action->setEnabled(true);
            rig.window->Memo1->Clear();
            responder.BeginItem();
            qInfo("%s", e.name);
            action->trigger();
            responder.CloseLeftOpen(rig.window.get());
            ++walked;
            const int lines = rig.window->Memo1->LineCount();
            const int shown = responder.Shown();
            rig.window->Menus().Action("MnSetCmd1")->trigger(); // back to command mode (F5)
            if (lines == 0 && shown == 0 && !kQuietItems.contains(name))
                silent.append(name);
            QVERIFY2(rig.window->isVisible(), qPrintable(name));
        }
        QVERIFY(walked > 0);
        QVERIFY2(silent.isEmpty(), qPrintable("no dialog and no log line: " + silent.join(' ')));
        const QStringList misfits = responder.Misfits();
        QVERIFY2(misfits.isEmpty(), qPrintable("windows that do not fit:\n" + misfits.join('\n')));
    }

    void exitEndsTheProgram()
    {
        SmokeRig rig;
        QVERIFY(rig.startFor(false));
        rig.window->Menus().Action("FileExit1")->trigger();
        QTRY_VERIFY(!rig.window->isVisible());
    }
};

QTEST_MAIN(SmokeTest)
#include "tst_smoke.moc"
