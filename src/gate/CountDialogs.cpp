/*
 * Builds the count dialogs: TMCountValue, a two-page dialog that binds edit controls to the values
 * of a two-gate or a three-passage record, and TGateCountWindow, the live counter shared by the
 * two-gate and three-passage windows. A Layout table sets each window's sensors, headings, log
 * columns, default log file and record size. The base class builds its group boxes and labels from
 * that table, and the subclasses only supply ReadCounts. Records reach the labels either from the
 * poll timer in manual mode (Timer1Timer, then ReadCounts, then ShowRecord) or from the gate's
 * pushes through ShowRecord. The opener calls Start before ShowModal, and saving appends the
 * labels' texts to a CP932 CSV log, writing the header first when the file is missing.
 */
#include "gate/CountDialogs.h"

#include "controls/GroupCaption.h"
#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "dialogs/BitFieldPages.h"
#include "dialogs/ValueDialog.h"
#include "gate/CountRecords.h"
#include "link/ComXDlg.h"
#include "link/PollTimer.h"
#include "platform/CodePage.h"
#include "platform/FileWriter.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include "controls/PageControl.h"
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <utility>

using namespace bitpages;

namespace {

using K = Kind;
// Converts the interval edit's seconds to timer milliseconds.
constexpr std::int32_t kMsPerSecond = 1000;

// clang-format off
const PageControl kK390Values[] = {
    {{"S1Mcount", 0, 0, 32},  K::Value, "赤外線センサー１の人数カウント値"},
    {{"S2Mcount", 4, 0, 32},  K::Value, "赤外線センサー２の人数カウント値"},
    {{"S1Acount", 8, 0, 16},  K::Value, "赤外線センサー１のアラームカウント値"},
    {{"S2Acount", 10, 0, 16}, K::Value, "赤外線センサー２のアラームカウント値"},
};
// Three groups with the same 12-byte layout as K390, at offsets 0, 12 and 24, covering sensors 1
// to 6.
const PageControl kK714Values[] = {
    {{"EdCount1",  0, 0, 32},  K::Value, "赤外線センサー１の人数カウント値"},
    {{"EdCount2",  4, 0, 32},  K::Value, "赤外線センサー２の人数カウント値"},
    {{"EdCount3",  8, 0, 16},  K::Value, "赤外線センサー１のアラームカウント値"},
    {{"EdCount4",  10, 0, 16}, K::Value, "赤外線センサー２のアラームカウント値"},
    {{"EdCount5",  12, 0, 32}, K::Value, "赤外線センサー３の人数カウント値"},
    {{"EdCount6",  16, 0, 32}, K::Value, "赤外線センサー４の人数カウント値"},
    {{"EdCount7",  20, 0, 16}, K::Value, "赤外線センサー３のアラームカウント値"},
    {{"EdCount8",  22, 0, 16}, K::Value, "赤外線センサー４のアラームカウント値"},
    {{"EdCount9",  24, 0, 32}, K::Value, "赤外線センサー５の人数カウント値"},
    {{"EdCount10", 28, 0, 32}, K::Value, "赤外線センサー６の人数カウント値"},
    {{"EdCount11", 32, 0, 16}, K::Value, "赤外線センサー５のアラームカウント値"},
    {{"EdCount12", 34, 0, 16}, K::Value, "赤外線センサー６のアラームカウント値"},
};
// clang-format on
const Page kValuePages[] = {{"K390", kK390Values}, {"K714", kK714Values}};

const char *const kGates[] = {"ゲート１", "ゲート２"};
// Sensor order: 2p-1 is passage p in and 2p is passage p out, matching gatecount::SlotOf.
const char *const kPassages[] = {"通路１（入）", "通路１（出）", "通路２（入）", "通路２（出）", "通路３（入）", "通路３（出）"};
const char *const kPassageHeadings[] = {"通路１", "通路２", "通路３"};
const char *const kInOutHeadings[] = {"入", "出"};
const char *const kTwoGateColumns[] = {"日付", "時刻", "人数１", "アラーム１", "人数２", "アラーム２"};
const char *const kThreePassageColumns[] = {
    "日付", "時刻", "人数１（入）", "アラーム１（入）", "人数１（出）", "アラーム１（出）", "人数２（入）", "アラーム２（入）",
    "人数２（出）", "アラーム２（出）", "人数３（入）", "アラーム３（入）", "人数３（出）", "アラーム３（出）"};

QStringList texts(std::span<const char *const> list)
{
    QStringList out;
    for (const char *t : list)
        out.append(QString::fromUtf8(t));
    return out;
}

// Fills an empty INI path in place with folder plus file name, so the caller's setting keeps that
// path for later openings.
QString filledIn(QString &logPath, const QString &folder, const char *fileName)
{
    if (logPath.isEmpty())
        logPath = folder + QString::fromLatin1(fileName);
    return logPath;
}

} // namespace

