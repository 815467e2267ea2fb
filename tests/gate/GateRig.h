#pragma once
// The main window joined in-process to the simulated gate, with the gate's requests as text.
#include "MainWindowRig.h"
#include "GateDevice.h"
#include "InProcessTransport.h"

struct GateRig : MainWindowRig {
    // The gate answers its own ID (the link's IDNo) and ID 00 only for the device-level
    // functions, so every test also checks which ID each request carries.
    static constexpr std::uint8_t kGateId = 3;
    qv5sim::GateDevice gate{qv5sim::GateOptions{kGateId}};
    InProcessTransport *pipe = nullptr;
    QStringList gateRequests; // "G <data in hex>" per request
    QStringList gateAnswers;  // "<status> <data in hex>" per frame the gate sent

    bool startGate(const QByteArray &ini = QByteArray())
    {
        if (!start("fGateCmd=1\n" + ini))
            return false;
        auto owned = std::make_unique<InProcessTransport>(&gate);
        pipe = owned.get();
        QObject::connect(pipe, &InProcessTransport::FarEndReceived, [this](const QByteArray &b) {
            for (const QByteArray &f : SplitFrames(b))
                gateRequests.append((QString(QChar(f[2])) + " " + f.mid(4, f.size() - 7).toHex(' ').toUpper()).trimmed());
        });
        QObject::connect(&gate, &qv5sim::Device::transmit, [this](const QByteArray &b) {
            for (const QByteArray &f : SplitFrames(b))
                gateAnswers.append((QString(QChar(f[2])) + " " + f.mid(4, f.size() - 7).toHex(' ').toUpper()).trimmed());
        });
        window->Link()->IDNo = kGateId;
        window->Link()->SetTransport(std::move(owned));
        window->Link()->OpenPort();
        window->ReaderSettings().EnableCmdMenus(true);
        takeLog();
        return window->Link()->IsPortOpen();
    }
};
