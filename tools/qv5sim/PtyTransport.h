#pragma once
#include "Transports.h"

class QSocketNotifier;

namespace qv5sim {

// A pseudo-terminal pair in raw mode: the program opens the slave device as
// its serial port. The slave stays open here, so the device path lives until
// close() even while the program has it closed.
class PtyTransport : public Transport {
    Q_OBJECT
public:
    explicit PtyTransport(Device *device, QObject *parent = nullptr);
    ~PtyTransport() override;

    bool open(QString *error = nullptr);
    void close();
    QString devicePath() const { return m_path; }
    QString linkPath() const { return m_link; }
    // An extra stable name for the slave device (a symbolic link), removed on close.
    bool addLink(const QString &linkPath, QString *error = nullptr);
    // Drops the line as an unplugged adapter does: the program's end of it hangs up.
    void hangUp();
    // A new line after hangUp, under the same link name: the adapter is back.
    bool plugIn(QString *error = nullptr);
    bool isConnected() const override { return m_master >= 0; }
    // The bit rate the program set on its end; 0 when not open.
    int hostSpeed() const;

protected:
    void write(const QByteArray &bytes) override;

private:
    void readMaster();
    void flushPending();
    // The program's end runs at the device's bit rate (bytes at another rate are lost).
    bool speedsMatch() const;

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QString m_link;
    QString m_unpluggedLink; // the link name of the line hangUp dropped
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_pending;
};

} // namespace qv5sim
