/*
 * Greys the listed dialog controls while the link's exchange runs. When the exchange stops, it
 * re-enables only the ones it disabled itself; controls already deleted are null in their QPointer
 * and are skipped.
 */
#include "dialogs/SendingControls.h"

#include "link/ComXDlg.h"

SendingControls::SendingControls(const TTComXDlg &link, QWidget *dialog, const QList<QWidget *> &controls)
    : QObject(dialog)
{
    for (QWidget *control : controls)
        controls_.append(control);
    connect(&link, &TTComXDlg::ExchangeRunningChanged, this, &SendingControls::exchangeRunning);
    // An exchange already running at construction sends no change signal, so the controls are
    // greyed at once.
    if (link.ExchangeRunning())
        exchangeRunning(true);
}

void SendingControls::exchangeRunning(bool running)
{
    if (!running) {
        for (const QPointer<QWidget> &control : std::as_const(greyed_))
            if (control)
                control->setEnabled(true);
        // Emptied so that the next run records afresh.
        greyed_.clear();
        return;
    }
    for (const QPointer<QWidget> &control : std::as_const(controls_)) {
        // A control disabled for its own reason stays so afterwards.
        if (control && !control->testAttribute(Qt::WA_Disabled)) {
            control->setEnabled(false);
            greyed_.append(control);
        }
    }
}
