#pragma once
#include "dialogs/ValueDialog.h"

#include <QElapsedTimer>
#include <array>
#include <functional>
#include <cstdint>

class QLineEdit;
class TGuage1Dlg;
class TIntEdit;
class TStringGrid;
class TTComXDlg;
struct MainFormFields;

// "タグのデータ": everything the program can learn of the one tag in the field, read each
// time the dialog is shown behind a wait box. The IC maker in the UID decides the block
// layout and the commands that read the blocks.
class TDispTagDataDlg : public TValueDialog {
    Q_OBJECT
public:
    TDispTagDataDlg(QWidget *owner, TTComXDlg &link, MainFormFields &fields, const QString &iniPath);

    TIntEdit *EdDSFID;
    TIntEdit *EdAFI;
    QLineEdit *EdUID;
    TIntEdit *EdBlockNum;
    TIntEdit *EdBlockSize;
    QLineEdit *EdManufacturer;
    TStringGrid *StringGrid1;

    std::array<std::uint8_t, 8> TagUID{};
    std::uint8_t TagDSFIDValue = 0;
    std::uint8_t Manufacturer = 0;
    std::uint8_t ICType = 0;
    int TagAFIValue = 0;
    int BlockNum = 0;
    int BlockSize = 0;
    std::uint8_t fDispDir = 1;

    // The reading of the last showing has ended.
    bool ReadDone() const { return readDone_; }

    // What a unread rest of the grid shows after a block read failed.
    static QString UnreadText();

    void FormShow();
    bool ReadTagIdentity();
    // True when the tag answered with its memory size: its blocks can be read.
    bool ReadSystemInfo();

Q_SIGNALS:
    void ReadFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    enum class Reader { SingleBlock, Bulk, TI, ShortTag };
    struct Layout {
        bool fixed;
        int blocks;
        int size;
    };
    Layout layoutOf() const;
    Reader readerOf() const;
    void readBlocks(Reader reader);
    void readWithBlockSize(Reader reader);
    // Sends a request and waits for its answer; false when refused, not acknowledged or the dialog closed.
    bool exchange(const std::function<int()> &send);
    bool readSingle(int block, std::uint8_t flags);
    // The readers; each returns how many blocks from block 0 on it read.
    int singleBlocks(bool security);
    int bulkBlocks();
    int tiBlocks();
    void showProgress(int block);
    // Grid row of block: its data from LastReadData[offset ..] (false, row untouched, when
    // the last reply did not reach that far), its security status.
    bool setData(int block, int offset);
    void setSecurity(int block, std::uint8_t status);
    void markUnread(int block);
    void showLayout();

    TTComXDlg &link_;
    MainFormFields &fields_;
    QString iniPath_;
    TGuage1Dlg *wait_ = nullptr;
    QElapsedTimer progressShown_;
    bool readDone_ = false;
};
