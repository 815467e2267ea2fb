/*
 * Shared dialog plumbing: window centring, a title-width guard, reading-order tab navigation with
 * first-field focus, small widget factories, message boxes, and the TValueDialog base.
 * TValueDialog ties these together. Its constructor adds the title guard to the top layout. Its
 * non-spontaneous showEvent reorders the tab stops, focuses the first field and centres the
 * window. OK clears the focus so that a formatted field runs its exit check before FieldsPassed
 * scans the TFmtEdit children. OK gives result 1; Cancel, Escape and the close box give 2.
 */
#include "dialogs/ValueDialog.h"

#include "controls/FmtEdit.h"
#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <utility>

void CenterOnScreen(QWidget *window)
{
    // Moves the window by the difference between the centre of the screen's free area and the
    // window's own centre in local coordinates. A window with no screen stays where it is.
    if (const QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

namespace {

// Room for a title bar's icon and its buttons beside the title.
constexpr int kTitleBarButtons = 140;

// Keeps a fixed-width spacer in the dialog's layout as wide as the title needs, and refits it when
// the title or the font changes. Its QObject parent is the dialog, so it lives exactly as long as
// the dialog.
class TitleRoom : public QObject {
public:
    TitleRoom(QWidget *dialog, QLayout *layout)
        : QObject(dialog), room_(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed)), layout_(layout)
    {
        // In a grid, the spacer takes a new row spanning all columns, so it widens the grid
        // without shifting any existing cell.
        if (auto *grid = qobject_cast<QGridLayout *>(layout))
            grid->addItem(room_, grid->rowCount(), 0, 1, grid->columnCount());
        else
            layout->addItem(room_);
        dialog->installEventFilter(this);
        fit(*dialog);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange)
            fit(*static_cast<QWidget *>(watched));
        // Returns false so the events still reach the dialog.
        return false;
    }

private:
    void fit(const QWidget &dialog)
    {
        const QMargins margins = layout_->contentsMargins();
        // The layout margins already add width, so they are subtracted: a 300-pixel title need
        // with 11-pixel margins on each side gives a 278-pixel spacer. A negative result is
        // clamped to 0.
        room_->changeSize(std::max(0, TitleBarWidth(dialog) - margins.left() - margins.right()), 0, QSizePolicy::Fixed,
                          QSizePolicy::Fixed);
        // Invalidated so that the next layout pass uses the new size hint.
        layout_->invalidate();
    }

    QSpacerItem *room_; // owned by the layout
    QLayout *layout_;
};

} // namespace

int TitleBarWidth(const QWidget &window)
{
    QFont bold = window.font();
    bold.setBold(true);
    // A title 160 pixels wide in bold gives 300.
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + kTitleBarButtons;
}

void KeepTitleInView(QWidget *dialog, QLayout *layout)
{
    // The object is owned by the dialog through its QObject parent.
    new TitleRoom(dialog, layout);
}

QList<QWidget *> TabStops(QWidget *dialog)
{
    QList<QWidget *> stops;
    // Walks the focus chain once round, stopping when it comes back to the dialog.
    for (QWidget *w = dialog->nextInFocusChain(); w != dialog; w = w->nextInFocusChain()) {
        // Widgets with a focus proxy are left out, because Tab lands on the proxy instead; the
        // policy test keeps only the widgets that Tab can reach.
        if (!w->focusProxy() && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    }
    return stops;
}

namespace {

// Declared first because the widget and layout overloads call each other.
void appendInReadingOrder(QWidget *w, QList<QWidget *> &order);

// The widgets a layout places and what they hold, a grid's cells row by row.
void appendInReadingOrder(QLayout *layout, QList<QWidget *> &order)
{
    // Item indexes 0..count-1. They are reordered below for grids and kept in insertion order for
    // other layouts.
    QList<int> items(layout->count());
    std::iota(items.begin(), items.end(), 0);
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        const auto cell = [grid](int i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            return std::pair{row, column};
        };
        // Sorted by the (row, column) of each item's top-left cell. The sort is stable, so items
        // sharing a cell keep their insertion order.
        std::stable_sort(items.begin(), items.end(), [&cell](int a, int b) { return cell(a) < cell(b); });
    }
    for (int i : items) {
        QLayoutItem *item = layout->itemAt(i);
        // A placed widget is read together with everything it holds before the next item; a nested
        // layout is read in place.
        if (QWidget *w = item->widget())
            appendInReadingOrder(w, order);
        else if (QLayout *inner = item->layout())
            appendInReadingOrder(inner, order);
    }
}

// w, then what its layout places, then the children no layout places (a page control's tabs
// and pages) from the top left.
void appendInReadingOrder(QWidget *w, QList<QWidget *> &order)
{
    order.append(w);
    if (QLayout *layout = w->layout())
        appendInReadingOrder(layout, order);
    QList<QWidget *> unplaced;
    // Children that a layout has already put into the order are skipped, and separate windows are
    // left out.
    for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !order.contains(child))
            unplaced.append(child);
    // Sorted top to bottom, then left to right by position. The sort is stable, so widgets at
    // equal positions keep their child order.
    std::stable_sort(unplaced.begin(), unplaced.end(), [](const QWidget *a, const QWidget *b) {
        return std::pair{a->y(), a->x()} < std::pair{b->y(), b->x()};
    });
    for (QWidget *child : unplaced)
        appendInReadingOrder(child, order);
}

} // namespace

