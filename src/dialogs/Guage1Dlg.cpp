/*
 * A modeless progress box with Cancel. The constructor builds a caption panel with the Cancel
 * button and a progress panel. Each show that is not a restore resets fRunning to 1 and centres
 * the window. Cancel, or Escape through reject, sets fRunning to 0 for the caller that polls it.
 */
#include "dialogs/Guage1Dlg.h"

#include "dialogs/ValueDialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QFrame *NewPanel(const QString &name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    return panel;
}

} // namespace

TGuage1Dlg::TGuage1Dlg(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
    , fRunning(1)
{
    setWindowTitle(QStringLiteral("変換実行中"));
    auto *layout = new QVBoxLayout(this);
    // The window keeps the fixed size of its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Panel1 = NewPanel(QStringLiteral("Panel1"), this);
    auto *top = new QVBoxLayout(Panel1);
    Label1 = NewLabel(QStringLiteral("Label1"), QString(), Panel1);
    Label1->setAlignment(Qt::AlignCenter);
    const QFontMetrics metrics = Label1->fontMetrics();
    // Wide enough for that sample text plus margin, and two lines high.
    Label1->setFixedSize(metrics.horizontalAdvance(QStringLiteral("------- Check QV5 R/W ----------")) + 48,
                         metrics.height() * 2);
    Button1 = new QPushButton(QStringLiteral("&Cancel"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    top->addWidget(Label1, 0, Qt::AlignHCenter);
    top->addWidget(Button1, 0, Qt::AlignHCenter);
    layout->addWidget(Panel1);

    Panel2 = NewPanel(QStringLiteral("Panel2"), this);
    auto *bottom = new QVBoxLayout(Panel2);
    ProgressBar1 = new QProgressBar(Panel2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    bottom->addWidget(ProgressBar1);
    layout->addWidget(Panel2);
    KeepTitleInView(this, layout);

    connect(Button1, &QPushButton::clicked, this, &TGuage1Dlg::Button1Click);
}

void TGuage1Dlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // restored from minimised: no new wait
    fRunning = 1;
    CenterOnScreen(this);
}

// A window of its own: disabling the owner leaves it enabled, its text as readable as ever.
void TGuage1Dlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // WA_ForceDisabled is set only when this window itself was disabled, so only a disable
    // inherited from the owner is undone.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && !testAttribute(Qt::WA_ForceDisabled))
        setEnabled(true);
}

void TGuage1Dlg::Button1Click()
{
    fRunning = 0;
    // Modal use ends exec with 2; modeless use only clears the flag.
    if (isModal())
        done(2);
}

void TGuage1Dlg::closeEvent(QCloseEvent *event)
{
    // No close box: the window manager cannot close it, only its caller.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

void TGuage1Dlg::reject()
{
    // While Cancel is hidden or disabled, Escape does nothing and the box stays up.
    if (Button1->isVisibleTo(this) && Button1->isEnabled())
        Button1->click();
}
