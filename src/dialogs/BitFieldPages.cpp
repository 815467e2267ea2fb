#include "dialogs/BitFieldPages.h"

#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "dialogs/ValueDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <algorithm>

namespace bitpages {

namespace {
bool inSubset(const PageSubset &s, const PageControl &c)
{
    return s.only.empty()
        || std::any_of(s.only.begin(), s.only.end(), [&](const char *name) { return qstrcmp(name, c.field.control) == 0; });
}

// Adds the control of one row to the page's grid.
void addControl(const PageControl &c, QWidget *page, QGridLayout *grid, bool extended)
{
    const QString name = QString::fromLatin1(c.field.control);
    const QString label = QString::fromUtf8(c.label);
    const int row = grid->rowCount();
    QWidget *control = nullptr;
    if (c.kind == Kind::Radio) {
        control = NewRadioGroup(name, label, itemsOf(c, extended), page, 2);
        grid->addWidget(control, row, 0, 1, 3);
    } else if (c.kind == Kind::Check) {
        control = new QCheckBox(label, page);
        control->setObjectName(name);
        grid->addWidget(control, row, 0, 1, 3);
    } else {
        grid->addWidget(new QLabel(label, page), row, 0);
        if (c.kind == Kind::List) {
            control = NewComboBox(name, itemsOf(c, extended), page);
        } else {
            auto *edit = NewIntEdit(name, page);
            const std::int32_t max = c.max != kByWidth ? c.max
                : c.field.width >= 32                  ? -1 // unsigned, full range
                                                       : std::int32_t((1u << c.field.width) - 1);
            SetIntField(edit, c.radix, 0, max, 0);
            control = edit;
        }
        grid->addWidget(control, row, 1);
        if (c.note)
            grid->addWidget(new QLabel(QString::fromUtf8(c.note), page), row, 2);
    }
    control->setEnabled(c.state != State::Disabled);
    control->setVisible(c.state != State::Hidden);
}

void addPage(QTabWidget *tabs, const PageSubset &s, bool extended)
{
    auto *page = new QWidget(tabs);
    auto *grid = new QGridLayout(page);
    for (const PageControl &c : s.page->controls)
        if (inSubset(s, c))
            addControl(c, page, grid, extended);
    grid->setRowStretch(grid->rowCount(), 1);
    tabs->addTab(page, QString::fromUtf8(s.page->caption));
}

} // namespace

QStringList itemsOf(const PageControl &c, bool extended)
{
    if (c.list)
        return c.list(extended);
    QStringList items;
    for (const char *item : c.items)
        if (item)
            items.append(QString::fromUtf8(item));
    return items;
}

std::vector<BitField> fieldsOf(std::span<const PageSubset> pages)
{
    std::vector<BitField> fields;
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

QTabWidget *newPageControl(QWidget *owner, std::span<const PageSubset> pages, bool extended)
{
    auto *tabs = new QTabWidget(owner);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    for (const PageSubset &s : pages)
        addPage(tabs, s, extended);
    return tabs;
}

} // namespace bitpages
