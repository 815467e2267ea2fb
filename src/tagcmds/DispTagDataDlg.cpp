/*
 * Shows one tag's UID, DSFID, AFI, maker and memory layout, plus every block with its security
 * status, in a grid. Each program show queues FormShow. FormShow opens a wait box and finds the
 * tag with an Inventory. It takes the layout from a fixed per-maker table or from Get System
 * Information, then reads the blocks with the reader readerOf picks: single blocks, bulk
 * ReadBytes, the TI pass or the short-tag pass. Each reader returns how many blocks it filled, and
 * the row after the last one is marked unread.
 */
#include "tagcmds/DispTagDataDlg.h"

#include "controls/IntEdit.h"
#include "controls/StringGrid.h"
#include "dialogs/Guage1Dlg.h"
#include "link/ComXDlg.h"
#include "link/EventPump.h"
#include "platform/IniFile.h"
#include "protocol/FrameCodec.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>

#include <memory>

namespace {

// The reader parameter number that readWithBlockSize sets to the tag's block size while reading
// and restores afterwards.
constexpr std::uint8_t kBlockSizeParam = 172;
constexpr std::uint8_t kOneSlot = 0x40;
// Single-block reads with this flag carry a status byte at LastReadData[0], with the data from
// index 1; setSecurity takes that byte.
constexpr std::uint8_t kOption = 0x10;
constexpr int kBulkBytes = 128;    // bytes one ReadBytes request asks for at most
constexpr int kSecurityRun = 128;  // statuses one GetMBlockSecSt request asks for at most
// After the regular blocks, the short-tag pass reads block 17 too. Four rows more than the block
// count leave it room: with 15 blocks the grid has 19 rows, and block 17 sits on row 18.
constexpr int kShortTagExtraBlock = 17;
constexpr int kShortTagExtraRows = 4;
constexpr qint64 kProgressFrameMs = 16;

const QString kSection = QStringLiteral("DispTagData");
const QString kDispDirKey = QStringLiteral("dispdir");

struct MakerName {
    std::uint8_t code;
    const char *name;
};
constexpr MakerName kMakers[] = {
    {0x02, "STMicroelectronics"},
    {0x04, "Philips"},
    {0x05, "Infineon Technologies"},
    {0x07, "Texas Instruments"},
    {0x08, "Fujitsu"},
};

QString makerName(std::uint8_t code)
{
    for (const MakerName &m : kMakers)
        if (m.code == code)
            return QString::fromLatin1(m.name);
    return QStringLiteral("Unknown");
}

TIntEdit *readOnlyField(const QString &name, int radix, int max, QWidget *parent)
{
    TIntEdit *field = NewIntEdit(name, parent);
    SetIntField(field, radix, 0, max, 0);
    field->setReadOnly(true);
    return field;
}

QLineEdit *readOnlyText(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

// TI ICs whose layout Get System Information reports (IC type without bit 0).
bool tiWithSystemInfo(std::uint8_t icType)
{
    // TI IC types arrive here with bit 0 already cleared, so 0x81 matches as 0x80.
    return icType == 0x00 || icType == 0x80;
}

} // namespace

TDispTagDataDlg::TDispTagDataDlg(QWidget *owner, TTComXDlg &link, MainFormFields &fields, const QString &iniPath)
    : TValueDialog(owner), link_(link), fields_(fields), iniPath_(iniPath)
{
    setWindowTitle(QStringLiteral("タグのデータ"));
    QGridLayout *grid = nullptr;
    QWidget *panel = AddPanel(QStringLiteral("Panel1"), &grid);
    EdUID = readOnlyText(QStringLiteral("EdUID"), panel);
    // Room for the eight bytes "00 00 00 00 00 00 00 00".
    EdUID->setMinimumWidth(EdUID->fontMetrics().horizontalAdvance(QStringLiteral("00 ").repeated(8)) + 16);
    EdDSFID = readOnlyField(QStringLiteral("EdDSFID"), -16, 255, panel);
    EdAFI = readOnlyField(QStringLiteral("EdAFI"), -16, 255, panel);
    EdManufacturer = readOnlyText(QStringLiteral("EdManufacturer"), panel);
    // 256 blocks is a valid count (Get System Information reports count - 1).
    EdBlockNum = readOnlyField(QStringLiteral("EdBlockNum"), 10, 256, panel);
    EdBlockSize = readOnlyField(QStringLiteral("EdBlockSize"), 10, 255, panel);
    const std::pair<const char *, QWidget *> rows[] = {
        {"UID(Hex)", EdUID},          {"DSFID(Hex)", EdDSFID},         {"AFI(Hex)", EdAFI},
        {"Tag Manufacturer", EdManufacturer}, {"Block Number", EdBlockNum}, {"Block Size", EdBlockSize},
    };
    int row = 0;
    for (const auto &[label, field] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), panel), row, 0);
        grid->addWidget(field, row++, 1);
    }

    // The default 1 shows MSB first; the value is written back in done.
    fDispDir = static_cast<std::uint8_t>(IniFile(iniPath_).ReadInteger(kSection, kDispDirKey, 1));
    StringGrid1 = new TStringGrid(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->SetColCount(3);
    StringGrid1->SetRowCount(1);
    StringGrid1->SetCell(0, 0, QStringLiteral("Block Num."));
    StringGrid1->SetCell(1, 0, fDispDir ? QStringLiteral("data(MSB --- LSB)") : QStringLiteral("data(LSB --- MSB)"));
    StringGrid1->SetCell(2, 0, QStringLiteral("Security data"));
    const int widths[] = {75, 257, 114};
    for (int col = 0; col < 3; ++col)
        StringGrid1->SetColWidth(col, widths[col]);
    StringGrid1->setMinimumSize(75 + 257 + 114 + 40, 300);
    Content()->addWidget(StringGrid1);
}

