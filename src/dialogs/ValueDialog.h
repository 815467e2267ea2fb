#pragma once
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <cstdint>
#include <span>

class QLayout;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TIntEdit;
class TRadioGroup;

// Moves a window to the middle of its screen.
void CenterOnScreen(QWidget *window);
// The width a window's title bar needs to show its whole title beside the bar's icon and
// buttons (the title in bold, as window managers draw it).
int TitleBarWidth(const QWidget &window);
// Keeps a dialog at least as wide as its title bar needs: an invisible item of that width in
// the dialog's top-level layout (a row of its own in a grid), sized again whenever the title
// or the font changes.
void KeepTitleInView(QWidget *dialog, QLayout *layout);

// The controls of a dialog that Tab reaches, in the order of its focus chain.
QList<QWidget *> TabStops(QWidget *dialog);
// Makes Tab reach the dialog's controls in reading order: as its layouts place them, a
// grid's cells row by row and a box's items in turn, a group or column read as one where
// it stands. Gives the controls in that order.
QList<QWidget *> SetTabOrderToReadingOrder(QWidget *dialog);
// A page control's tab bar or a part of it: a stop, but no field.
bool IsPageTab(const QWidget *w);
// For a dialog that opens: gives its focused control, or else the first field of stops (a
// control shown and enabled, not a page's tab), the focus; a field's text is selected, so
// that typing replaces it.
void FocusFirstField(QWidget *dialog, const QList<QWidget *> &stops);
// For a dialog that opens: Tab in reading order, and the focus on its first field.
void ArrangeFocusInReadingOrder(QWidget *dialog);

// Base of the value prompts: a fixed-size dialog captioned "ダイアログ", centred on the
// screen, with the caller's controls above "OK" (default button, result 1) and "キャンセル"
// (result 2; also Escape and the close box). OK first lets the focused field finish its exit
// check and stays open while a formatted field still holds an invalid entry.
class TValueDialog : public QDialog {
    Q_OBJECT

public:
    explicit TValueDialog(QWidget *owner = nullptr);

    // Shows the dialog modally; 1 = OK, 2 = Cancel.
    int ShowModal() { return exec(); }

    QPushButton *OKBtn;
    QPushButton *CancelBtn;

protected:
    // Where the dialog's own controls go, above the buttons.
    QVBoxLayout *Content() const { return content_; }
    // A raised panel with a grid for prompt / field rows, added to the content.
    QFrame *AddPanel(const QString &name, QGridLayout **grid);
    // A prompt label and a right-aligned integer field in one row of grid.
    void AddIntRow(QGridLayout *grid, int row, QLabel *&prompt, const QString &promptName,
                   TIntEdit *&field, const QString &fieldName);

    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    void OKBtnClick();
    bool FieldsPassed();

    QVBoxLayout *content_;
};

// A label with an object name.
QLabel *NewLabel(const QString &name, const QString &text, QWidget *parent);
// A right-aligned integer field with an object name.
TIntEdit *NewIntEdit(const QString &name, QWidget *parent);
// Sets an integer field's radix, range and value (saturated to the range).
void SetIntField(TIntEdit *field, int radix, std::int32_t min, std::int32_t max, std::int32_t value);
// Gives fields one fixed width: the widest any of them asks for, and at least atLeast.
void SetOneWidth(std::span<TIntEdit *const> fields, int atLeast = 0);
// Byte fields side by side in a grid row from firstColumn on, upper byte first, all of one
// width; the row above holds the labels of the upper and the lower byte, each over the two
// bytes at its end.
void AddByteRow(QGridLayout *grid, int row, int firstColumn, std::span<TIntEdit *const> upperFirst, QLabel *upper,
                QLabel *lower);
// A radio group with an object name and its items, none selected.
TRadioGroup *NewRadioGroup(const QString &name, const QString &caption, const QStringList &items, QWidget *parent,
                           int columns = 1);
// A drop-down list with an object name and its items.
QComboBox *NewComboBox(const QString &name, const QStringList &items, QWidget *parent);
// A modal message window with an OK button, titled title (the application's name when
// empty) and wide enough to show its whole title.
void ShowMessage(QWidget *owner, const QString &text, const QString &title = QString(),
                 QMessageBox::Icon icon = QMessageBox::NoIcon);
// A modal question with Yes and No, titled with the application's name; true for Yes.
bool AskYesNo(QWidget *owner, const QString &question);
