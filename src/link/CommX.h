#pragma once
#include <QObject>

enum TCommParityBits { cpbNone, cpbOdd, cpbEven };
enum TCommStopBits { csb1, csb1p5, csb2 };
enum TCommFlowCtrls { cfcRtsCts, cfcDtrDsr, cfcXonXoff, cfcHalfHigh, cfcHalfLow, cfcNone };

// Serial port component: its settings. Opening and the I/O threads join it with the
// serial transport.
class TCommX : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int PortNo = 1;
    int BitRate = 9600;
    int CharSize = 8;
    TCommParityBits ParityBit = cpbNone;
    TCommStopBits StopBit = csb1;
    TCommFlowCtrls FlowCtrl = cfcRtsCts;
    int TimeOutTrans = 3000;
    int TimeOutReceive = 3000;
    char XonChar = 17;
    char XoffChar = 19;
    int BufLenTrans = 2048;
    int BufLenReceive = 2048;

    bool IsOpen() const { return false; }
};
