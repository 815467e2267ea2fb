#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

namespace qv5sim {

// One device personality on the far side of a link (the reader, later the
// gate device or the network board console). A transport feeds it the host's
// bytes and sends whatever it transmits.
class Device : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Bytes from the host, in arrival order, in chunks of any size.
    virtual void receive(QByteArrayView bytes) = 0;

    // A new connection to the host: forget any partial input.
    virtual void linkReset() = 0;

    // Bit rate of a serial line the device listens at; 0 when any rate does.
    virtual int lineSpeed() const { return 0; }

Q_SIGNALS:
    void transmit(const QByteArray &bytes);
    // The device ends the connection (a network device dropping its client).
    void hangUp();
};

} // namespace qv5sim
