#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class TTComXDlg;

// The controls of a dialog that send to the reader (or whose result is sent over what a
// running exchange still fills in): greyed while a wait of the link runs, as the menus
// refuse and the poll timers skip their tick, so that one exchange runs at a time. Each
// control comes back as it was when the wait ends. Owned by the dialog.
class SendingControls : public QObject {
    Q_OBJECT
public:
    SendingControls(const TTComXDlg &link, QWidget *dialog, const QList<QWidget *> &controls);

private:
    void exchangeRunning(bool running);

    QList<QPointer<QWidget>> controls_;
    QList<QPointer<QWidget>> greyed_; // the controls this guard disabled
};
