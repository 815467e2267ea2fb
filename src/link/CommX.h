#pragma once
#include <QObject>
#include "platform/SerialPorts.h"
#include "platform/SerialPortUse.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

enum TCommParityBits { cpbNone, cpbOdd, cpbEven };
enum TCommStopBits { csb1, csb1p5, csb2 };
enum TCommFlowCtrls { cfcRtsCts, cfcDtrDsr, cfcXonXoff, cfcHalfHigh, cfcHalfLow, cfcNone };

// A failure to open or set up the serial port, with its message for the user and, when
// the system refused the device, the device and the system's reason.
class ECommError : public std::exception {
public:
    explicit ECommError(QString message, QString cause = QString())
        : message_(std::move(message)), cause_(std::move(cause)), utf8_(message_.toUtf8())
    {
    }
    const QString &Message() const { return message_; }
    const QString &Cause() const { return cause_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QString cause_;
    QByteArray utf8_;
};

// The serial port component on termios. A transmit thread writes the chunks TransBlock
// hands over (at most MaxQueuedChunks of at most BufLenTrans bytes); a receive thread
// watches the port. Both hand their events to the owner's thread: OnReceive, OnBreak
// and OnError are emitted there, never on a thread of the component.
// The settings take effect at PortOpen (or at once with ApplySettings while open).
// A line that goes away (a hang-up: an unplugged adapter, a closed pseudo-terminal) is
// reported once by OnLineLost; the threads then stop watching it until PortClose.
class TCommX : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxQueuedChunks = 32;
    static constexpr int BreakMs = 300;
    // Line status bits of OnError.
    static constexpr int ErrOverrun = 2;
    static constexpr int ErrParity = 4;
    static constexpr int ErrFraming = 8;

    explicit TCommX(QObject *parent = nullptr);
    ~TCommX() override;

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
    // The device of a port number (the owner's port map); unset: the standard devices.
    std::function<QString(int portNo)> DeviceOf;
    // Where PortOpen looks for another program that uses the device.
    platform::PortUseRoots UseRoots;

    // The device PortNo stands for.
    QString DeviceName() const;
    void PortOpen();  // throws ECommError
    void PortClose();
    bool IsOpen() const;
    // Applies the settings to the open port; throws ECommError.
    void ApplySettings();

    // False when the port is closed or its line was lost.
    bool TransBlock(const std::uint8_t *buf, int len);
    bool TransChar(std::uint8_t c);
    bool TransString(const QByteArray &s);
    // Bytes read (what the driver holds, at most len), or -1.
    int ReceiveBlock(std::uint8_t *buf, int len);
    int ReceiveChar();
    void ClearTransBuf();
    void ClearReceiveBuf();
    int GetTransLength() const;
    int GetReceiveLength() const;

    // Modem lines; a device without them (a pseudo-terminal) answers false.
    void SetRtsSignal(bool on);
    void SetDtrSignal(bool on);
    bool IsCtsSignal() const;
    bool IsDsrSignal() const;
    bool IsRingSignal() const;
    bool IsRlsdSignal() const;
    void SendBreak();

    // The half-duplex pause around a burst: 1000 / (BitRate / 10) + 1 ms.
    int RtsDelayMs() const;
    // The line went away and has not been closed yet.
    bool LineLost() const;

Q_SIGNALS:
    void OnReceive(int receiveSize);
    void OnBreak();
    void OnError(int errorState);
    // The line went away; emitted once per open, the port stays open until PortClose.
    void OnLineLost();
    // TransBlock handed one chunk of size bytes to the transmit thread.
    void ChunkQueued(int size);

private:
    struct Port;
    void checkSettings() const;
    void startThreads();
    void deliverReceive(unsigned generation);
    void deliverBreak(unsigned generation);
    void deliverError(unsigned generation, int bits);
    void deliverLost(unsigned generation);
    void rearmReceive();
    // Bytes the driver holds; false when the line no longer answers.
    bool bytesWaiting(int &n) const;

    std::unique_ptr<Port> port_;
    unsigned generation_ = 0;
};
