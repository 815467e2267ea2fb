#pragma once
#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

// Wait box for long runs, shown modeless while the caller pumps events and polls fRunning:
// 1 from creation and from each show, 0 once the user pressed Cancel. The caller sets the
// caption and Label1 and hides Button1 or Panel2 as the wait needs. It has no close box;
// Escape counts as Cancel while Cancel is shown. It stays enabled while its owner is
// disabled for the run it waits on.
class TGuage1Dlg : public QDialog {
    Q_OBJECT

public:
    explicit TGuage1Dlg(QWidget *owner = nullptr);

    QFrame *Panel1;
    QLabel *Label1;
    QPushButton *Button1;
    QFrame *Panel2;
    QProgressBar *ProgressBar1;

    int fRunning;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void Button1Click();
};