QString TDispTagDataDlg::UnreadText()
{
    return QStringLiteral("これ以降のブロックは読み取れませんでした");
}

void TDispTagDataDlg::showEvent(QShowEvent *event)
{
    TValueDialog::showEvent(event);
    if (event->spontaneous())
        return;
    readDone_ = false;
    // Read once the dialog is up, so that its own event loop runs the waits.
    QMetaObject::invokeMethod(this, &TDispTagDataDlg::FormShow, Qt::QueuedConnection);
}

void TDispTagDataDlg::done(int result)
{
    // fDispDir is saved on every close, accepted or not. A write error is shown, but the dialog
    // still closes.
    if (!iniPath_.isEmpty()) {
        const QString error =
            WriteIniKeys(iniPath_, [this](IniFile &ini) { ini.WriteInteger(kSection, kDispDirKey, fDispDir); });
        if (!error.isEmpty())
            ShowMessage(this, error);
    }
    TValueDialog::done(result);
}

void TDispTagDataDlg::FormShow()
{
    // The guard runs on every return, early or not, so ReadFinished is emitted once per FormShow
    // even when nothing was read.
    const auto finish = qScopeGuard([this] {
        readDone_ = true;
        Q_EMIT ReadFinished();
    });
    if (!isVisible())
        return;
    auto box = std::make_unique<TGuage1Dlg>(this);
    wait_ = box.get();
    // This guard is declared after finish, so it runs first. The box is gone and wait_ is cleared
    // before ReadFinished goes out, and showProgress never sees a deleted box.
    const auto closeBox = qScopeGuard([this, &box] {
        wait_ = nullptr;
        box.reset();
        if (isVisible())
            activateWindow(); // the focus comes back from the wait box
    });
    box->Button1->hide();
    box->ProgressBar1->setRange(0, 100);
    box->ProgressBar1->setValue(0);
    box->setWindowTitle(QStringLiteral("Read Tag Data ..."));
    box->show();
    PumpEventsUntil([] { return true; });

    // Without a tag, neither the layout nor any block is read.
    if (!ReadTagIdentity()) {
        ShowMessage(this, QStringLiteral("タグのデータが読み込めません!!"));
        return;
    }
    const Layout layout = layoutOf();
    // A fixed layout skips Get System Information. When that request yields no size, no blocks are
    // read and the layout fields show 0.
    if (layout.fixed) {
        BlockNum = layout.blocks;
        BlockSize = layout.size;
        showLayout();
    } else if (!ReadSystemInfo()) {
        return;
    }
    readWithBlockSize(readerOf());
}

