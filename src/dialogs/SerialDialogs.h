#pragma once
#include "dialogs/ValueDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TCommX;
class TRadioGroup;

// Opens the system's tool that lists the devices; false when none is installed.
bool StartDeviceListTool();

// The serial start: the port from the list of ports, the speed, and the automatic search.
class TOpenCom1Dlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TOpenCom1Dlg(QWidget *owner = nullptr);

    QLabel *Label1;
    QListWidget *LBComPort;
    QLabel *STComPort;
    QLabel *Label2;
    TRadioGroup *RGComSpeed;
    QCheckBox *CBAutoCheck;
    QPushButton *Button1;

private:
    void LBComPortClick();
    void Button1Click();
};

// "COMポートの設定": COM1 .. COM10 and the further port numbers given.
class TPortSetDlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TPortSetDlg(const QList<int> &morePorts = {}, QWidget *owner = nullptr);
    TRadioGroup *RGSetPort;
    // Selects the item of port number portNo (none when it has no item).
    void SetPort(int portNo);
    // The chosen port number, or keep when no item is chosen.
    int Port(int keep) const;

private:
    QList<int> ports_; // port number of each item
};

// The USB device did not open: retry (1), use a COM port (5) or cancel (2).
class TPortCheck1 : public QDialog {
    Q_OBJECT
public:
    static constexpr int Retry = 1;
    static constexpr int UseCom = 5;
    explicit TPortCheck1(QWidget *owner = nullptr);
    QLabel *Label1;
    QPushButton *BtRetry;
    QPushButton *BtCom;
    QPushButton *CancelBtn;
};

// The serial parameters of port: bit rate, character size, parity, stop bits and the three
// flow-control choices. 1 on OK (port takes the values), 0 on Cancel.
int EditComParams(QWidget *owner, TCommX &port);
