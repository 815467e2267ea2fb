#pragma once
#include <QColor>
#include <QString>

class QLineEdit;
class QWidget;

// The mark of a field that shows a value read from a device outside the field's range: red
// text and a tip naming the range. Taken off, the field gets its own colour and tip back.
class ReadValueMark {
public:
    // editor: the line edit that shows the text; field: the control that carries the tip.
    void Set(QLineEdit *editor, QWidget *field, const QString &low, const QString &high);
    void Clear(QLineEdit *editor, QWidget *field);

private:
    bool on_ = false;
    QColor plainColor_;
    QString plainTip_;
};
