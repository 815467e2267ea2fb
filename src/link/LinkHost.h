#pragma once
#include "platform/FileWriter.h"
#include "platform/SerialPorts.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// Main-window fields that the link reads and the decoders write.
struct MainFormFields {
    std::array<std::uint8_t, 8> CurrentUID{};
    std::array<std::uint8_t, 4> CurrentID4{};
    std::uint8_t TagDSFID = 0;
    std::uint8_t AFIValue = 0;
    std::uint8_t TagICRef = 0;
    std::uint8_t TagInfoFlags = 0;
    // The bits of TagInfoFlags whose fields the last system information really carried.
    std::uint8_t TagInfoHeld = 0;
    std::array<std::uint8_t, 2> TagMemSize{};
    std::array<std::uint8_t, 8> MydReadData{};

    int TagBlockSize = 4;
    int S6700Conf = 0;
    int fUseInOutFormat = 0;
    int InOutMode = 0;
    int InCode = 0;
    int OutCode = 0;
    QString InString;
    QString OutString;

    // Bits 1-3 of the S6700 setting equal to 4: tags carry a 4-byte ID.
    bool FourByteIdMode() const { return ((S6700Conf >> 1) & 0x07) == 4; }
};

// The result grid as the tag table writes it.
class IResultGrid {
public:
    virtual ~IResultGrid() = default;
    virtual QString Cell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, const QString &text) = 0;
    // A cell of text from the reader: shown as text, written to files as the bytes received.
    virtual void SetCellBytes(int col, int row, const QString &text, const QByteArray &bytes) = 0;
    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int rows) = 0;
    virtual void Repaint() = 0;
};

// What the link reads of the main window that owns it.
class ILinkHost {
public:
    virtual ~ILinkHost() = default;
    virtual QString IniFileName() const = 0;
    // How the INI file is written out.
    virtual const platform::FileWriter &IniFileWriter() const { return platform::DefaultFileWriter(); }
    virtual MainFormFields &Fields() = 0;
    // The device of serial port number portNo, from the port map of the program's run.
    virtual QString SerialDevice(int portNo) { return platform::ComPortDevice(portNo, IniFileName()); }
    // The main window's LastBlockNo: the block number of the continuous-write test mode.
    virtual std::uint8_t LastBlockNumber() const = 0;
    // A message box of the link (the serial port that would not open).
    virtual void ShowMessage(const QString &text) { Q_UNUSED(text); }
    // The serial parameters edited by the user (bit rate, size, parity, stop bits, flow);
    // false when cancelled.
    virtual bool EditComParams(class TCommX &port) { Q_UNUSED(port); return false; }
    // The choice after the USB device did not open.
    enum PortCheckChoice { PortCheckRetry = 1, PortCheckCancel = 2, PortCheckCom = 5 };
    virtual int PortCheck() { return PortCheckCancel; }
    // The program is to end (the USB device stayed closed).
    virtual void EndProgram() {}
};
