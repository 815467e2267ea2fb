/*
 * Moves bit fields between a byte image and the Qt controls that show them. FieldValue and
 * SetFieldValue read and write a field bit by bit. BitFieldBinder looks each control up by
 * objectName once. Fill shows an image and records, per control, the value and the shown state.
 * Pack writes back either that recorded value or what the control now shows. User-edit watchers
 * set a touched flag and clear the unlisted-value mark, so a filled value survives only until the
 * user acts on the control.
 */
#include "controls/BitFieldBinder.h"

#include <QVariant>

#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "controls/UserEdits.h"

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>

namespace {

// Fields travel in a uint32_t, so any width above 32 is cut to 32 bits.
constexpr int kMaxWidth = 32;

std::uint32_t widthMask(int width)
{
    // Width 3 gives 0b111, and a width of 32 takes the constant so the shift never reaches 32.
    return width >= kMaxWidth ? 0xFFFFFFFFu : (1u << width) - 1;
}

// With codes {0, 2, 5}, the value 5 gives item 2 and the value 3 gives otherItem. With no codes,
// the value is the index itself.
int itemOf(const BitField &f, std::uint32_t value)
{
    if (f.codes.empty())
        return static_cast<int>(value);
    const auto it = std::find(f.codes.begin(), f.codes.end(), value);
    return it == f.codes.end() ? f.otherItem : static_cast<int>(it - f.codes.begin());
}

// A negative item means nothing is selected. KeepsAsRead then yields nothing, so Pack leaves those
// bits as the image holds them.
std::optional<std::uint32_t> valueOf(const BitField &f, int item)
{
    if (item < 0) {
        switch (f.unselected) {
        case Unselected::PacksZero:
            return 0;
        case Unselected::PacksAllOnes:
            return 0xFFFFFFFFu;
        case Unselected::KeepsAsRead:
            return std::nullopt;
        }
    }
    if (f.codes.empty())
        return static_cast<std::uint32_t>(item);
    // An index past the end of the codes packs 0.
    return static_cast<size_t>(item) < f.codes.size() ? f.codes[static_cast<size_t>(item)] : 0;
}

// The colour is set on three roles so that it shows on containers, edit fields and buttons alike;
// autoFillBackground makes the Window colour get drawn.
void paint(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(role, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

std::uint32_t FieldValue(std::span<const std::uint8_t> image, const BitField &field)
{
    std::uint32_t value = 0;
    // Byte 2 with firstBit 3 starts at absolute bit 19, which is bit 3 of image[2]; bit i of the
    // field becomes bit i of the result.
    const int start = field.byte * 8 + field.firstBit;
    for (int i = 0; i < std::min(field.width, kMaxWidth); ++i) {
        const size_t bit = static_cast<size_t>(start + i);
        if (bit / 8 < image.size() && (image[bit / 8] >> (bit % 8)) & 1)
            value |= 1u << i;
    }
    return value;
}

void SetFieldValue(std::span<std::uint8_t> image, const BitField &field, std::uint32_t value)
{
    const int start = field.byte * 8 + field.firstBit;
    for (int i = 0; i < std::min(field.width, kMaxWidth); ++i) {
        const size_t bit = static_cast<size_t>(start + i);
        // Positions only grow, so the first bit past the image ends the loop.
        if (bit / 8 >= image.size())
            break;
        const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
        // Only the one bit under mask changes; the other bits of the byte stay as they were.
        image[bit / 8] = static_cast<std::uint8_t>(((value >> i) & 1) ? image[bit / 8] | mask : image[bit / 8] & ~mask);
    }
}

BitFieldBinder::BitFieldBinder(QWidget *root, std::span<const BitField> fields)
{
    for (const BitField &f : fields) {
        // A missing name asserts in debug builds and is otherwise skipped, so bound_ can hold
        // fewer entries than fields.
        QWidget *control = root->findChild<QWidget *>(QString::fromLatin1(f.control));
        Q_ASSERT_X(control, "BitFieldBinder", f.control);
        if (control)
            bound_.push_back({f, control});
    }
    // Each connection captures its index i; bound_ is appended to only in the loop above, before
    // any watcher exists.
    for (size_t i = 0; i < bound_.size(); ++i)
        WatchUserEdits(bound_[i].control, &watcher_, [this, i] {
            bound_[i].touched = true;
            MarkUnlistedReadValue(bound_[i].control, std::nullopt); // what is shown is packed now
        });
}

void MarkUnlistedReadValue(QWidget *control, std::optional<std::uint32_t> value)
{
    const char *property = "unlistedReadValue";
    // Whether the property is valid is the mark itself; an invalid QVariant means unmarked.
    const bool wasMarked = control->property(property).isValid();
    if (!value) {
        if (wasMarked) {
            control->setProperty(property, QVariant());
            control->setToolTip(control->property("plainToolTip").toString());
        }
        return;
    }
    // The tip is saved only on the first mark, so later marks with new values still restore the
    // tip the control had before.
    if (!wasMarked)
        control->setProperty("plainToolTip", control->toolTip());
    control->setProperty(property, QVariant::fromValue(*value));
    control->setToolTip(QStringLiteral("読み出した値 %1 (0x%2) はどの項目にもありません。変更しなければこの値のまま書き込みます")
                            .arg(*value)
                            .arg(*value, 0, 16));
}

void BitFieldBinder::Show(const Bound &b, std::uint32_t value)
{
    const auto showItem = [&](int count) {
        // Without codes, a value counts as listed when it is below the item count, so the value 4
        // on three radio items is marked. With codes, it must be one of them.
        const int item = itemOf(b.field, value);
        const bool listed = b.field.codes.empty() ? value < std::uint32_t(count)
                                                   : std::find(b.field.codes.begin(), b.field.codes.end(), value)
                                                         != b.field.codes.end();
        MarkUnlistedReadValue(b.control, listed ? std::nullopt : std::optional(value));
        return item;
    };
    // Check boxes take any non-zero value as checked and are never marked; other control types
    // show nothing.
    if (auto *group = qobject_cast<TRadioGroup *>(b.control))
        group->SetItemIndex(showItem(group->Count()));
    else if (auto *combo = qobject_cast<QComboBox *>(b.control))
        combo->setCurrentIndex(showItem(combo->count()));
    else if (auto *check = qobject_cast<QCheckBox *>(b.control))
        check->setChecked(value != 0);
    else if (auto *edit = qobject_cast<TIntEdit *>(b.control))
        edit->ShowReadValue(static_cast<std::int32_t>(value));
}

std::optional<std::uint32_t> BitFieldBinder::Read(const Bound &b)
{
    // An untouched control still showing the state Fill left packs the value it was filled with,
    // which keeps a value the shown item or edit could not reproduce.
    if (b.filled && !b.touched && ShownState(b.control) == b.filledState)
        return b.filled;
    // Starting at 0 makes an unrecognised control type pack 0.
    std::optional<std::uint32_t> value = 0;
    if (auto *group = qobject_cast<TRadioGroup *>(b.control))
        value = valueOf(b.field, group->ItemIndex());
    else if (auto *combo = qobject_cast<QComboBox *>(b.control))
        value = valueOf(b.field, combo->currentIndex());
    else if (auto *check = qobject_cast<QCheckBox *>(b.control))
        value = check->isChecked() ? 1 : 0;
    else if (auto *edit = qobject_cast<TIntEdit *>(b.control))
        value = static_cast<std::uint32_t>(edit->GetValue());
    // All-ones from PacksAllOnes becomes the field's own all-ones here, for example 0x7 for width
    // 3.
    if (value)
        *value &= widthMask(b.field.width);
    return value;
}

std::vector<BitField> BitFieldBinder::Fields() const
{
    std::vector<BitField> fields;
    for (const Bound &b : bound_)
        fields.push_back(b.field);
    return fields;
}

void BitFieldBinder::Fill(std::span<const std::uint8_t> image)
{
    for (Bound &b : bound_) {
        // filledState is captured after Show, so Read compares against what Fill displayed;
        // touched is cleared last.
        b.filled = FieldValue(image, b.field);
        Show(b, *b.filled);
        b.filledState = ShownState(b.control);
        b.touched = false;
    }
}

void BitFieldBinder::Pack(std::span<std::uint8_t> image) const
{
    // Fields for which Read yields nothing keep the image's bits.
    for (const Bound &b : bound_)
        if (const auto value = Read(b))
            SetFieldValue(image, b.field, *value);
}

bool BitFieldBinder::Compare(std::span<const std::uint8_t> shown, std::span<const std::uint8_t> expected,
                             const QColor &same, const QColor &differs)
{
    // Filling here resets every control's filled value and touched flag to what shown holds.
    Fill(shown);
    bool all = true;
    for (const Bound &b : bound_) {
        const bool equal = FieldValue(shown, b.field) == FieldValue(expected, b.field);
        paint(b.control, equal ? same : differs);
        // Every control is painted; the loop does not stop at the first difference.
        all = all && equal;
    }
    return all;
}