// ---- Count values ----------------------------------------------------------------------

TMCountValue::TMCountValue(QWidget *owner) : TValueDialog(owner)
{
    setObjectName(QStringLiteral("MCountValue"));
    setWindowTitle(QStringLiteral("人数カウントデータ"));
    OKBtn->setObjectName(QStringLiteral("OkBtn"));
    OKBtn->setText(QStringLiteral("設定"));
    CancelBtn->setText(QStringLiteral("Close"));
    // Each page gets its own binder over only that page's fields, so Binder(k714) fills and packs
    // the record of one page only. binders_ holds two, one for each entry of kValuePages.
    const std::vector<PageSubset> pages = wholePages(kValuePages);
    PageControl1 = newPageControl(this, pages, false);
    Content()->addWidget(PageControl1);
    for (size_t i = 0; i < pages.size(); ++i) {
        PageControl1->widget(int(i))->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        binders_[i] = std::make_unique<BitFieldBinder>(this, fieldsOf(std::span(&pages[i], 1)));
    }
}

// Exactly one page is visible, and the current index is moved to it so the hidden page is never
// the one shown.
void TMCountValue::ShowPage(bool k714)
{
    PageControl1->SetPageVisible(0, !k714);
    PageControl1->SetPageVisible(1, k714);
    PageControl1->setCurrentIndex(k714 ? 1 : 0);
}

// ---- Live count windows ----------------------------------------------------------------

struct TGateCountWindow::Layout {
    const char *name;
    const char *caption;
    std::span<const char *const> sensors; // group box captions, sensor 1 first
    std::span<const char *const> columns; // log header
    const char *logFile;                  // file name of an empty log path
    // The number of bytes a record must hold before ShowRecord shows it; this also fixes how many
    // values are shown.
    int recordSize;
    // Headings beside and above the boxes, which then stand two in a row under them.
    std::span<const char *const> rowHeadings = {};
    std::span<const char *const> columnHeadings = {};
};