bool TDispTagDataDlg::exchange(const std::function<int()> &send)
{
    if (!isVisible())
        return false; // closed by the user: read no further
    // A request the link refused is not waited for; otherwise the result is the acknowledgement.
    return send() != TTComXDlg::RequestRefused && link_.WaitAck();
}

bool TDispTagDataDlg::ReadTagIdentity()
{
    EdManufacturer->setText(QStringLiteral("Unknown"));
    Manufacturer = 0;
    // The tag the inventory's own answer names: an answer without a UID found no tag, and
    // a UID frame pushed after the answer is not taken for it.
    std::optional<TTComXDlg::InventoryTag> tag;
    if (exchange([this] { return link_.ISO15693_Inventory(kOneSlot); }))
        tag = TTComXDlg::InventoryAnswerTag(link_.Answer());
    const bool found = tag.has_value();
    if (found) {
        TagUID = tag->uid;
        TagDSFIDValue = tag->dsfid;
        // The maker is UID byte 6 and the IC type is byte 5. For TI (0x07), bit 0 of the IC type
        // is dropped, so 0x81 becomes 0x80.
        Manufacturer = TagUID[6];
        ICType = TagUID[5];
        if (Manufacturer == 0x07)
            ICType = static_cast<std::uint8_t>(ICType & ~1u);
        EdManufacturer->setText(makerName(Manufacturer));
    } else {
        TagUID = {};
        TagDSFIDValue = 0;
    }
    EdUID->setText(HexPairsReversed(TagUID));
    EdDSFID->SetValue(TagDSFIDValue);
    return found;
}

bool TDispTagDataDlg::ReadSystemInfo()
{
    bool acked = exchange([this] { return link_.ISO15693_GetSystemInfo(0); });
    // The request goes without an address: with several tags in the field another one
    // may answer, and its layout is not this tag's.
    if (acked) {
        const auto uid = TTComXDlg::SystemInfoAnswerUid(link_.Answer());
        // A reply that carries no UID is taken as this tag's.
        if (uid && *uid != TagUID) {
            ShowMessage(this, QStringLiteral("別のタグ（UID: %1）が応答しました。このタグのデータは表示しません。")
                                  .arg(HexPairsReversed(*uid).trimmed()));
            acked = false;
        }
    }
    // Only what this tag's reply carried: no memory size, no blocks to read.
    const bool sized = acked && (fields_.TagInfoHeld & 0x04);
    TagAFIValue = acked && (fields_.TagInfoHeld & 0x02) ? fields_.AFIValue : 0;
    BlockNum = sized ? fields_.TagMemSize[0] + 1 : 0;
    BlockSize = sized ? (fields_.TagMemSize[1] & 0x1F) + 1 : 0;
    EdAFI->SetValue(TagAFIValue);
    showLayout();
    return sized;
}

void TDispTagDataDlg::showLayout()
{
    EdBlockNum->SetValue(BlockNum);
    EdBlockSize->SetValue(BlockSize);
}

TDispTagDataDlg::Layout TDispTagDataDlg::layoutOf() const
{
    // Gives a fixed block count and size per maker; a non-fixed layout means the tag is asked.
    // Example: Infineon with a nonzero low nibble of the IC type is 15 blocks of 4 bytes,
    // otherwise 128 blocks of 8.
    switch (Manufacturer) {
    case 0x02:
        return {true, 16, 4};
    case 0x05:
        return (ICType & 0x0F) ? Layout{true, 15, 4} : Layout{true, 128, 8};
    case 0x07:
        return tiWithSystemInfo(ICType) ? Layout{false, 0, 0} : Layout{true, 12, 4};
    default:
        return {false, 0, 0};
    }
}

