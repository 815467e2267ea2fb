// Every bit-field settings dialog: random images (codes no item shows and values outside
// the controls' ranges included) filled in and packed back unchanged come out byte for byte;
// one changed control changes only the bits of its own field.
#include "controls/BitFieldBinder.h"
#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "controls/UserEdits.h"
#include "eeprom/EepromDialogs.h"
#include "eeprom/SettingDialogs.h"
#include "gate/CountDialogs.h"
#include "gate/GateDialogs.h"
#include "main/Config1Dlg.h"
#include "main/MainWindow.h"
#include "readercfg/ModeDialogs.h"
#include "readercfg/ReaderCmdDialogs.h"
#include "readercfg/SetPaDataDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using Image = std::vector<std::uint8_t>;

// A dialog with the binder that fills and packs it.
struct Subject {
    std::unique_ptr<QWidget> dialog;
    // own is declared after dialog, so it is destroyed before the dialog that its binder was built
    // on.
    std::unique_ptr<BitFieldBinder> own; // when the dialog keeps none itself
    // This points either to own or to a binder that the dialog keeps, so it stays valid as long as
    // the Subject lives.
    BitFieldBinder *binder = nullptr;
};
using MakeSubject = std::function<Subject(TQV5AppForm &window)>;

template <typename D>
Subject withFields(std::unique_ptr<D> dlg, std::span<const BitField> fields)
{
    Subject s;
    // The binder is built on the dialog before the pointer is moved; moving a unique_ptr keeps the
    // same object, so the binder's dialog stays the same.
    s.own = std::make_unique<BitFieldBinder>(dlg.get(), fields);
    s.binder = s.own.get();
    s.dialog = std::move(dlg);
    return s;
}

template <typename D>
Subject withBinder(std::unique_ptr<D> dlg, BitFieldBinder &binder)
{
    // The binder belongs to the dialog. The reference was taken before the move and stays valid
    // because the dialog object does not move.
    Subject s;
    s.binder = &binder;
    s.dialog = std::move(dlg);
    return s;
}

template <typename D, typename... Args>
std::unique_ptr<D> make(Args &&...args)
{
    return std::make_unique<D>(std::forward<Args>(args)...);
}

// A gate dialog with its own binder, made with args after the owner.
template <typename D, typename... Args>
MakeSubject gateDialog(Args... args)
{
    // The arguments are captured by value, so each call of the returned maker builds a new dialog
    // with no owner.
    return [=](TQV5AppForm &) {
        auto dlg = make<D>(nullptr, args...);
        BitFieldBinder &binder = dlg->Binder();
        return withBinder(std::move(dlg), binder);
    };
}

// Image bytes the fields reach, and two more for bits beyond every field.
size_t imageSize(const std::vector<BitField> &fields)
{
    // Each field reaches up to byte + ceil((firstBit + width) / 8). For example byte 3, firstBit
    // 6, width 4 gives 3 + 17/8 = 5, and with the two extra bytes the size is 7.
    int bytes = 0;
    for (const BitField &f : fields)
        bytes = std::max(bytes, f.byte + (f.firstBit + f.width + 7) / 8);
    return size_t(bytes) + 2;
}

Image randomImage(QRandomGenerator &random, size_t size)
{
    Image image(size);
    // bounded(256) gives each byte a value from 0 to 255, so every bit pattern can occur.
    for (std::uint8_t &b : image)
        b = std::uint8_t(random.bounded(256));
    return image;
}

bool inField(const BitField &f, int bit)
{
    // Bits are counted across the image as byte*8 + bit. For example byte 2, firstBit 3, width 2
    // covers bits 19 and 20.
    const int start = f.byte * 8 + f.firstBit;
    return bit >= start && bit < start + f.width;
}

