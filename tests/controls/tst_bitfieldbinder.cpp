// The bit-field binder: field values in byte images, and a table of controls filled,
// packed back and compared.
#include "controls/BitFieldBinder.h"
#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <vector>

namespace {

using Image = std::vector<std::uint8_t>;

// Spaces are stripped before decoding, so "D5 C5" yields the two bytes 0xD5 and 0xC5.
Image hex(const char *text)
{
    const QByteArray b = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return Image(b.begin(), b.end());
}

// The radio items of Tag stand for these codes in order: item 0 ("1/4") is code 2 and item 1
// ("1/256") is code 6.
constexpr std::uint32_t kRates[] = {2, 6};
// These are the codes of the Baud combo items by index, so index 1 packs as 01 in bits 6 to 7.
constexpr std::uint32_t kSpeeds[] = {0b00, 0b01, 0b10};

// A page of every kind of control over a 4-byte image; bits 0 and 7 of byte 0 and
// byte 3 have no control.
const BitField kFields[] = {
    // control   byte bit width
    {"Tag",      0,   1,  3, kRates, 1},
    {"Modul",    0,   4},
    {"Flag",     0,   5},
    {"Speed",    0,   6,  1},
    {"Baud",     1,   6,  2, kSpeeds, 2},
    {"Word",     1,   0,  6},
    {"Value",    2,   0,  8},
};

// Each control's object name matches its field name in kFields, and all controls are children of
// root.
struct Page {
    QWidget root;
    TRadioGroup *tag = group("Tag", {"1/4", "1/256"});
    TRadioGroup *modul = group("Modul", {"10%", "100%"});
    QCheckBox *flag = new QCheckBox(&root);
    QComboBox *speed = combo("Speed", 2);
    QComboBox *baud = combo("Baud", 3);
    TIntEdit *word = edit("Word");
    TIntEdit *value = edit("Value");

    // The check box is made directly rather than by a helper, so its name is set here.
    Page() { flag->setObjectName("Flag"); }

    TRadioGroup *group(const char *name, const QStringList &items)
    {
        auto *g = new TRadioGroup(QString(), &root);
        g->setObjectName(name);
        g->SetItems(items);
        return g;
    }
    QComboBox *combo(const char *name, int items)
    {
        auto *c = new QComboBox(&root);
        c->setObjectName(name);
        for (int i = 0; i < items; ++i)
            c->addItem(QString::number(i));
        return c;
    }
    TIntEdit *edit(const char *name)
    {
        auto *e = new TIntEdit(&root);
        e->setObjectName(name);
        e->SetRadix(16);
        e->SetMinValue(0);
        e->SetMaxValue(-1);
        return e;
    }
};

} // namespace

class BitFieldBinderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldValues_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<uint>("value");
        QTest::newRow("one bit") << 0 << 5 << 1 << QByteArray("20 00") << 1u;
        // 0xD5 is 1101 0101, and bits 1 to 3 are 010, which is 2.
        QTest::newRow("bits 1-3") << 0 << 1 << 3 << QByteArray("D5") << 2u;
        QTest::newRow("bits 6-7") << 1 << 6 << 2 << QByteArray("00 C0") << 3u;
        // Bits 6 and 7 of byte 0 and bits 0 and 1 of byte 1 are all set, giving four ones, which
        // is 15.
        QTest::newRow("across a byte boundary") << 0 << 6 << 4 << QByteArray("C0 03") << 15u;
        QTest::newRow("16 bits, low byte first") << 2 << 0 << 16 << QByteArray("00 00 34 12") << 0x1234u;
        // Bytes 10 to 13 are A0 86 01 00. Read low byte first, they make 0x000186A0, which is
        // 100000.
        QTest::newRow("32 bits, low byte first") << 10 << 0 << 32 << QByteArray("00 00 00 00 00 00 00 00 00 00 A0 86 01 00")
                                                 << 100000u;
        QTest::newRow("all 32 bits") << 0 << 0 << 32 << QByteArray("FF FF FF FF") << 0xFFFFFFFFu;
    }
    void fieldValues()
    {
        QFETCH(int, byte);
        QFETCH(int, bit);
        QFETCH(int, width);
        QFETCH(QByteArray, image);
        QFETCH(uint, value);
        const BitField field{"x", byte, bit, width};
        const Image bytes = hex(image.constData());
        QCOMPARE(FieldValue(bytes, field), value);
        // Written into an image of the complement, only the field's bits change.
        Image inverted(bytes.size());
        std::transform(bytes.begin(), bytes.end(), inverted.begin(), [](std::uint8_t b) { return std::uint8_t(~b); });
        Image written = inverted;
        SetFieldValue(written, field, value);
        QCOMPARE(FieldValue(written, field), value);
        // Every image bit outside [byte*8+bit, byte*8+bit+width) must be unchanged after the
        // write.
        for (int i = 0; i < int(bytes.size()) * 8; ++i) {
            const bool inField = i >= byte * 8 + bit && i < byte * 8 + bit + width;
            const bool changed = ((written[size_t(i / 8)] ^ inverted[size_t(i / 8)]) >> (i % 8)) & 1;
            QVERIFY2(!changed || inField, qPrintable(QString("bit %1").arg(i)));
        }
    }

    void bitsBeyondTheImage()
    {
        // The field spans bits 4 to 11 of byte 1, but the image ends after byte 1. Reading sees
        // only the four bits that exist, giving 0x0F, and writing 0xFF sets only those four bits.
        const BitField field{"x", 1, 4, 8};
        QCOMPARE(FieldValue(hex("00 F0"), field), 0x0Fu);
        Image image = hex("00 00");
        SetFieldValue(image, field, 0xFF);
        QCOMPARE(image, hex("00 F0"));
    }

    void fillShowsEveryKindOfControl()
    {
        Page page;
        BitFieldBinder binder(&page.root, kFields);
        // 0xD5 is 1101 0101. Tag bits 1 to 3 are 010, code 2, item 0. Modul bit 4 is 1, Flag bit 5
        // is 0, and Speed bit 6 is 1. 0xC5 is 1100 0101. Baud bits 6 to 7 are 11, which is 3, and
        // the test expects index 2. Word bits 0 to 5 are 000101, which is 5.
        binder.Fill(hex("D5 C5 7F 00"));
        QCOMPARE(page.tag->ItemIndex(), 0);      // 2: 1/4
        QCOMPARE(page.modul->ItemIndex(), 1);
        QVERIFY(!page.flag->isChecked());
        QCOMPARE(page.speed->currentIndex(), 1);
        QCOMPARE(page.baud->currentIndex(), 2);  // both bits: the other item
        QCOMPARE(page.word->GetValue(), 5);
        QCOMPARE(page.value->GetValue(), 0x7F);
        // 0x88 gives Tag bits 1 to 3 of 100, code 4. That code is in neither kRates entry, and the
        // test expects item 1.
        binder.Fill(hex("88 00 00 00"));
        QCOMPARE(page.tag->ItemIndex(), 1);      // 4 is not in the list: shown as 1/256
    }

    void packKeepsBitsWithoutControl()
    {
        Page page;
        BitFieldBinder binder(&page.root, kFields);
        const Image read = hex("D5 85 7F 5A");
        binder.Fill(read);
        Image packed = read;
        // Packing a fill back unchanged must give the same bytes. That holds even for bit 0 and
        // bit 7 of byte 0 and for byte 3, which no control covers.
        binder.Pack(packed);
        QCOMPARE(packed, read);
        page.tag->SetItemIndex(1);
        page.flag->setChecked(true);
        page.baud->setCurrentIndex(1);
        page.value->SetValue(0x12);
        // Byte 0 becomes 1111 1101 (0xFD): Tag code 6 gives 110 in bits 1 to 3, Flag sets bit 5,
        // and bits 0 and 7 are kept. Byte 1 becomes 0100 0101 (0x45): Baud item 1 gives 01 in bits
        // 6 to 7, and Word stays 5.
        binder.Pack(packed);
        QCOMPARE(packed, hex("FD 45 12 5A")); // bits 0 and 7 of byte 0 and byte 3 as read
    }

    void anUnknownCodeIsKeptUntilTheUserPicksAnItem()
    {
        // Tag code 4 must pack as 4 after a fill, not as the code of the item shown. A click on
        // that same item makes it pack as 6, which is 0x0C in byte 0. After image[0] is reset to
        // 0x08, a fresh fill drops the pick, so the pack returns 0x08.
        Page page;
        BitFieldBinder binder(&page.root, kFields);
        Image image = hex("08 00 00 00"); // tag rate 4: no item, shown as 1/256
        binder.Fill(image);
        QCOMPARE(page.tag->ItemIndex(), 1);
        binder.Pack(image);
        QCOMPARE(FieldValue(image, kFields[0]), 4u);
        page.tag->Button(1)->click(); // the user picks the item shown
        binder.Pack(image);
        QCOMPARE(FieldValue(image, kFields[0]), 6u);
        image[0] = 0x08;
        binder.Fill(image); // a new fill forgets the pick
        binder.Pack(image);
        QCOMPARE(image[0], std::uint8_t(0x08));
    }

    // The fallback item shown for a code no item stands for is marked with the value read,
    // which an untouched control packs; a pick clears the mark, a listed value has none.
    void anUnknownCodeIsMarkedUntilTheUserPicksAnItem()
    {
        Page page;
        BitFieldBinder binder(&page.root, kFields);
        // The binder stores the unlisted value read in the control's "unlistedReadValue" property.
        // It also adds a note with that value to the tool tip and restores the plain tool tip when
        // the mark is cleared.
        const auto marked = [&page] { return page.tag->property("unlistedReadValue"); };
        page.tag->setToolTip("rate");
        binder.Fill(hex("08 00 00 00")); // tag rate 4
        QCOMPARE(marked().toUInt(), 4u);
        QVERIFY2(page.tag->toolTip().contains(QStringLiteral("読み出した値 4 ")), qPrintable(page.tag->toolTip()));
        page.tag->Button(1)->click();
        QVERIFY(!marked().isValid());
        QCOMPARE(page.tag->toolTip(), QStringLiteral("rate"));
        binder.Fill(hex("08 00 00 00"));
        QVERIFY(marked().isValid());
        // Code 6 is listed in kRates, so this fill clears the mark left by the previous fill.
        binder.Fill(hex("0C 00 00 00")); // rate 6: listed
        QVERIFY(!marked().isValid());
        QCOMPARE(page.tag->toolTip(), QStringLiteral("rate"));
    }

    void noSelectionKeepsTheValueRead()
    {
        Page page;
        // With only two Baud items, code 3 (0xC0 in byte 1) has no item to show, so the combo has
        // no selection.
        page.baud->removeItem(2); // a shorter list: both speed bits set shows nothing
        BitFieldBinder binder(&page.root, kFields);
        Image image = hex("00 C0 00 00");
        binder.Fill(image);
        QCOMPARE(page.baud->currentIndex(), -1);
        // An empty selection packs the bits read. Picking index 1 packs code 01, so byte 1 becomes
        // 0x40, with Word bits 0 because it was filled with 0.
        binder.Pack(image);
        QCOMPARE(image[1], std::uint8_t(0xC0));
        page.baud->setCurrentIndex(1);
        binder.Pack(image);
        QCOMPARE(image[1], std::uint8_t(0x40));
    }

    // A value outside the edit's range shows as read (marked) and packs as read until the
    // user types.
    void aValueOutsideTheRangeIsKeptUntilTyped()
    {
        Page page;
        // The range 1 to 0x20 excludes both 0x00 and 0x7F. Each is still shown and packed as read,
        // and the edit reports it as out of range.
        page.value->SetMinValue(1);
        page.value->SetMaxValue(0x20);
        BitFieldBinder binder(&page.root, kFields);
        for (const std::uint8_t read : {std::uint8_t(0x00), std::uint8_t(0x7F)}) {
            Image image = hex("00 00 00 00");
            image[2] = read;
            binder.Fill(image);
            QCOMPARE(page.value->GetValue(), read);
            QVERIFY(page.value->ShowsOutOfRangeValue());
            binder.Pack(image);
            QCOMPARE(image[2], read);
        }
        Image image = hex("00 00 7F 00");
        binder.Fill(image);
        QLineEdit *line = page.value->findChild<QLineEdit *>();
        QVERIFY(line);
        line->clear();
        // Typing replaces the value read, so 5 is packed and the out-of-range mark is gone.
        QTest::keyClicks(line, QStringLiteral("5"));
        binder.Pack(image);
        QCOMPARE(image[2], std::uint8_t(5));
        QVERIFY(!page.value->ShowsOutOfRangeValue());
    }

    // A check box over a wider field keeps the value read while its state is unchanged.
    void aCheckBoxKeepsAWideValue()
    {
        Page page;
        // Flag is bound to the whole of byte 3. A nonzero 0x05 shows as checked and packs back as
        // 0x05 while the box is untouched. Unchecking it packs 0x00.
        const BitField wide{"Flag", 3, 0, 8};
        BitFieldBinder binder(&page.root, std::span(&wide, 1));
        Image image = hex("00 00 00 05");
        binder.Fill(image);
        QVERIFY(page.flag->isChecked());
        binder.Pack(image);
        QCOMPARE(image[3], std::uint8_t(0x05));
        page.flag->setChecked(false);
        binder.Pack(image);
        QCOMPARE(image[3], std::uint8_t(0x00));
    }

    void noSelectionPacksAsTheFieldSays_data()
    {
        QTest::addColumn<int>("unselected");
        QTest::addColumn<int>("packed");
        QTest::newRow("all ones") << int(Unselected::PacksAllOnes) << 0xC0;
        QTest::newRow("as read") << int(Unselected::KeepsAsRead) << 0x80;
    }
    void noSelectionPacksAsTheFieldSays()
    {
        // Baud has no selection and the image bits are 10 (0x80). PacksAllOnes writes 11, giving
        // 0xC0, while KeepsAsRead leaves 0x80.
        QFETCH(int, unselected);
        QFETCH(int, packed);
        Page page;
        page.baud->setCurrentIndex(-1);
        BitField baud = kFields[4];
        baud.unselected = Unselected(unselected);
        BitFieldBinder binder(&page.root, std::span(&baud, 1));
        Image image = hex("00 80 00 00");
        binder.Pack(image);
        QCOMPARE(int(image[1]), packed);
    }

    void compareColoursEachControl()
    {
        Page page;
        BitFieldBinder binder(&page.root, kFields);
        const QColor same(Qt::lightGray), differs(Qt::red);
        const Image image = hex("D5 C5 7F 00");
        // Comparing an image with itself returns true and gives every direct child the same colour
        // as its Window background.
        QVERIFY(binder.Compare(image, image, same, differs));
        for (QWidget *w : page.root.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QCOMPARE(w->palette().color(QPalette::Window), same);

        Image other = image;
        other[2] = 0x7E;      // Value
        other[0] ^= 0x01;     // a bit without control
        // Only Value gets the differing colour. Tag covers bits 1 to 3, not bit 0, so it keeps the
        // same colour. The controls show the first image, so Value still reads 0x7F.
        QVERIFY(!binder.Compare(image, other, same, differs));
        QCOMPARE(page.value->palette().color(QPalette::Window), differs);
        QCOMPARE(page.tag->palette().color(QPalette::Window), same);
        QCOMPARE(page.value->GetValue(), 0x7F); // the first image is shown
    }
};

QTEST_MAIN(BitFieldBinderTest)
#include "tst_bitfieldbinder.moc"
