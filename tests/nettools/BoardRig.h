#pragma once
// The network-tools group against the simulated network board: the board console on a TCP
// port of the system's choice, a link joined in-process, the main log in memory.
#include "FakeLinkHost.h"
#include "InProcessTransport.h"
#include "ModalDriver.h"
#include "commands/OptionSettings.h"
#include "link/ComXDlg.h"
#include "nettools/NetToolsCommands.h"
#include "platform/LogMemo.h"
#include "platform/TickCount.h"

#include "BoardConsole.h"
#include "Transports.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <memory>

class MemoryLog : public IMainLog {
public:
    void AddLog(const QString &text) override { lines.append(text); }
    void LogOff() override {}
    void LogOn() override {}
    bool IsLogOn() const override { return true; }
    QStringList lines;
};

struct BoardRig {
    QTemporaryDir dir;
    qv5sim::BoardConsole board;
    qv5sim::TcpServerTransport server{&board};
    FakeLinkHost host{dir.filePath("qv5.ini")};
    PlainLogMemo memo; // the telnet console's own lines
    MemoryLog log;     // the main log
    std::unique_ptr<TTComXDlg> link;
    QWidget owner;
    OptionSettings option;
    MainFormFields fields;
    PromptMemory prompts;
    std::unique_ptr<NetToolsCommands> tools;
    int lanDialogs = 0;
    int lanResult = 1;

    explicit BoardRig(qv5sim::BoardOptions options = {}) : board(std::move(options))
    {
        server.listen(QHostAddress::LocalHost, 0);
        link = std::make_unique<TTComXDlg>(host, &memo, 0, 1, lmTCPIP, QStringLiteral("127.0.0.1"), 10777, 0, 3335);
        host.attach(*link);
        link->fDispRecInfo = 0;
        link->SetTransport(std::make_unique<InProcessTransport>());
        link->OpenPort();
        CommandContext context;
        context.Owner = &owner;
        context.Option = &option;
        context.Fields = &fields;
        context.Prompts = &prompts;
        context.Log = &log;
        context.Link = [this] { return link.get(); };
        tools = std::make_unique<NetToolsCommands>(context, &memo, [this](bool forceClient) {
            ++lanDialogs;
            return forceClient ? lanResult : 0;
        });
        tools->TelnetPort = server.port();
    }

    // The settings dialogue with one step for TParaSet1Dlg; true when that step ran.
    bool runDialogue(const qv5test::ModalDriver::Step &step)
    {
        qv5test::ModalDriver driver;
        driver.Next(step);
        tools->MnTelnet1Click();
        return driver.WaitDone();
    }
};