// Moves control to another item, check state or value; false when it has no other.
bool changeShown(QWidget *control)
{
    if (auto *group = qobject_cast<TRadioGroup *>(control)) {
        if (group->Count() < 2)
            return false;
        // An index of -1 (nothing chosen) counts as 0, so the move goes to item 1. The modulo
        // wraps the last item back to the first.
        group->SetItemIndex((std::max(group->ItemIndex(), 0) + 1) % group->Count());
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (combo->count() < 2)
            return false;
        combo->setCurrentIndex((std::max(combo->currentIndex(), 0) + 1) % combo->count());
        return true;
    }
    if (auto *check = qobject_cast<QCheckBox *>(control)) {
        check->setChecked(!check->isChecked());
        return true;
    }
    if (auto *edit = qobject_cast<TIntEdit *>(control)) {
        const std::int32_t now = edit->GetValue();
        // The edit moves to its minimum, or to its maximum when it is already at the minimum. The
        // result is true only when the edit really takes the new value, so a range of a single
        // value gives false.
        const std::int32_t other = now != edit->MinValue() ? edit->MinValue() : edit->MaxValue();
        if (other == now)
            return false;
        edit->SetValue(other);
        return edit->GetValue() != now;
    }
    return false;
}

QString hex(const Image &image)
{
    // The image is shown as hex bytes separated by spaces, for the failure message.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(image.data()), qsizetype(image.size())).toHex(' '));
}

} // namespace
// This registration lets a MakeSubject be a column of QTest data.
Q_DECLARE_METATYPE(MakeSubject)

class UntouchedSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<TQV5AppForm> window_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // A single main window in a temporary directory serves every row; the EEPROM editor rows
        // need it.
        window_ = std::make_unique<TQV5AppForm>(dir_.filePath(QStringLiteral("qv5monitor")));
    }
    void cleanupTestCase() { window_.reset(); }

    void everyDialog_data()
    {
        QTest::addColumn<MakeSubject>("subject");
        const auto row = [](const char *name, MakeSubject make) { QTest::newRow(name) << make; };
        row("環境設定", [](TQV5AppForm &) { return withFields(make<TConfig1Dlg>(nullptr), TConfig1Dlg::Fields()); });
        // Each gate dialog is listed twice, with the k714 flag false and true, since that flag is
        // passed to the constructor.
        for (const bool k714 : {false, true}) {
            const char *suffix = k714 ? ", K714" : "";
            row(qPrintable(QStringLiteral("gate memory switches%1").arg(suffix)), gateDialog<TGEEPROMDlg>(k714));
            row(qPrintable(QStringLiteral("count modes%1").arg(suffix)), gateDialog<TMCountSetDlg>(k714));
            row(qPrintable(QStringLiteral("count record%1").arg(suffix)), [k714](TQV5AppForm &) {
                auto dlg = make<TMCountValue>(nullptr);
                BitFieldBinder &binder = dlg->Binder(k714);
                return withBinder(std::move(dlg), binder);
            });
        }
        row("gate mode", gateDialog<TGDousaModeDlg>());
        row("gate display and outputs", gateDialog<TGDispOutStateDlg>());
        row("gate melody and lamp", gateDialog<TGBuzLedDlg>());
        row("EEPROM image editor, area 1", [](TQV5AppForm &w) {
            auto dlg = make<TAllSetRom1Dlg>(w.Eeprom());
            BitFieldBinder &binder = dlg->Area1();
            return withBinder(std::move(dlg), binder);
        });
        row("EEPROM image editor, area 2", [](TQV5AppForm &w) {
            auto dlg = make<TAllSetRom1Dlg>(w.Eeprom());
            BitFieldBinder &binder = dlg->Area2();
            return withBinder(std::move(dlg), binder);
        });
        row("ROM/EEPROM settings", [](TQV5AppForm &) { return withFields(make<TSetRom1Dlg>(nullptr), TSetRom1Dlg::Fields()); });
        row("EAS mode", [](TQV5AppForm &) { return withFields(make<TSetEAS1Dlg>(nullptr), TSetEAS1Dlg::Fields()); });
        row("antenna and I/O ports", [](TQV5AppForm &) {
            return withFields(make<TSetAnt1Rom1Dlg>(nullptr), TSetAnt1Rom1Dlg::Fields());
        });
        row("inspection parameters, area 1", [](TQV5AppForm &) {
            return withFields(make<TKensaParaDlg>(nullptr), TKensaParaDlg::Area1Fields());
        });
        row("inspection parameters, area 2", [](TQV5AppForm &) {
            return withFields(make<TKensaParaDlg>(nullptr), TKensaParaDlg::Area2Fields());
        });
        row("area 2", [](TQV5AppForm &) { return withFields(make<TSetEEPROM2Dlg>(nullptr), TSetEEPROM2Dlg::Fields()); });
        row("area 2 cascade", [](TQV5AppForm &) {
            return withFields(make<TSetEEPROM2Dlg>(nullptr), TSetEEPROM2Dlg::AntennaFields());
        });
        row("area 2 RF loop", [](TQV5AppForm &) {
            return withFields(make<TSetEEPROM2Dlg>(nullptr), TSetEEPROM2Dlg::RfLoopFields());
        });
        row("R/W parameters, area 1", [](TQV5AppForm &) {
            return withFields(make<TParamSet3Dlg>(nullptr, 1), TParamSet3Dlg::Area1Fields());
        });
        row("R/W parameters, area 2", [](TQV5AppForm &) {
            return withFields(make<TParamSet3Dlg>(nullptr, 1), TParamSet3Dlg::Area2Fields());
        });
        row("LED control", [](TQV5AppForm &) { return withFields(make<TLEDContDlg>(nullptr), TLEDContDlg::Fields()); });
        row("LED and buzzer", [](TQV5AppForm &) { return withFields(make<TSetLEDBUZDlg>(nullptr), TSetLEDBUZDlg::Fields()); });
        row("parameter switches", [](TQV5AppForm &) { return withFields(make<TSetPaDataDlg>(nullptr), TSetPaDataDlg::Fields()); });
        row("tag mode", [](TQV5AppForm &) { return withFields(make<TModeSet2Dlg>(nullptr), TModeSet2Dlg::TagModeFields()); });
    }
    void everyDialog()
    {
        QFETCH(MakeSubject, subject);
        Subject s = subject(*window_);
        QVERIFY(s.binder);
        BitFieldBinder &binder = *s.binder;
        const std::vector<BitField> fields = binder.Fields();
        QVERIFY(!fields.empty());
        const size_t size = imageSize(fields);
        // A fixed seed makes the 40 rounds the same on every run, so a failure can be reproduced.
        QRandomGenerator random(26);
        int changes = 0;
        for (int round = 0; round < 40; ++round) {
            Image read = randomImage(random, size);
            if (round == 0)
                std::fill(read.begin(), read.end(), 0xFF); // erased EEPROM
            binder.Fill(read);
            Image packed = read;
            // Packing onto a copy of the image that was filled must give it back byte for byte,
            // including the bits outside every field.
            binder.Pack(packed);
            QVERIFY2(packed == read, qPrintable(QStringLiteral("read    %1\npacked  %2").arg(hex(read), hex(packed))));

            const BitField &field = fields[size_t(random.bounded(int(fields.size())))];
            QWidget *control = s.dialog->findChild<QWidget *>(QString::fromLatin1(field.control));
            QVERIFY2(control, field.control);
            // The controls are filled again from read, so the change below starts from exactly
            // what read shows.
            binder.Fill(read);
            if (!changeShown(control))
                continue;
            ++changes;
            const QString shown = ShownState(control);
            packed = read;
            binder.Pack(packed);
            for (int bit = 0; bit < int(size) * 8; ++bit) {
                // Each bit of the XOR of the two images is tested. For example bit 19 is bit 3 of
                // byte 2, and it may differ only inside the chosen field.
                const bool changed = ((packed[size_t(bit / 8)] ^ read[size_t(bit / 8)]) >> (bit % 8)) & 1;
                QVERIFY2(!changed || inField(field, bit),
                         qPrintable(QStringLiteral("%1 changed bit %2 of byte %3").arg(field.control).arg(bit % 8).arg(bit / 8)));
            }
            // Filling from the packed image must show the control exactly as it was set, so the
            // change survives a pack followed by a fill.
            binder.Fill(packed); // what was packed shows as the control was set
            QCOMPARE(ShownState(control), shown);
        }
        QVERIFY(changes > 0);
    }
};

QTEST_MAIN(UntouchedSettingsTest)
#include "tst_untouchedsettings.moc"