TGateCountWindow::TGateCountWindow(QWidget *owner, TTComXDlg &link, const Layout &layout, QString &logPath,
                                   const QString &folder)
    : QDialog(owner)
    , RadioGroup1(NewRadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("カウントモード"),
                                {QStringLiteral("マニュアル"), QStringLiteral("オート")}, this))
    , IntEdit1(NewIntEdit(QStringLiteral("IntEdit1"), this))
    , Timer1(new GuardedPollTimer(link, kMsPerSecond, this))
    , OKBtn(new QPushButton(QStringLiteral("保存(&S)"), this))
    , CancelBtn(new QPushButton(QStringLiteral("キャンセル(&C)"), this))
    , LogPath(filledIn(logPath, folder, layout.logFile))
    , link_(link)
    , layout_(layout)
{
    setObjectName(QString::fromLatin1(layout.name));
    setWindowTitle(QString::fromUtf8(layout.caption));
    auto *top = new QVBoxLayout(this);
    auto *counts = new QGridLayout;
    top->addLayout(counts);
    // Only row headings are checked, so column headings are offset correctly only in a layout that
    // sets both, as the three-passage layout does.
    const int headed = layout.rowHeadings.empty() ? 0 : 1; // rows and columns taken by headings
    for (size_t r = 0; r < layout.rowHeadings.size(); ++r)
        counts->addWidget(new QLabel(QString::fromUtf8(layout.rowHeadings[r]), this), int(r) + headed, 0);
    for (size_t c = 0; c < layout.columnHeadings.size(); ++c)
        counts->addWidget(new QLabel(QString::fromUtf8(layout.columnHeadings[c]), this), 0, int(c) + headed,
                          Qt::AlignHCenter);
    for (size_t s = 0; s < layout.sensors.size(); ++s) {
        auto *box = new QGroupBox(QString::fromUtf8(layout.sensors[s]), this);
        KeepCaptionInFull(box);
        auto *grid = new QGridLayout(box);
        std::array<QLabel *, 2> pair{};
        const char *const kinds[][2] = {{"人数", "人"}, {"アラーム", "回"}};
        for (int k = 0; k < 2; ++k) {
            // Names come from (sensor, kind), e.g. sensor 3 with alarms gives "STG3Count2".
            // label() finds the label by its position in labels_, not by its name.
            pair[size_t(k)] = NewLabel(gatecount::LabelName({int(s) + 1, k + 1}), QStringLiteral("0"), box);
            pair[size_t(k)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(new QLabel(QString::fromUtf8(kinds[k][0]), box), k, 0);
            grid->addWidget(pair[size_t(k)], k, 1);
            grid->addWidget(new QLabel(QString::fromUtf8(kinds[k][1]), box), k, 2);
        }
        labels_.push_back(pair);
        // Two boxes per row: sensor index s goes to row s/2 and column s%2, e.g. s=3 (passage 2
        // out) goes to row 1, column 1, before the heading offset is added.
        counts->addWidget(box, int(s / 2) + headed, int(s % 2) + headed);
    }
    top->addWidget(RadioGroup1);
    auto *interval = new QHBoxLayout;
    interval->addWidget(new QLabel(QStringLiteral("マニュアル時のデータ読み込みタイミング"), this));
    interval->addWidget(IntEdit1);
    interval->addWidget(new QLabel(QStringLiteral("秒"), this));
    top->addLayout(interval);
    // Range 0 to int32 max, where 0 stops polling (see syncTimer).
    SetIntField(IntEdit1, 10, 0, std::numeric_limits<std::int32_t>::max(), 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {OKBtn, CancelBtn})
        buttons->addWidget(b);
    top->addLayout(buttons);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    Timer1->setObjectName(QStringLiteral("Timer1"));

    connect(Timer1, &GuardedPollTimer::Poll, this, &TGateCountWindow::Timer1Timer);
    connect(RadioGroup1, &TRadioGroup::Click, this, &TGateCountWindow::RadioGroup1Click);
    connect(IntEdit1, &TIntEdit::OnChange, this, &TGateCountWindow::IntEdit1Change);
    connect(IntEdit1, &TIntEdit::OnEnter, this, &TGateCountWindow::IntEdit1Enter);
    connect(OKBtn, &QPushButton::clicked, this, &TGateCountWindow::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The log exists from the first opening on; a path that cannot be written is told once
    // and the window counts all the same.
    if (!QFileInfo::exists(LogPath))
        if (const QString problem = WriteLogHeader(LogPath); !problem.isEmpty())
            ShowMessage(owner, problem);
}

TGateCountWindow::~TGateCountWindow() = default;

// Resets the labels to "0", the interval to 1 s and the mode to manual, and enables the timer.
// pollOnShow_ is cleared so the first show does not trigger an immediate poll.
void TGateCountWindow::Start()
{
    for (const auto &pair : labels_)
        for (QLabel *l : pair)
            l->setText(QStringLiteral("0"));
    IntEdit1->SetValue(1);
    Timer1->SetInterval(kMsPerSecond);
    RadioGroup1->SetItemIndex(0);
    timerEnabled_ = true;
    pollOnShow_ = false;
    syncTimer();
}

// sensor and kind are 1-based, as in CountSlot.
QLabel *TGateCountWindow::label(int sensor, int kind) const
{
    return labels_[size_t(sensor - 1)][size_t(kind - 1)];
}

void TGateCountWindow::ShowRecord(std::span<const std::uint8_t> record)
{
    // A short record is dropped whole, so no label is partly updated.
    if (int(record.size()) < layout_.recordSize)
        return;
    // The number of values is recordSize / 12 * 4, so 12 bytes give 4 values and 36 give 12. For
    // example, index 5 is group 1, k 1, which is sensor 4, people.
    for (int i = 0; i < layout_.recordSize / gatecount::kGroupSize * gatecount::kValuesPerGroup; ++i) {
        const gatecount::CountSlot slot = gatecount::SlotOf(i);
        label(slot.sensor, slot.kind)->setText(QString::number(gatecount::CountValue(record, i)));
    }
}

// An interval of 0 polls never.
void TGateCountWindow::syncTimer()
{
    // The timer runs only in manual mode with a positive interval.
    if (timerEnabled_ && Timer1->Interval() > 0)
        Timer1->Start();
    else
        Timer1->Stop();
}

void TGateCountWindow::Timer1Timer()
{
    // Re-entry guard: a poll that arrives while ReadCounts is still running is skipped.
    if (fPolling)
        return;
    fPolling = 1;
    std::vector<std::uint8_t> record;
    // A failed read leaves the labels as they were.
    if (ReadCounts(record))
        ShowRecord(record);
    fPolling = 0;
}

void TGateCountWindow::RadioGroup1Click()
{
    // Index 0 is manual. Choosing auto stops the timer.
    timerEnabled_ = RadioGroup1->ItemIndex() == 0;
    syncTimer();
}

void TGateCountWindow::IntEdit1Change()
{
    // Computed in 64 bits and clamped so a large number of seconds cannot overflow int, e.g.
    // 3,000,000 s gives 3e9 ms, which is clamped to 2,147,483,647.
    const qint64 ms = qint64(IntEdit1->GetValue()) * kMsPerSecond;
    Timer1->SetInterval(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    syncTimer();
}

void TGateCountWindow::IntEdit1Enter()
{
    IntEdit1Change();
}

// The header is written only when the log is missing, and the row is appended only if that step
// succeeded. The message names the first problem.
void TGateCountWindow::OKBtnClick()
{
    QString problem;
    if (!QFileInfo::exists(LogPath))
        problem = WriteLogHeader(LogPath);
    if (problem.isEmpty())
        problem = WriteLogRow(LogPath);
    if (!problem.isEmpty())
        ShowMessage(this, problem);
}

QString TGateCountWindow::WriteLogHeader(const QString &path)
{
    platform::Cp932Encoder encoder;
    // ReplaceFile overwrites the file with the layout's column names joined by commas, ending in
    // CR LF, in CP932.
    return platform::ReplaceFile(path, encoder.Encode(texts(layout_.columns).join(QLatin1Char(',')) + QStringLiteral("\r\n")));
}

QString TGateCountWindow::WriteLogRow(const QString &path)
{
    QStringList fields;
    // Fields go sensor by sensor, people then alarms, matching the column order after date and
    // time.
    for (const auto &pair : labels_)
        for (QLabel *l : pair)
            fields.append(l->text());
    platform::Cp932Encoder encoder;
    return platform::AppendToFile(path, encoder.Encode(gatecount::LogLine(QDateTime::currentDateTime(), fields)));
}

void TGateCountWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus order is arranged only on shows the program triggers, not on restores from the window
    // system.
    if (!event->spontaneous())
        ArrangeFocusInReadingOrder(this);
    syncTimer();
    // std::exchange clears the flag, so there is one immediate poll per hide and show pair, and
    // only if the timer actually restarted.
    if (std::exchange(pollOnShow_, false) && Timer1->IsActive())
        Timer1->PollSoon();
}

void TGateCountWindow::hideEvent(QHideEvent *event)
{
    // Remembers whether polling was active before the hide; the || keeps the flag set if two hides
    // arrive before a show.
    pollOnShow_ = pollOnShow_ || Timer1->IsActive();
    Timer1->Stop();
    QDialog::hideEvent(event);
}

// ---- The two counters ------------------------------------------------------------------

namespace {
// No headings, so the two boxes sit in one row with no heading offset.
const TGateCountWindow::Layout kTwoGates{
    "GateCountDlg", "人数カウントダイアログ", kGates, kTwoGateColumns, "K390LogFile.csv", gatecount::kTwoGateSize};
// Six boxes in three rows of two, headed by the passage names and by in and out.
const TGateCountWindow::Layout kThreePassages{"GateCount2Dlg",        "人数カウントダイアログ２",
                                              kPassages,              kThreePassageColumns,
                                              "K714LogFile.csv",      gatecount::kThreePassageSize,
                                              kPassageHeadings,       kInOutHeadings};
} // namespace

TGateCountDlg::TGateCountDlg(QWidget *owner, TTComXDlg &link, QString &logPath, const QString &folder)
    : TGateCountWindow(owner, link, kTwoGates, logPath, folder)
{
}

bool TGateCountDlg::ReadCounts(std::vector<std::uint8_t> &record)
{
    std::uint32_t people[2]{};
    std::uint16_t alarms[2]{};
    // The same read as the count-data command, turned into a 12-byte two-gate record.
    if (!link_.GateRmcountvaluCmd(people[0], people[1], alarms[0], alarms[1]))
        return false;
    record = gatecount::TwoGateRecord(people[0], people[1], alarms[0], alarms[1]);
    return true;
}

TGateCount2Dlg::TGateCount2Dlg(QWidget *owner, TTComXDlg &link, QString &logPath, const QString &folder)
    : TGateCountWindow(owner, link, kThreePassages, logPath, folder)
{
}

bool TGateCount2Dlg::ReadCounts(std::vector<std::uint8_t> &record)
{
    // The buffer is sized to the link's maximum before the call, then cut to the byte count the
    // gate returned. ShowRecord ignores a result shorter than 36 bytes.
    record.assign(TTComXDlg::GateCount2Max, 0);
    std::uint8_t count = 0;
    if (!link_.GateRmcountvaluCmd2(record, count))
        return false;
    record.resize(count);
    return true;
}
