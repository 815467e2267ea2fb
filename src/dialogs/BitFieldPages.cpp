/*
 * Builds dialog pages from PageControl tables. newPage filters each part's rows by its subset, and
 * addControl makes each row's widget, named after its field's control, on one grid. Radio rows
 * with a box share a group box, and splitIntoColumns then spreads a tall grid over side-by-side
 * grids. SetRowState later finds widgets again by object name and their labels by buddy. fieldsOf
 * applies the same subset filter, so the binder's fields match the controls built.
 */
#include "dialogs/BitFieldPages.h"

#include "controls/GroupCaption.h"
#include "controls/IntEdit.h"
#include "controls/PageControl.h"
#include "controls/RadioGroup.h"
#include "dialogs/ValueDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <algorithm>

namespace bitpages {

namespace {
bool inSubset(const PageSubset &s, const PageControl &c)
{
    // An empty only admits every row; otherwise the names are compared as C strings.
    return s.only.empty()
        || std::any_of(s.only.begin(), s.only.end(), [&](const char *name) { return qstrcmp(name, c.field.control) == 0; });
}

// The grid of the group box titled title on the page, made below the rows so far when missing.
QGridLayout *boxGrid(QWidget *page, QGridLayout *grid, const QString &title)
{
    // Boxes are recognised by this property holding their title, not by their shown title.
    static constexpr char kBoxTitle[] = "pageBox"; // marks the boxes among the radio groups
    for (QGroupBox *box : page->findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly))
        if (box->property(kBoxTitle).toString() == title)
            return static_cast<QGridLayout *>(box->layout());
    auto *box = new QGroupBox(title, page);
    KeepCaptionInFull(box);
    box->setProperty(kBoxTitle, title);
    // A new box takes a whole row, across all three columns, at the bottom of the grid.
    grid->addWidget(box, grid->rowCount(), 0, 1, 3);
    return new QGridLayout(box);
}

// Adds the control of one row to the page's grid.
void addControl(const PageControl &c, QWidget *page, QGridLayout *grid, bool extended)
{
    const QString name = QString::fromLatin1(c.field.control);
    const QString label = QString::fromUtf8(c.label);
    const int row = grid->rowCount();
    QWidget *control = nullptr;
    if (c.kind == Kind::Radio && c.box) {
        QGridLayout *inBox = boxGrid(page, grid, QString::fromUtf8(c.box));
        control = NewRadioGroup(name, label, itemsOf(c, extended), inBox->parentWidget(), 2);
        // The box's item count picks the slot: the fifth radio group (at 4) goes to row 1, column
        // 0.
        const int at = inBox->count();
        inBox->addWidget(control, at / kBoxColumns, at % kBoxColumns);
    } else if (c.kind == Kind::Radio) {
        control = NewRadioGroup(name, label, itemsOf(c, extended), page, 2);
        grid->addWidget(control, row, 0, 1, 3);
    } else if (c.kind == Kind::Check) {
        control = new QCheckBox(label, page);
        control->setObjectName(name);
        grid->addWidget(control, row, 0, 1, 3);
    } else {
        auto *caption = new QLabel(label, page);
        grid->addWidget(caption, row, 0);
        if (c.kind == Kind::List) {
            control = NewComboBox(name, itemsOf(c, extended), page);
        } else {
            auto *edit = NewIntEdit(name, page);
            // With kByWidth the field width gives the range: a 4-bit field gets 0..15.
            const std::int32_t max = c.max != kByWidth ? c.max
                : c.field.width >= 32                  ? -1 // unsigned, full range
                                                       : std::int32_t((1u << c.field.width) - 1);
            SetIntField(edit, c.radix, 0, max, 0);
            control = edit;
        }
        grid->addWidget(control, row, 1);
        // Buddies tie the caption and note to the control, which is how SetRowState finds them.
        caption->setBuddy(control);
        if (c.note) {
            auto *note = new QLabel(QString::fromUtf8(c.note), page);
            note->setBuddy(control);
            grid->addWidget(note, row, 2);
        }
    }
    // The state is set once the row's labels exist, since SetRowState reaches them by buddy.
    SetRowState(page, c.field.control, c.state);
}

// Rows of a page taller than this go into further columns side by side, so that a dialog
// with its tab bar, buttons and title bar fits a screen 768 pixels high.
constexpr int kMaxPageHeight = 560;

// Moves the rows of a one-column grid into as many columns (grids side by side in its first
// row) as its height needs, each about as tall as the others; rows keep their order, top to
// bottom, then left to right.
void splitIntoColumns(QGridLayout *grid)
{
    const int rows = grid->rowCount();
    std::vector<int> heights(static_cast<size_t>(rows), 0);
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0, col = 0, rowSpan = 0, colSpan = 0;
        grid->getItemPosition(i, &row, &col, &rowSpan, &colSpan);
        // Hidden widgets count as height 0, so a row of hidden controls takes no room in the
        // split.
        if (const QWidget *w = grid->itemAt(i)->widget(); w && !w->isHidden())
            heights[static_cast<size_t>(row)] = std::max(heights[static_cast<size_t>(row)], w->sizeHint().height());
    }
    const int spacing = std::max(grid->verticalSpacing(), 0);
    int total = 0;
    for (int h : heights)
        total += h > 0 ? h + spacing : 0;
    // Rounds up: a total of 1200 gives 3 columns, and 560 or less keeps one column.
    const int columns = (total + kMaxPageHeight - 1) / kMaxPageHeight;
    if (columns <= 1)
        return;
    // Each row's new place: column and row within it.
    std::vector<std::pair<int, int>> places(static_cast<size_t>(rows));
    // The target height of a column; 1200 over 3 columns gives 400.
    const int perColumn = (total + columns - 1) / columns;
    int column = 0, rowInColumn = 0, filled = 0;
    for (int r = 0; r < rows; ++r) {
        const int h = heights[static_cast<size_t>(r)] > 0 ? heights[static_cast<size_t>(r)] + spacing : 0;
        // A column closes when the next row would pass the target, but never while it is empty,
        // and the last column takes all the rest; with a target of 400, rows of 156 go two to a
        // column.
        if (filled > 0 && filled + h > perColumn && column < columns - 1) {
            ++column;
            rowInColumn = 0;
            filled = 0;
        }
        places[static_cast<size_t>(r)] = {column, rowInColumn++};
        filled += h;
    }
    struct Cell {
        QWidget *widget;
        int row, col, rowSpan, colSpan;
    };
    std::vector<Cell> cells;
    // All items are taken out first, recording each widget's place; items without a widget are
    // deleted, not moved.
    while (grid->count() > 0) {
        int row = 0, col = 0, rowSpan = 0, colSpan = 0;
        grid->getItemPosition(0, &row, &col, &rowSpan, &colSpan);
        QLayoutItem *item = grid->takeAt(0);
        if (item->widget())
            cells.push_back({item->widget(), row, col, rowSpan, colSpan});
        delete item;
    }
    // Each column its own grid, so that a row's height is its own column's business.
    std::vector<QGridLayout *> columnGrids;
    for (int c = 0; c < columns; ++c) {
        columnGrids.push_back(new QGridLayout);
        columnGrids.back()->setContentsMargins(0, 0, 0, 0);
        // The column grids fill row 0 of the emptied grid, aligned to the top so short columns do
        // not stretch.
        grid->addLayout(columnGrids.back(), 0, c, Qt::AlignTop);
    }
    for (const Cell &c : cells) {
        // A widget keeps its column and spans inside its new grid, so caption, control and note
        // stay aligned.
        const auto [newColumn, newRow] = places[static_cast<size_t>(c.row)];
        columnGrids[static_cast<size_t>(newColumn)]->addWidget(c.widget, newRow, c.col, c.rowSpan, c.colSpan);
    }
}

