#pragma once
#include <QColor>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QWidget;

// One field of a byte image and the control that shows it: width bits from bit firstBit
// of byte on, running on into the next bytes (lower bytes hold the lower bits, so a
// 16- or 32-bit field is stored low byte first).
// Radio groups and combo boxes show the field as an item index: item i stands for
// codes[i], or for the value i when codes is empty; a value not in codes shows otherItem,
// and no selection packs as unselected says (0 unless told). Check boxes show 0 / 1,
// integer edits the value.
enum class Unselected { PacksZero, PacksAllOnes, KeepsAsRead };
struct BitField {
    const char *control; // objectName
    int byte;
    int firstBit = 0;
    int width = 1;
    std::span<const std::uint32_t> codes = {};
    int otherItem = 0;
    Unselected unselected = Unselected::PacksZero;
};

// The field's value in image; bits beyond the image read as 0.
std::uint32_t FieldValue(std::span<const std::uint8_t> image, const BitField &field);
// Replaces the field's bits in image with value's low width bits; bits beyond the image are dropped.
void SetFieldValue(std::span<std::uint8_t> image, const BitField &field, std::uint32_t value);

// Marks a radio group or combo box that shows a fallback item for a value read that no item
// stands for: its tip names the value, which an untouched control writes back. No value
// clears the mark (done once the user acts on the control).
void MarkUnlistedReadValue(QWidget *control, std::optional<std::uint32_t> value);

// Fills a table of controls from a byte image, packs them back and compares them with another
// image. The controls are found by objectName under root when the binder is made.
// A control still showing what Fill gave it packs the value it was filled with, also one that
// no item shows or that lies outside the control's range (an integer edit shows such a value
// as it is, marked); a control changed since, or one the user picked or typed in (even the
// value shown), packs what it shows.
class BitFieldBinder {
public:
    BitFieldBinder(QWidget *root, std::span<const BitField> fields);

    // The fields bound, in table order.
    std::vector<BitField> Fields() const;

    void Fill(std::span<const std::uint8_t> image);
    // Replaces the bits of every field; bits without a control keep what image holds.
    void Pack(std::span<std::uint8_t> image) const;
    // Shows shown, then colours every control same or differs by whether its field agrees
    // with expected. True when all agree.
    bool Compare(std::span<const std::uint8_t> shown, std::span<const std::uint8_t> expected, const QColor &same,
                 const QColor &differs);

private:
    struct Bound {
        BitField field;
        QWidget *control;
        std::optional<std::uint32_t> filled; // the value given by Fill
        QString filledState;                 // what the control showed right after
        bool touched = false;                // the user acted on it since
    };
    static void Show(const Bound &b, std::uint32_t value);
    // The field's value to pack; nothing for a field left as read.
    static std::optional<std::uint32_t> Read(const Bound &b);

    std::vector<Bound> bound_;
    QObject watcher_; // context of the user-action connections: they end with the binder
};
