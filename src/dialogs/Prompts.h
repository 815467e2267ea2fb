#pragma once
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

// A one-value prompt (TInputIntDlg): caption, prompt text, radix and range.
struct IntPrompt {
    const char *caption;
    const char *prompt;
    int radix;
    std::int32_t min;
    std::int32_t max;
};

// The value entered, starting at start; start itself (also one outside the range, which
// shows saturated) when the user left the field as it was shown; nothing on Cancel.
std::optional<std::int32_t> AskInt(QWidget *owner, const IntPrompt &p, std::int32_t start);

// A value chosen by the menu item or button that ran a handler.
struct SenderValue {
    const char *sender; // objectName
    int value;
};

// The value of sender in table; 0 for a sender not in it.
template <size_t N>
int ValueOfSender(const SenderValue (&table)[N], const QString &sender)
{
    for (const SenderValue &e : table)
        if (sender == QLatin1String(e.sender))
            return e.value;
    return 0;
}