TDispTagDataDlg::Reader TDispTagDataDlg::readerOf() const
{
    // Philips and the TI types with system information use Bulk. The Infineon short types use the
    // short-tag pass, other TI types the TI pass, and other makers single blocks with security.
    switch (Manufacturer) {
    case 0x04:
        return Reader::Bulk;
    case 0x05:
        return (ICType & 0x0F) ? Reader::ShortTag : Reader::Bulk;
    case 0x07:
        return tiWithSystemInfo(ICType) ? Reader::Bulk : Reader::TI;
    default:
        return Reader::SingleBlock;
    }
}

// The reader's block size parameter (not for Infineon tags) and the decoders' block size
// follow the tag's while its blocks are read.
void TDispTagDataDlg::readWithBlockSize(Reader reader)
{
    // The guard below puts the decoders' size back on every return.
    const int decoderBlockSize = fields_.TagBlockSize;
    fields_.TagBlockSize = BlockSize;
    const auto restoreDecoder = qScopeGuard([&] { fields_.TagBlockSize = decoderBlockSize; });
    std::uint8_t old = 0;
    // The parameter is changed only when its current value could be read into old, so that it can
    // be restored. Infineon tags leave it as it is.
    const bool setParam = Manufacturer != 0x05 && link_.RXParamData(kBlockSizeParam, old);
    if (setParam)
        exchange([this] { return link_.TxSetParamData(kBlockSizeParam, static_cast<std::uint8_t>(BlockSize)); });
    readBlocks(reader);
    if (setParam) {
        // Restores the reader's value and waits for its acknowledgement before returning; a failed
        // set earlier does not stop the read.
        link_.TxSetParamData(kBlockSizeParam, old);
        link_.WaitAck();
    }
}

void TDispTagDataDlg::readBlocks(Reader reader)
{
    // The grid, behind the wait box, is painted once when all is read.
    StringGrid1->setUpdatesEnabled(false);
    const auto paint = qScopeGuard([this] { StringGrid1->setUpdatesEnabled(true); });
    int read = 0;
    switch (reader) {
    case Reader::SingleBlock:
        StringGrid1->SetRowCount(BlockNum + 1);
        read = singleBlocks(true);
        break;
    case Reader::Bulk:
        StringGrid1->SetRowCount(BlockNum + 1);
        read = bulkBlocks();
        break;
    case Reader::TI:
        StringGrid1->SetRowCount(BlockNum + 1);
        read = tiBlocks();
        break;
    case Reader::ShortTag:
        StringGrid1->SetRowCount(BlockNum + kShortTagExtraRows);
        read = singleBlocks(false);
        // Block 17 is read only when all regular blocks were. It is read without the option flag,
        // so its data starts at offset 1 and no status is shown.
        if (read == BlockNum && readSingle(kShortTagExtraBlock, 0))
            setData(kShortTagExtraBlock, 1);
        break;
    }
    // The row of the first block not read gets the unread text.
    if (read < BlockNum)
        markUnread(read);
}

bool TDispTagDataDlg::readSingle(int block, std::uint8_t flags)
{
    return exchange([this, block, flags] { return link_.ISO15693_ReadSingleBlock(static_cast<std::uint8_t>(block), flags); });
}

void TDispTagDataDlg::showProgress(int block)
{
    // At most once a screen frame: a request is often faster than painting the box.
    const bool last = block + 1 >= BlockNum;
    if (!wait_ || (progressShown_.isValid() && progressShown_.elapsed() < kProgressFrameMs && !last))
        return;
    progressShown_.start();
    // Example: block 9 of 28 shows 10 * 100 / 28 = 35%; the last block always repaints.
    wait_->ProgressBar1->setValue((block + 1) * 100 / BlockNum);
    wait_->Label1->setText(QStringLiteral("%1 / %2 リード中").arg(block + 1).arg(BlockNum));
}