void addPage(TPageControl *tabs, const PageSubset &s, bool extended)
{
    tabs->addTab(newPage(tabs, std::span(&s, 1), extended), QString::fromUtf8(s.page->caption));
}

} // namespace

QWidget *newPage(QWidget *parent, std::span<const PageSubset> parts, bool extended)
{
    auto *page = new QWidget(parent);
    auto *grid = new QGridLayout(page);
    for (const PageSubset &s : parts)
        for (const PageControl &c : s.page->controls)
            if (inSubset(s, c))
                addControl(c, page, grid, extended);
    splitIntoColumns(grid);
    // Stretch on the row below the last keeps the rows at the top of a taller page.
    grid->setRowStretch(grid->rowCount(), 1);
    return page;
}

void SetRowState(QWidget *root, const char *control, State state)
{
    QWidget *w = root->findChild<QWidget *>(QString::fromLatin1(control));
    if (!w)
        return;
    QList<QWidget *> row{w};
    // Every label under root with the control as buddy joins the row, such as its caption and
    // note.
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->buddy() == w)
            row.append(label);
    for (QWidget *part : row) {
        part->setEnabled(state != State::Disabled);
        // Hidden leaves the widgets enabled; only Disabled greys them.
        part->setVisible(state != State::Hidden);
    }
}

void SetPageVisible(TPageControl *tabs, const char *caption, bool visible)
{
    // Every tab with this caption changes, not only the first.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QString::fromUtf8(caption))
            tabs->SetPageVisible(i, visible);
}

QStringList itemsOf(const PageControl &c, bool extended)
{
    if (c.list)
        return c.list(extended);
    QStringList items;
    // Empty slots of the eight fixed items are null and skipped.
    for (const char *item : c.items)
        if (item)
            items.append(QString::fromUtf8(item));
    return items;
}

std::vector<BitField> fieldsOf(std::span<const PageSubset> pages)
{
    std::vector<BitField> fields;
    // The subset filter matches newPage's; rows with kNoByte are left out.
    for (const PageSubset &s : pages)
        for (const PageControl &c : s.page->controls)
            if (c.field.byte != kNoByte && inSubset(s, c))
                fields.push_back(c.field);
    return fields;
}

std::vector<PageSubset> wholePages(std::span<const Page> pages)
{
    std::vector<PageSubset> all;
    for (const Page &p : pages)
        all.push_back({&p});
    return all;
}

TPageControl *newPageControl(QWidget *owner, std::span<const PageSubset> pages, bool extended)
{
    auto *tabs = new TPageControl(owner);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    for (const PageSubset &s : pages)
        addPage(tabs, s, extended);
    return tabs;
}

} // namespace bitpages
