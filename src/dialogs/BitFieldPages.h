#pragma once
// Dialog pages described as tables: each row a control (radio group, drop-down list or
// integer edit) with the bit field of a byte image it shows. The pages are built from the
// tables and the same tables give the fields for a BitFieldBinder.
#include "controls/BitFieldBinder.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TPageControl;
class QWidget;

namespace bitpages {

enum class Kind { Radio, List, Value, Check };
enum class State { Shown, Disabled, Hidden };
using Items = std::array<const char *, 8>;
// Items made when the page is built; extended is the caller's variant flag.
using ListItems = QStringList (*)(bool extended);
constexpr int kNoByte = -1;     // a control that shows no field
constexpr std::int32_t kByWidth = 0; // value range 0 .. the field's width

// One control of a page: the field it shows, how, its caption or label and its items
// (a check box shows its label as its own text). Radio groups of one box stand side by side
// (kBoxColumns in a row) in a group box with that title.
struct PageControl {
    BitField field;
    Kind kind;
    const char *label;
    Items items = {};
    int radix = 10;
    std::int32_t max = kByWidth;
    State state = State::Shown;
    ListItems list = nullptr;
    const char *note = nullptr;
    const char *box = nullptr;
};
constexpr int kBoxColumns = 4;

struct Page {
    const char *caption;
    std::span<const PageControl> controls;
};

// A page with the controls named in only (every control when only is empty).
struct PageSubset {
    const Page *page;
    std::span<const char *const> only = {};
};

// The items of a row: from its list function, else its fixed items.
QStringList itemsOf(const PageControl &c, bool extended);
// A page widget with the controls of every part, in order, in one grid.
QWidget *newPage(QWidget *parent, std::span<const PageSubset> parts, bool extended);
// Shows, greys or hides the control named and its labels; the binder still fills and packs it.
void SetRowState(QWidget *root, const char *control, State state);
// Shows or hides the tab of the page with this caption.
void SetPageVisible(TPageControl *tabs, const char *caption, bool visible);
// A tab control "PageControl1" with one page per subset.
TPageControl *newPageControl(QWidget *owner, std::span<const PageSubset> pages, bool extended);
// The fields of the shown controls that have a byte.
std::vector<BitField> fieldsOf(std::span<const PageSubset> pages);
std::vector<PageSubset> wholePages(std::span<const Page> pages);

} // namespace bitpages
