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

// Where a prompt's start value comes from: read from a device or file, or the program's own.
struct PromptStart {
    std::int32_t value;
    bool read;
};
constexpr PromptStart ReadStart(std::int32_t value) { return {value, true}; }
constexpr PromptStart ConstantStart(std::int32_t value) { return {value, false}; }

// The value entered, starting at start; nothing on Cancel. When the user leaves the field
// as it was shown, a read start comes back as given (also one outside the range, which
// shows as it is, marked), a constant start as the field shows it.
std::optional<std::int32_t> AskInt(QWidget *owner, const IntPrompt &p, PromptStart start);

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