QList<QWidget *> SetTabOrderToReadingOrder(QWidget *dialog)
{
    QList<QWidget *> reading;
    appendInReadingOrder(dialog, reading);
    // A stop inside a compound control (a spin box's field) reads where its control stands.
    const auto placeOf = [&reading](QWidget *stop) {
        // Walks up from the stop to the first ancestor in the reading list; a stop with no such
        // ancestor sorts last, at reading.size().
        for (QWidget *w = stop; w; w = w->parentWidget())
            if (const qsizetype at = reading.indexOf(w); at >= 0)
                return at;
        return reading.size();
    };
    QList<QWidget *> stops = TabStops(dialog);
    // Stable, so stops that map to the same place keep their focus-chain order.
    std::stable_sort(stops.begin(), stops.end(),
                     [&placeOf](QWidget *a, QWidget *b) { return placeOf(a) < placeOf(b); });
    // Chains neighbouring pairs in sequence; with fewer than two stops, nothing changes.
    for (qsizetype i = 0; i + 1 < stops.size(); ++i)
        QWidget::setTabOrder(stops[i], stops[i + 1]);
    return stops;
}

bool IsPageTab(const QWidget *w)
{
    // True for a QTabBar and for any direct child of one.
    return qobject_cast<const QTabBar *>(w) || qobject_cast<const QTabBar *>(w->parentWidget());
}

void FocusFirstField(QWidget *dialog, const QList<QWidget *> &stops)
{
    // A control that already has the focus, such as one set before showing, keeps it.
    QWidget *field = dialog->focusWidget();
    if (!field) {
        const auto first = std::find_if(stops.begin(), stops.end(), [dialog](QWidget *w) {
            // A stop counts as a field only if it is enabled, visible once the dialog shows, and
            // not part of a tab bar. When there is none, the focus is left as it is.
            return w->isEnabled() && w->isVisibleTo(dialog) && !IsPageTab(w);
        });
        if (first == stops.end())
            return;
        field = *first;
    }
    field->setFocus(Qt::TabFocusReason);
    // Selecting the text lets typing replace the value.
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        spin->selectAll();
}

void ArrangeFocusInReadingOrder(QWidget *dialog)
{
    FocusFirstField(dialog, SetTabOrderToReadingOrder(dialog));
}

QLabel *NewLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

TIntEdit *NewIntEdit(const QString &name, QWidget *parent)
{
    auto *edit = new TIntEdit(parent);
    edit->setObjectName(name);
    edit->SetAlignment(taRightJustify);
    return edit;
}

void SetIntField(TIntEdit *field, int radix, std::int32_t min, std::int32_t max, std::int32_t value)
{
    field->SetRadix(radix);
    field->SetMinValue(min);
    field->SetMaxValue(max);
    field->SetValue(value);
}

TRadioGroup *NewRadioGroup(const QString &name, const QString &caption, const QStringList &items, QWidget *parent,
                           int columns)
{
    auto *group = new TRadioGroup(caption, parent);
    group->setObjectName(name);
    group->SetItems(items, columns);
    return group;
}

QComboBox *NewComboBox(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

void ShowMessage(QWidget *owner, const QString &text, const QString &title, QMessageBox::Icon icon)
{
    QMessageBox box(icon, title.isEmpty() ? QCoreApplication::applicationName() : title, text, QMessageBox::Ok, owner);
    // Whatever layout the message box uses receives the title spacer, so the box is never narrower
    // than its title.
    KeepTitleInView(&box, box.layout());
    box.exec();
}

bool AskYesNo(QWidget *owner, const QString &question)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), question,
                    QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
}

