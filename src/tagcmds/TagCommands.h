#pragma once
#include "commands/CommandGroup.h"

#include <array>
#include <cstdint>

class ILogMemo;
class TLoopDlg;

// The general-purpose tag commands: the data write of "コマンド", the byte, read-loop and
// transparent items and "Tag Data..." of "汎用コマンド", and the command dialog of
// "ISO15693コマンド".
class TagCommands : public CommandGroup {
    Q_OBJECT
public:
    // mainMemo: the main window's log memo, written directly by the hex-entry check and
    // given back to the link when the command dialog closes.
    TagCommands(const CommandContext &context, ILogMemo *mainMemo, QObject *parent = nullptr);
    std::vector<HandlerBinding> Bindings() override;

    void MnDataWriteClick();
    void ReadBytes1Click();
    void WriteBytes1Click();
    void MnLockBytes1Click();
    void Inventory16Slots1Click();
    void ReadLoop1Click();
    void MnRDLoopPolCmdClick();
    void MnRDLoopPolGetClick();
    void MnCommRead1Click();
    void MnCommWrite1Click();
    void MnTransmit1Click();
    void MnTagData1Click();
    void N14Click();

    // Kept between the read-loop commands while the program runs.
    int Inv16MaskLen = 0;
    std::array<std::uint8_t, 8> Inv16Mask{};
    int LoopAFI = 0;
    int fLoopUseAFI = 0;
    std::uint8_t Inv16MemSW = 0;
    std::uint8_t RDLoopMemSW = 0;
    int RDLoopBlockNo = 0;
    int RDLoopLen = 4;

private:
    // The byte range of ReadBytes / LockBytes; false on Cancel.
    bool askByteRange(const QString &caption, const QString &countTitle, int countMin);
    // The data of WriteBytes, hex or text by fBinaryWrite; false on Cancel or bad hex text.
    bool askWriteBytes(QByteArray &data);
    // True when bytes data bytes beside the other bytes fit one request; else one log line.
    bool fitsFrame(const QString &what, int bytes, int otherBytes);
    void loadLoop(TLoopDlg &dlg, std::uint8_t memSw) const;
    void storeLoop(const TLoopDlg &dlg);
    template <class Dlg>
    void loadBlockRange(Dlg &dlg) const;
    template <class Dlg>
    void storeBlockRange(const Dlg &dlg);
    std::uint8_t loopFlags(bool readFlags) const;
    void sendTransparent(const std::vector<std::uint8_t> &bytes);

    ILogMemo *mainMemo_;
};
