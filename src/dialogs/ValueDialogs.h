#pragma once
#include "dialogs/ValueDialog.h"

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class TIntEdit;

// The generic value prompts. The caller sets the caption, the prompt texts and, per integer
// field, Radix, range and Value; shows the dialog with ShowModal; reads the fields only on
// result 1 (OK).

// One integer.
class TInputIntDlg : public TValueDialog {
    Q_OBJECT

public:
    explicit TInputIntDlg(QWidget *owner = nullptr);

    QFrame *Panel1;
    QLabel *STTitle;
    TIntEdit *IntEd;
};

// Base of the three-value prompts: two integer rows and the third prompt in Panel1.
class TInp3Dlg : public TValueDialog {
    Q_OBJECT

public:
    QFrame *Panel1;
    QLabel *STTitle1;
    TIntEdit *IntEd1;
    QLabel *STTitle2;
    TIntEdit *IntEd2;
    QLabel *STTitle3;

protected:
    explicit TInp3Dlg(QWidget *owner);

    // The grid of Panel1; rows 0 and 1 are taken.
    QGridLayout *Grid() const { return grid_; }

private:
    QGridLayout *grid_ = nullptr;
};

// Three integers; the third starts hexadecimal over 0..4294967295.
class TInp3Data1Dlg : public TInp3Dlg {
    Q_OBJECT

public:
    explicit TInp3Data1Dlg(QWidget *owner = nullptr);

    TIntEdit *IntEd3;
};

// Two integers and a text. With the focus-text flag set, a visible text field takes the
// keyboard focus when the dialog is shown (for bar-code readers that type into it).
class TInp3Data2Dlg : public TInp3Dlg {
    Q_OBJECT

public:
    // unused: kept for callers that pass a second number; it has no effect.
    TInp3Data2Dlg(QWidget *owner, int focusText, int unused = 0);

    QLineEdit *EdString;

    int fFocusText;

protected:
    void showEvent(QShowEvent *event) override;
};

// A raw command as hex text.
class TCmdOutpDlg : public TValueDialog {
    Q_OBJECT

public:
    explicit TCmdOutpDlg(QWidget *owner = nullptr);

    QLabel *Label1;
    QLineEdit *Edit1;
};

// The eight bytes of a UID in hexadecimal, upper byte first.
class TSetUIDDlg : public TValueDialog {
    Q_OBJECT

public:
    explicit TSetUIDDlg(QWidget *owner = nullptr);

    // IntEdit(1) .. IntEdit(8); IntEdit(1) is the upper byte.
    TIntEdit *IntEdit(int n) const { return fields_.at(n - 1); }

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    TIntEdit *IntEdit1;
    TIntEdit *IntEdit2;
    TIntEdit *IntEdit3;
    TIntEdit *IntEdit4;
    TIntEdit *IntEdit5;
    TIntEdit *IntEdit6;
    TIntEdit *IntEdit7;
    TIntEdit *IntEdit8;

private:
    QList<TIntEdit *> fields_;
};

// The prompt "設定値の入力" of the block commands: a block number, an optional second
// number and an optional text, each shown only when it has a title.
struct BlockPrompt {
    int block = 0;
    QString secondTitle;
    int second = 0;
    QString textTitle;
    QString text;
    QString caption = QStringLiteral("設定値の入力");
    int secondRadix = 10;
    int secondMin = 0;
};
// Shows the prompt with p's start values; on OK (true) p holds what the user confirmed.
bool AskBlockPrompt(QWidget *owner, BlockPrompt &p);
