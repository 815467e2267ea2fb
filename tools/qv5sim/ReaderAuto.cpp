// Operating modes: in the automatic ones the reader works on its own at the
// polling interval and sends what it finds.
#include "ReaderDevice.h"

#include "Eeprom.h"
#include "Table.h"

#include <algorithm>

namespace qv5sim {

namespace {

constexpr quint8 LoopStatus = 'L';
constexpr int MaxLoopData = MaxFrameData - iso::UidSize;

} // namespace

struct ReaderDevice::AutoMode {
    quint8 code;
    void (ReaderDevice::*cycle)();
};

const ReaderDevice::AutoMode *ReaderDevice::findAutoMode(quint8 mode)
{
    static const AutoMode kModes[] = {
        {0x01, &ReaderDevice::scanCycle},      // auto scan
        {0x03, &ReaderDevice::scanCycle},      // polling
        {0x23, &ReaderDevice::pollWriteCycle}, // polling write
        {0x50, &ReaderDevice::inventoryCycle}, // continuous inventory
        {0x56, &ReaderDevice::inventoryCycle}, // inventory 16 slots
        {0x57, &ReaderDevice::inventoryCycle}, // inventory 16 slots 2
        {0x58, &ReaderDevice::loopReadCycle},  // RD loop
        {0x59, &ReaderDevice::loopReadCycle},  // RF loop 2
    };
    return findEntry(kModes, mode);
}

// The codes a mode set accepts (and a restart takes from the EEPROM).
bool ReaderDevice::isKnownMode(quint8 mode)
{
    static const quint8 kModes[] = {0x00, 0x01, 0x02, 0x03, 0x24, 0x50, 0x51,
                                    0x52, 0x53, 0x54, 0x56, 0x57, 0x58, 0x59};
    return std::find(std::begin(kModes), std::end(kModes), mode) != std::end(kModes);
}

void ReaderDevice::setMode(quint8 mode)
{
    stopLoop();
    m_mode = mode;
    m_reported.clear();
    if (!findAutoMode(mode))
        return m_autoTimer.stop();
    const int pollTime = quint8(m_pollTime[0]) << 8 | quint8(m_pollTime[1]);
    m_autoTimer.start(qMax(1, pollTime) * m_options.pollUnitMs);
}

void ReaderDevice::runCycle()
{
    if (const AutoMode *m = findAutoMode(m_mode))
        (this->*m->cycle)();
}

// 'D' or 'd' frames of the user data; without the continuous bit each tag
// is reported once while it stays in the field.
void ReaderDevice::scanCycle()
{
    const QList<quint64> present = m_field.uids();
    m_reported.intersect(QSet<quint64>(present.cbegin(), present.cend()));
    const QList<quint64> uids = userDataTargets();
    countOutcome(!uids.isEmpty());
    for (quint64 uid : uids) {
        if (!(m_sysMode & sysmode::Continuous) && m_reported.contains(uid))
            continue;
        const TagResult r = readUserData(uid);
        if (!r.ok())
            continue;
        sendTagData(uid, r.data);
        m_reported.insert(uid);
    }
}

// One 'i' list of every tag in the field.
void ReaderDevice::inventoryCycle()
{
    const QList<InventoryHit> hits = anticollide(std::nullopt);
    countOutcome(!hits.isEmpty());
    if (hits.isEmpty())
        return;
    rememberInventory(hits);
    sendInventoryList(hits);
}

// 'L' frames: UID and the bytes of the loop read window of EEPROM area 2.
void ReaderDevice::loopReadCycle()
{
    const QList<InventoryHit> hits = anticollide(std::nullopt);
    countOutcome(!hits.isEmpty());
    const int first = quint8(m_area2[eeprom::LoopStartBlock]);
    const int length = qMin(int(quint8(m_area2[eeprom::LoopLength])), MaxLoopData);
    for (const InventoryHit &h : hits) {
        const TagResult r = readTagBytes(Target{iso::FlagHighRate, h.uid}, first, length);
        if (!r.ok())
            continue;
        QByteArray data;
        appendUid(data, h.uid);
        sendFrame(LoopStatus, data + r.data);
    }
}

// Writes the polling-write data once to each tag that comes into the field.
// m_pollWrite: block, n, n bytes, flags [, UID]
void ReaderDevice::pollWriteCycle()
{
    const QByteArrayView w = m_pollWrite;
    const int n = quint8(w[1]);
    const auto flags = quint8(w[2 + n]);
    QList<quint64> uids;
    if (w.size() > 3 + n)
        uids.append(readUid(w.sliced(3 + n)));
    else
        uids = userDataTargets();
    for (quint64 uid : std::as_const(uids)) {
        if (m_reported.contains(uid))
            continue;
        const quint8 option = (flags & 0x10) ? iso::FlagOption : 0;
        const TagResult r = writeTagBytes(Target{quint8(iso::FlagHighRate | option), uid},
                                          quint8(w[0]), w.sliced(2, n));
        countOutcome(r.ok());
        if (r.ok())
            m_reported.insert(uid);
    }
}

} // namespace qv5sim
