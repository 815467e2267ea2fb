#pragma once
#include "controls/BitFieldBinder.h"
#include "dialogs/ValueDialog.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class GuardedPollTimer;
class QLabel;
class QPushButton;
class TPageControl;
class TIntEdit;
class TRadioGroup;
class TTComXDlg;

// "人数カウントデータ": the count values of a record, page "K390" (two-gate record) or
// page "K714" (three-passage record); the opener shows one of them.
class TMCountValue : public TValueDialog {
    Q_OBJECT
public:
    explicit TMCountValue(QWidget *owner);
    // Shows the page of the three-passage record (k714) or of the two-gate record.
    void ShowPage(bool k714);
    // Fills and packs the record of a page.
    BitFieldBinder &Binder(bool k714) { return *binders_[k714 ? 1 : 0]; }

    TPageControl *PageControl1;

private:
    std::array<std::unique_ptr<BitFieldBinder>, 2> binders_;
};

// A live people-count window: shows the gate's counts, polls them in manual mode, takes
// the records the gate pushes and appends the shown counts to a CSV log on "保存(&S)".
class TGateCountWindow : public QDialog {
    Q_OBJECT
public:
    struct Layout;
    ~TGateCountWindow() override;

    // Labels "0", a poll every second, manual mode.
    void Start();
    int ShowModal() { return exec(); }
    // Shows a record when it holds all of its bytes.
    void ShowRecord(std::span<const std::uint8_t> record);

    void Timer1Timer();
    void RadioGroup1Click();
    void IntEdit1Change();
    void IntEdit1Enter();
    void OKBtnClick();
    // Each gives an empty text or the message naming the file.
    QString WriteLogHeader(const QString &path);
    QString WriteLogRow(const QString &path);

    TRadioGroup *RadioGroup1;
    TIntEdit *IntEdit1;
    GuardedPollTimer *Timer1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    int fPolling = 0;
    const QString LogPath;

protected:
    // logPath: the INI value; an empty one is filled in with folder + the layout's file name.
    TGateCountWindow(QWidget *owner, TTComXDlg &link, const Layout &layout, QString &logPath, const QString &folder);
    // Reads the counts from the gate as a record; false when the gate did not answer them.
    virtual bool ReadCounts(std::vector<std::uint8_t> &record) = 0;
    TTComXDlg &link_;

    // Polls only while the window is shown: a minimise stops them, a restore starts them
    // again with a poll at once, so that the counts shown (and saved) are not those of before.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *label(int sensor, int kind) const;
    void syncTimer();

    const Layout &layout_;
    std::vector<std::array<QLabel *, 2>> labels_; // per sensor: people, alarms
    bool timerEnabled_ = false;
    bool pollOnShow_ = false; // polls were stopped by a hide
};

// "人数カウントダイアログ": the two-gate counter.
class TGateCountDlg : public TGateCountWindow {
    Q_OBJECT
public:
    TGateCountDlg(QWidget *owner, TTComXDlg &link, QString &logPath, const QString &folder);

protected:
    bool ReadCounts(std::vector<std::uint8_t> &record) override;
};

// "人数カウントダイアログ２": the three-passage counter.
class TGateCount2Dlg : public TGateCountWindow {
    Q_OBJECT
public:
    TGateCount2Dlg(QWidget *owner, TTComXDlg &link, QString &logPath, const QString &folder);

protected:
    bool ReadCounts(std::vector<std::uint8_t> &record) override;
};
