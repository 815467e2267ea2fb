#pragma once
#include <QPalette>
#include <QString>

class QLineEdit;
class QWidget;

// The mark of a field that shows a value read from a device outside the field's range: red
// text while the field is enabled and a tip naming the range. Disabled, the field greys as any
// other. Taken off, the field gets its own colours and tip back and follows its parent again.
class ReadValueMark {
public:
    // editor: the line edit that shows the text; field: the control that carries the tip.
    void Set(QLineEdit *editor, QWidget *field, const QString &low, const QString &high);
    void Clear(QLineEdit *editor, QWidget *field);

private:
    bool on_ = false;
    bool hadOwnPalette_ = false;
    QPalette plainPalette_;
    QString plainTip_;
};
