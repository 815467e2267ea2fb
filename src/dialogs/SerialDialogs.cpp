/*
 * Serial-port dialogs built on TValueDialog: a port-and-speed opener, a COM port chooser, a prompt
 * shown when the device did not open, and a parameter editor that reads and writes a TCommX.
 * Widgets are given object names as they are created, so they can be found by name. The port
 * chooser keeps ports_ parallel to its radio items, so an item index maps to a port number and
 * back. The parameter editor likewise maps combo indexes to kBitRates and to the flow-control enum
 * in both directions.
 */
#include "dialogs/SerialDialogs.h"

#include "controls/RadioGroup.h"
#include "link/CommX.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <algorithm>

namespace {

// Tools that list the machine's devices, tried in this order.
const char *const kDeviceTools[] = {"hardinfo", "lshw-gtk", "kinfocenter"};

// Sets w's object name and returns w, so a new widget can be named in the same expression that
// creates it.
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Bit rates offered by EditComParams, in combo order; on OK the chosen combo index indexes this
// array directly.
const int kBitRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

class ComParamDialog : public TValueDialog {
public:
    using TValueDialog::Content;
    using TValueDialog::TValueDialog;
};

} // namespace

bool StartDeviceListTool()
{
    // Each tool is looked up on PATH in turn. The first one that both exists and starts detached
    // ends the search, so a tool that is found but fails to start falls through to the next.
    for (const char *tool : kDeviceTools) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return true;
    }
    return false;
}

