/*
 * Turns a key script into QTest key events. Keys walks the string and sends the text between each
 * '{' and the next '}' to TypeNamed, which looks it up in kNamedKeys and fails the test when it is
 * missing. Every other character goes to TypeChar.
 */
#include "KeyScript.h"

#include <QtTest>

namespace qv5test {
namespace {

struct NamedKey {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

constexpr NamedKey kNamedKeys[] = {
    {"BS", Qt::Key_Backspace, Qt::NoModifier},   {"Del", Qt::Key_Delete, Qt::NoModifier},
    {"Ins", Qt::Key_Insert, Qt::NoModifier},     {"Left", Qt::Key_Left, Qt::NoModifier},
    {"Right", Qt::Key_Right, Qt::NoModifier},    {"Up", Qt::Key_Up, Qt::NoModifier},
    {"Down", Qt::Key_Down, Qt::NoModifier},      {"Home", Qt::Key_Home, Qt::NoModifier},
    {"End", Qt::Key_End, Qt::NoModifier},        {"Enter", Qt::Key_Return, Qt::NoModifier},
    {"Tab", Qt::Key_Tab, Qt::NoModifier},        {"Esc", Qt::Key_Escape, Qt::NoModifier},
    {"CtrlA", Qt::Key_A, Qt::ControlModifier},   {"CtrlC", Qt::Key_C, Qt::ControlModifier},
    {"CtrlV", Qt::Key_V, Qt::ControlModifier},   {"CtrlX", Qt::Key_X, Qt::ControlModifier},
    {"CtrlZ", Qt::Key_Z, Qt::ControlModifier},   {"ShiftIns", Qt::Key_Insert, Qt::ShiftModifier},
    {"ShiftDel", Qt::Key_Delete, Qt::ShiftModifier},
};

void TypeNamed(QWidget *widget, const QString &name)
{
    for (const NamedKey &named : kNamedKeys) {
        if (name == QLatin1String(named.name)) {
            QTest::keyClick(widget, named.key, named.modifiers);
            return;
        }
    }
    QTest::qFail(qPrintable(QStringLiteral("unknown key {%1}").arg(name)), __FILE__, __LINE__);
}

void TypeChar(QWidget *widget, QChar c)
{
    // Characters below 128 go through keyClick as a char. Any other character gets a press and a
    // release with Qt::Key_unknown, carrying the character as the event text.
    if (c.unicode() < 128) {
        QTest::keyClick(widget, char(c.unicode()));
        return;
    }
    QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

void Keys(QWidget *widget, const QString &script)
{
    for (qsizetype i = 0; i < script.size(); ++i) {
        // A '{' with no later '}' gives -1 and is typed as itself, so "a{b" types three
        // characters; "{}" names an empty key and fails the test.
        const qsizetype close = script[i] == u'{' ? script.indexOf(u'}', i) : -1;
        if (close > i) {
            TypeNamed(widget, script.mid(i + 1, close - i - 1));
            i = close;
        } else {
            TypeChar(widget, script[i]);
        }
    }
}

} // namespace qv5test
