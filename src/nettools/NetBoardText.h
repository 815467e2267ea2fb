#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The network board's answers and settings as text.

// Hexadecimal digits, last one weighted 1; any other character counts as 0; "" gives 0.
int HexStrToInt(const QString &text);

// "a.b.c.d" (or "-" between): the four octets, first one first; all 0 when fewer than three
// delimiters follow the first character. Nothing when a part is not a decimal number.
std::optional<std::array<int, 4>> SplitIPAddr(const QString &text);
// The board's answer to a query as a value of its form: a decimal number (digits only), or
// an address of four such numbers separated by "." or "-"; nothing for any other answer
// ("NG", an empty or cut one).
std::optional<int> NumberAnswer(const QString &answer);
std::optional<std::array<int, 4>> AddressAnswer(const QString &answer);
// Six hexadecimal octets separated by "-" or "."; all 0 when fewer than five delimiters.
std::array<int, 6> SplitMacAddr(const QString &text);

// The board's RS-232C speed code ("bps" item) of a speed index (0 9600, 1 19200, 2 38400),
// and back: the index of a known code.
int SpeedCode(int speedIndex);
std::optional<int> SpeedIndexOfCode(int code);

// The console's answers as the waits judge them, over the bytes received so far: a result
// once the bytes decide, nothing while more must come.
// 1 when the first "P" at or after scanned starts "PASSWORD:", 0 when it starts anything
// else; scanned moves on to that "P" (or the end) so a later call goes on from there.
std::optional<int> PasswordPromptIn(QByteArrayView rx, int &scanned);
// 1 when the bytes from the first ">" at or after start equal expected, 0 when not.
std::optional<int> PromptIn(QByteArrayView rx, int start, QByteArrayView expected);
// The bare prompt at or after start: the first line that is ">" alone (lineEnded), or
// else a ">" alone after the last line end (a prompt with no line end); at is -1 when
// neither came. Answer lines (">" and text) before it are passed over.
struct PromptSeen {
    qsizetype at = -1;
    bool lineEnded = false;
};
PromptSeen PromptLineIn(QByteArrayView rx, int start);

// The console's answer to one command as the bytes received since it was sent hold it:
// the echo of the command at the start of a line, then the answer line ">" + text. CR LF,
// LF, LF CR and CR NUL end a line alike; empty lines are none.
struct EchoedAnswer {
    bool echoed = false;         // the command's echo is in
    QStringList stray;           // whole lines before the echo: another command's (late, repeated)
    std::optional<QString> line; // the first whole line after the echo, once in
    QStringList after;           // the whole lines in after that one
    // The answer's text (after the ">"); nothing while no line came or when it is no answer.
    std::optional<QString> Value() const;
    // Another answer follows the line: which of them answers the command is unsure.
    bool Doubtful() const;
};
// command: the command line without its CR LF ("mask").
EchoedAnswer AnswerAfterEcho(QByteArrayView rx, QByteArrayView command);
// The whole lines of rx (a line still coming is not one); empty lines are none.
QStringList WholeLines(QByteArrayView rx);
// Whether lines hold an answer with a value (">" and text) other than answerLine.
bool OtherAnswerIn(const QStringList &lines, const QString &answerLine);
// Where the line still coming starts: just after the last line end (0 when none came).
int UnfinishedLineStart(QByteArrayView rx);