TValueDialog::TValueDialog(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("ダイアログ"));
    auto *layout = new QVBoxLayout(this);
    // SetFixedSize makes the dialog take its layout's size hint, so the title spacer sets its
    // width and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // content_ comes before the button row, so everything added through Content() stays above OK
    // and Cancel.
    content_ = new QVBoxLayout;
    layout->addLayout(content_);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // As the default button, OK is triggered when Enter is pressed in a field.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // Installed on the outer layout, so the width covers the content and the buttons together.
    KeepTitleInView(this, layout);

    connect(OKBtn, &QPushButton::clicked, this, &TValueDialog::OKBtnClick);
    // 2 is the Cancel result, the same as reject() gives.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
}

// The new grid is handed back through grid. Column 0 stretches, so the prompts take any spare
// width and the fields keep their own size.
QFrame *TValueDialog::AddPanel(const QString &name, QGridLayout **grid)
{
    auto *panel = new QFrame(this);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    *grid = new QGridLayout(panel);
    (*grid)->setColumnStretch(0, 1);
    content_->addWidget(panel);
    return panel;
}

void SetOneWidth(std::span<TIntEdit *const> fields, int atLeast)
{
    // Hints of 30 and 42 with atLeast 35 give every field a width of 42.
    int width = atLeast;
    for (QWidget *field : fields)
        width = std::max(width, field->sizeHint().width());
    for (QWidget *field : fields)
        field->setFixedWidth(width);
}

void AddByteRow(QGridLayout *grid, int row, int firstColumn, std::span<TIntEdit *const> upperFirst, QLabel *upper,
                QLabel *lower)
{
    // Half a label's width, rounded up, because each label spans two fields.
    const auto halfOf = [](const QLabel *label) { return (label->sizeHint().width() + 1) / 2; };
    // Fields are made at least half as wide as the wider label, so two fields cover either label:
    // labels 70 and 61 wide give a minimum of 35.
    SetOneWidth(upperFirst, std::max(halfOf(upper), halfOf(lower)));
    const int count = static_cast<int>(upperFirst.size());
    for (int i = 0; i < count; ++i)
        grid->addWidget(upperFirst[static_cast<size_t>(i)], row, firstColumn + i);
    // Placed in row - 1: the upper label over the first two fields, the lower label over the last
    // two. This needs row to be at least 1 and at least two fields.
    grid->addWidget(upper, row - 1, firstColumn, 1, 2, Qt::AlignLeft);
    grid->addWidget(lower, row - 1, firstColumn + count - 2, 1, 2, Qt::AlignRight);
}

void TValueDialog::AddIntRow(QGridLayout *grid, int row, QLabel *&prompt, const QString &promptName,
                             TIntEdit *&field, const QString &fieldName)
{
    // The widgets are parented to the panel whose grid this is.
    QWidget *panel = grid->parentWidget();
    prompt = NewLabel(promptName, QString(), panel);
    field = NewIntEdit(fieldName, panel);
    grid->addWidget(prompt, row, 0);
    grid->addWidget(field, row, 1);
}

void TValueDialog::reject()
{
    // Escape and the close box give 2 rather than QDialog's 0.
    done(2);
}

void TValueDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring from minimised, keep the user's focus and the window's
    // position.
    if (event->spontaneous())
        return;
    // The buttons were made before the fields, and derived dialogs add fields above those of
    // their base: Tab follows the layout.
    ArrangeFocusInReadingOrder(this);
    CenterOnScreen(this);
}

void TValueDialog::OKBtnClick()
{
    // The focused field checks its entry as it does when a click takes the focus away.
    if (QWidget *focused = focusWidget(); focused && focused != OKBtn)
        focused->clearFocus();
    // When a field fails, the dialog stays open; FieldsPassed has already given that field the
    // focus.
    if (FieldsPassed())
        done(1);
}

bool TValueDialog::FieldsPassed()
{
    for (TFmtEdit *field : findChildren<TFmtEdit *>()) {
        // Hidden fields are not checked. The first invalid visible field gets the focus and ends
        // the scan.
        if (field->isVisible() && !field->InputValid()) {
            field->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}