TOpenCom1Dlg::TOpenCom1Dlg(QWidget *owner) : TValueDialog(owner)
{
    setObjectName(QStringLiteral("TOpenCom1Dlg"));
    auto *grid = new QGridLayout;
    Content()->addLayout(grid);
    Label1 = named(new QLabel(QStringLiteral("COM Port"), this), "Label1");
    LBComPort = named(new QListWidget(this), "LBComPort");
    LBComPort->setSelectionMode(QAbstractItemView::SingleSelection);
    STComPort = named(new QLabel(this), "STComPort");
    Label2 = named(new QLabel(QStringLiteral("Speed"), this), "Label2");
    RGComSpeed = named(new TRadioGroup(QString(), this), "RGComSpeed");
    RGComSpeed->SetItems({QStringLiteral("9600bps"), QStringLiteral("19.2kbps"), QStringLiteral("38.4kbps")});
    CBAutoCheck = named(new QCheckBox(QStringLiteral("Auto Check"), this), "CBAutoCheck");
    Button1 = named(new QPushButton(QStringLiteral("ポートの確認..."), this), "Button1");
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(LBComPort, 1, 0);
    grid->addWidget(STComPort, 2, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(RGComSpeed, 1, 1);
    grid->addWidget(CBAutoCheck, 2, 1);
    grid->addWidget(Button1, 3, 0);
    OKBtn->setText(QStringLiteral("Open"));
    // currentRowChanged also fires for keyboard moves and programmatic selection, keeping
    // STComPort in step with the list.
    connect(LBComPort, &QListWidget::currentRowChanged, this, &TOpenCom1Dlg::LBComPortClick);
    connect(Button1, &QPushButton::clicked, this, &TOpenCom1Dlg::Button1Click);
}

void TOpenCom1Dlg::LBComPortClick()
{
    // Null when the list has no current item, which leaves the label empty.
    const QListWidgetItem *item = LBComPort->currentItem();
    STComPort->setText(item ? item->text() : QString());
}

void TOpenCom1Dlg::Button1Click()
{
    if (!StartDeviceListTool())
        QMessageBox::information(this, QStringLiteral("ポートの確認"),
                                 QStringLiteral("デバイスの一覧を表示するツールが見つかりません。"));
}

TPortSetDlg::TPortSetDlg(const QList<int> &morePorts, QWidget *owner) : TValueDialog(owner)
{
    setObjectName(QStringLiteral("TPortSetDlg"));
    setWindowTitle(QStringLiteral("COMポートの設定"));
    RGSetPort = named(new TRadioGroup(QStringLiteral("ポートの指定"), this), "RGSetPort");
    // COM1..COM10 are always offered. morePorts adds only positive numbers not yet present, and
    // sorting keeps the items ascending: morePorts {12, 3, 0} gives COM1..COM10, COM12.
    for (int n = 1; n <= 10; ++n)
        ports_.append(n);
    for (int n : morePorts)
        if (n > 0 && !ports_.contains(n))
            ports_.append(n);
    std::sort(ports_.begin(), ports_.end());
    QStringList items;
    for (int n : ports_)
        items.append(QStringLiteral("COM%1").arg(n));
    // Two columns; item i stands for ports_[i].
    RGSetPort->SetItems(items, 2);
    Content()->addWidget(RGSetPort);
    OKBtn->setText(QStringLiteral("設定"));
}

void TPortSetDlg::SetPort(int portNo)
{
    // indexOf gives -1 for a port without an item, and that is passed on as the item index.
    RGSetPort->SetItemIndex(int(ports_.indexOf(portNo)));
}

int TPortSetDlg::Port(int keep) const
{
    const int index = RGSetPort->ItemIndex();
    // Covers no selection (-1) as well as an index past the end of ports_.
    return index >= 0 && index < ports_.size() ? ports_[index] : keep;
}

TPortCheck1::TPortCheck1(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PortCheck1"));
    setWindowTitle(QStringLiteral("ポートのチェック"));
    auto *layout = new QVBoxLayout(this);
    Label1 = named(new QLabel(QStringLiteral("ポートが開けません！！"), this), "Label1");
    layout->addWidget(Label1);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    // Each row creates one button, stores it in its member and closes the dialog with its result;
    // 2 is the Cancel result used by the other dialogs.
    const struct {
        QPushButton **button;
        const char *name;
        const char *text;
        int result;
    } table[] = {
        {&BtRetry, "BtRetry", "再試行", Retry},
        {&BtCom, "BtCom", "ＣＯＭポート", UseCom},
        {&CancelBtn, "CancelBtn", "キャンセル", 2},
    };
    for (const auto &b : table) {
        *b.button = named(new QPushButton(QString::fromUtf8(b.text), this), b.name);
        buttons->addWidget(*b.button);
        const int result = b.result;
        // result is captured by value because b is a loop variable.
        connect(*b.button, &QPushButton::clicked, this, [this, result] { done(result); });
    }
    CenterOnScreen(this);
}

int EditComParams(QWidget *owner, TCommX &port)
{
    ComParamDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("通信パラメータ"));
    auto *form = new QFormLayout;
    auto combo = [&dialog](const char *name, const QStringList &items, int index) {
        auto *c = named(new QComboBox(&dialog), name);
        c->addItems(items);
        c->setCurrentIndex(index);
        return c;
    };
    QStringList rates;
    int rateIndex = 0;
    // rateIndex stays 0 (1200) when port.BitRate is not in kBitRates, for example 300.
    for (int r : kBitRates) {
        if (r == port.BitRate)
            rateIndex = int(rates.size());
        rates.append(QString::number(r));
    }
    // Any flow setting other than RTS/CTS or XON/XOFF shows as the first item.
    const int flowIndex = port.FlowCtrl == cfcRtsCts ? 1 : port.FlowCtrl == cfcXonXoff ? 2 : 0;
    QComboBox *rate = combo("CBBitRate", rates, rateIndex);
    // Clamped: CharSize 8 gives index 3, and values below 5 or above 8 show as 5 or 8.
    QComboBox *size = combo("CBCharSize", {"5", "6", "7", "8"}, qBound(0, port.CharSize - 5, 3));
    // The ParityBit and StopBit enum values serve directly as item indexes, so the enum order must
    // match the order of these item lists.
    QComboBox *parity = combo("CBParity", {"なし", "奇数", "偶数"}, int(port.ParityBit));
    QComboBox *stop = combo("CBStopBits", {"1", "1.5", "2"}, int(port.StopBit));
    QComboBox *flow = combo("CBFlow", {"なし", "ハードウェア", "Xon / Xoff"}, flowIndex);
    form->addRow(QStringLiteral("ビット/秒"), rate);
    form->addRow(QStringLiteral("データ ビット"), size);
    form->addRow(QStringLiteral("パリティ"), parity);
    form->addRow(QStringLiteral("ストップ ビット"), stop);
    form->addRow(QStringLiteral("フロー制御"), flow);
    dialog.Content()->addLayout(form);
    // On Cancel, port is left unchanged.
    if (dialog.ShowModal() != 1)
        return 0;
    // The inverse of flowIndex: item order maps to the enum.
    static const TCommFlowCtrls flows[] = {cfcNone, cfcRtsCts, cfcXonXoff};
    // Each index converts back the same way its initial index was derived, so the item lists,
    // kBitRates, flows and the enum casts must keep the same order.
    port.BitRate = kBitRates[rate->currentIndex()];
    port.CharSize = size->currentIndex() + 5;
    port.ParityBit = TCommParityBits(parity->currentIndex());
    port.StopBit = TCommStopBits(stop->currentIndex());
    port.FlowCtrl = flows[flow->currentIndex()];
    return 1;
}
