#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>

class ILogMemo;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TGuage1Dlg;
class TMemo;
class TRadioGroup;
class TTComXDlg;
struct MainFormFields;

// While it lives, the link writes its log lines into another memo; the one before comes back
// when it ends, on every path out of the scope.
class LogMemoRedirect {
public:
    LogMemoRedirect(TTComXDlg &link, ILogMemo *memo);
    ~LogMemoRedirect();
    LogMemoRedirect(const LogMemoRedirect &) = delete;
    LogMemoRedirect &operator=(const LogMemoRedirect &) = delete;

private:
    QPointer<TTComXDlg> link_;
    ILogMemo *previous_;
};

// "コマンドの実行": runs one ISO/IEC 15693 command with a request-flags byte set bit by bit,
// once per OK or, with "連続実行する", until the wait box is cancelled. Results go to Memo1.
class TCoomandDlg1 : public QDialog {
    Q_OBJECT
public:
    static constexpr int MemoLineLimit = 1000;

    TCoomandDlg1(QWidget *owner, TTComXDlg &link, MainFormFields &fields);

    // 1 = OK, 2 = Cancel ("キャンセル" closes the dialog).
    int ShowModal() { return exec(); }

    void OKBtnClick();
    void AddMemo(const QString &text);
    // The flags byte the controls show.
    std::uint8_t FlagsFromControls() const;

    QGroupBox *GroupBox1;
    QComboBox *CBUidFlag;
    TRadioGroup *RGSelect;
    TRadioGroup *RGAddress;
    TRadioGroup *RGOption;
    TRadioGroup *RGAFI;
    TRadioGroup *RGNBSlots;
    TRadioGroup *RBDummy1;
    QGroupBox *GroupBox2;
    QLabel *Label1;
    QComboBox *CBCommand;
    QCheckBox *CBfLoop;
    TMemo *Memo1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    std::uint8_t CmdFlags = 0;
    std::uint8_t CmdMBlockNo = 0;
    std::uint8_t CmdMBlockCount = 0;
    std::uint8_t CmdBlockNo = 0;
    std::uint16_t CmdAfiDsfid = 0;
    QString CmdDataText = QStringLiteral("TEST");

    struct Command;
    static const Command kCommands[];

    // The wait box of the running loop; null while none runs.
    TGuage1Dlg *LoopBox() const { return loopBox_; }

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    bool askBlockNo();
    bool askSingleWrite();
    bool askMultiBlock();
    bool askMultiWrite();
    bool askByte();
    int sendInventory(std::uint8_t flags);
    int sendStayQuiet(std::uint8_t flags);
    int sendReadSingle(std::uint8_t flags);
    int sendWriteSingle(std::uint8_t flags);
    int sendReadMulti(std::uint8_t flags);
    int sendWriteMulti(std::uint8_t flags);
    int sendSelect(std::uint8_t flags);
    int sendResetToReady(std::uint8_t flags);
    int sendWriteAfi(std::uint8_t flags);
    int sendWriteDsfid(std::uint8_t flags);
    int sendSystemInfo(std::uint8_t flags);
    int sendSecurity(std::uint8_t flags);

    void execute(const Command &command, std::uint8_t flags, bool loop);
    // One pass: the request, then its answer judged in the memo (StayQuiet: a pause).
    void runOnce(const Command &command, std::uint8_t flags, bool waitQuiet);
    void runLoop(const Command &command, std::uint8_t flags);
    bool keepLooping() const;

    TTComXDlg &link_;
    MainFormFields &fields_;
    TGuage1Dlg *loopBox_ = nullptr;
};