int TDispTagDataDlg::singleBlocks(bool security)
{
    // Returns the index of the first block whose request or data failed, or BlockNum when all were
    // read.
    for (int b = 0; b < BlockNum; ++b) {
        showProgress(b);
        if (!readSingle(b, security ? kOption : 0) || !setData(b, 1))
            return b;
        if (security)
            setSecurity(b, link_.LastReadData[0]);
    }
    return BlockNum;
}

int TDispTagDataDlg::tiBlocks()
{
    int b = 0;
    // The loop stops one short of the last block. Example: with 12 blocks, 0-10 are read here and
    // 11 below, returning 12; a block that fails in the loop is requested once more below.
    while (b < BlockNum - 1 && readSingle(b, kOption) && setData(b, 1)) {
        setSecurity(b, link_.LastReadData[0]);
        ++b;
    }
    // Once more for the block the loop ended at: the last one, or the one that failed.
    if (!readSingle(b, kOption) || !setData(b, 1))
        return b;
    setSecurity(b, link_.LastReadData[0]);
    return b + 1;
}

int TDispTagDataDlg::bulkBlocks()
{
    // Example: 8-byte blocks give 16 blocks per request, so 28 blocks take two requests, of 128
    // and 96 bytes.
    const int per = kBulkBytes / BlockSize;
    int read = 0;
    while (read < BlockNum) {
        const int n = std::min(per, BlockNum - read);
        if (!exchange([this, read, n] {
                return link_.ISO15693_ReadBytes(static_cast<std::uint8_t>(read), static_cast<std::uint8_t>(n * BlockSize), 0);
            }))
            return read;
        // Block k of a reply starts at 1 + k * BlockSize. A short reply returns the first block it
        // did not cover.
        for (int k = 0; k < n; ++k)
            if (!setData(read + k, 1 + k * BlockSize))
                return read + k;
        read += n;
    }
    // Security statuses follow in runs of up to 128, with the count sent as n - 1: 256 blocks take
    // runs (0, 127) and (128, 127). A failed run stops only the statuses; the data count is still
    // returned.
    for (int first = 0; first < BlockNum; first += kSecurityRun) {
        const int n = std::min(kSecurityRun, BlockNum - first);
        if (!exchange([this, first, n] {
                return link_.ISO15693_GetMBlockSecSt(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(n - 1), 0);
            }))
            break;
        // Only as many statuses as the reply held are shown.
        for (int k = 0; k < std::min(n, link_.LastReadCount); ++k)
            setSecurity(first + k, link_.LastReadData[static_cast<size_t>(1 + k)]);
    }
    return read;
}

bool TDispTagDataDlg::setData(int block, int offset)
{
    // Byte 0 of LastReadData comes before the data, so a block at offset needs LastReadCount ≥
    // offset + BlockSize - 1; for example, offset 1 with 4-byte blocks needs 4.
    if (offset + BlockSize > 1 + link_.LastReadCount)
        return false; // the reply ended before this block
    const auto bytes = std::span<const std::uint8_t>(link_.LastReadData).subspan(static_cast<size_t>(offset),
                                                                               static_cast<size_t>(BlockSize));
    StringGrid1->SetCell(0, block + 1, QString::number(block));
    StringGrid1->SetCell(1, block + 1, fDispDir ? HexPairsReversed(bytes) : HexPairs(bytes));
    return true;
}

void TDispTagDataDlg::setSecurity(int block, std::uint8_t status)
{
    // The block number is written here too, so a row filled only by a status is still labelled.
    StringGrid1->SetCell(0, block + 1, QString::number(block));
    StringGrid1->SetCell(2, block + 1, HexByte(status));
}

void TDispTagDataDlg::markUnread(int block)
{
    StringGrid1->SetCell(0, block + 1, QString::number(block));
    StringGrid1->SetCell(1, block + 1, UnreadText());
}
