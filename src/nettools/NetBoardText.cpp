/*
 * Turns the network board's console text into values (numbers, addresses, MAC octets, speed codes)
 * and judges the bytes received so far after a command. Every byte scanner shares isLineEnd and
 * gives nothing while the bytes do not decide yet, so a wait can call it again as the buffer
 * grows. splitFromEnd serves the address parsers; echoIn, lastLineEnd and wholeLines serve the
 * answer readers.
 */
#include "nettools/NetBoardText.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>

namespace {

const QString kDelimiters = QStringLiteral(".-");

// The board's speed codes by speed index.
constexpr int kSpeedCodes[] = {15, 16, 17};

// Cuts text at its last delimiters into parts + 1 pieces, first piece first; nothing when
// fewer delimiters follow the first character.
std::optional<QStringList> splitFromEnd(QString text, int parts)
{
    QStringList pieces;
    while (pieces.size() < parts) {
        qsizetype at = -1;
        for (QChar d : kDelimiters)
            at = std::max(at, text.lastIndexOf(d));
        if (at < 1)
            return std::nullopt;
        pieces.prepend(text.mid(at + 1));
        text.truncate(at);
    }
    pieces.prepend(text);
    return pieces;
}

const QByteArray kPasswordPrompt = QByteArrayLiteral("PASSWORD:");

qsizetype find(QByteArrayView rx, char c, qsizetype from)
{
    // A negative from starts at 0; one past the end finds nothing.
    return from >= rx.size() ? -1 : rx.indexOf(c, std::max<qsizetype>(from, 0));
}

// The bytes from at when as many as expected are in.
std::optional<int> startsWith(QByteArrayView rx, qsizetype at, QByteArrayView expected)
{
    // Nothing both when no mark was found (at -1) and while the expected text is not fully in yet;
    // a later call with more bytes decides.
    if (at < 0 || rx.size() - at < expected.size())
        return std::nullopt;
    return rx.sliced(at, expected.size()) == expected ? 1 : 0;
}

// CR LF, LF, LF CR and CR NUL all end a line; the empty lines between them are none.
bool isLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// Where the echo of command starts: at the start of a line (or after a prompt ">") and
// followed by a line end; -1 while none is in.
qsizetype echoIn(QByteArrayView rx, QByteArrayView command)
{
    if (command.isEmpty())
        return -1;
    // Every occurrence is tried, so a copy of command inside another line is passed over, and an
    // echo whose line end has not come yet is not taken.
    for (qsizetype at = rx.indexOf(command); at >= 0; at = rx.indexOf(command, at + 1)) {
        const qsizetype end = at + command.size();
        const bool lineStart = at == 0 || isLineEnd(rx[at - 1]) || rx[at - 1] == '>';
        if (lineStart && end < rx.size() && isLineEnd(rx[end]))
            return at;
    }
    return -1;
}

// The end of the last whole line (just after its line end), 0 when none.
qsizetype lastLineEnd(QByteArrayView rx)
{
    qsizetype end = rx.size();
    while (end > 0 && !isLineEnd(rx[end - 1]))
        --end;
    return end;
}

// The lines of bytes that end with a line end, empty ones left out.
QStringList wholeLines(QByteArrayView bytes)
{
    QStringList lines;
    qsizetype start = 0;
    // i equal to the size acts as a final line end; only pieces with characters are kept, so runs
    // of line ends yield no empty lines.
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && !isLineEnd(bytes[i]))
            continue;
        if (i > start)
            lines.append(QString::fromLatin1(bytes.sliced(start, i - start)));
        start = i + 1;
    }
    return lines;
}

} // namespace

int HexStrToInt(const QString &text)
{
    std::uint32_t value = 0;
    for (QChar c : text) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        // Unknown characters add 0 but still shift, e.g. "1A" is 26 and "1G" is 16; past eight
        // digits the unsigned sum wraps before the cast.
        value = value * 16 + std::uint32_t(digit < 0 ? 0 : digit);
    }
    return static_cast<int>(value);
}

std::optional<std::array<int, 4>> SplitIPAddr(const QString &text)
{
    std::array<int, 4> octets{};
    const std::optional<QStringList> pieces = splitFromEnd(text, 3);
    // A failed split gives all-zero octets, not nothing; only a part that is no number gives
    // nothing.
    if (!pieces)
        return octets;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        octets[i] = (*pieces)[i].trimmed().toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
    }
    return octets;
}

std::optional<int> NumberAnswer(const QString &answer)
{
    const QString text = answer.trimmed();
    // Digits only, so signs and inner spaces are refused; toInt then refuses a value too large for
    // int.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<std::array<int, 4>> AddressAnswer(const QString &answer)
{
    const std::optional<QStringList> pieces = splitFromEnd(answer.trimmed(), 3);
    if (!pieces)
        return std::nullopt;
    std::array<int, 4> octets{};
    for (int i = 0; i < 4; ++i) {
        const std::optional<int> octet = NumberAnswer((*pieces)[i]);
        if (!octet)
            return std::nullopt;
        octets[size_t(i)] = *octet;
    }
    return octets;
}

std::array<int, 6> SplitMacAddr(const QString &text)
{
    std::array<int, 6> octets{};
    if (const std::optional<QStringList> pieces = splitFromEnd(text, 5)) {
        for (int i = 0; i < 6; ++i)
            octets[i] = HexStrToInt((*pieces)[i]);
    }
    return octets;
}

int SpeedCode(int speedIndex)
{
    // Any index but 1 or 2, negative ones included, gives the code of index 0, 15.
    return speedIndex == 1 || speedIndex == 2 ? kSpeedCodes[speedIndex] : kSpeedCodes[0];
}

std::optional<int> SpeedIndexOfCode(int code)
{
    for (int i = 0; i < 3; ++i) {
        if (kSpeedCodes[i] == code)
            return i;
    }
    return std::nullopt;
}

std::optional<int> PasswordPromptIn(QByteArrayView rx, int &scanned)
{
    const qsizetype p = find(rx, 'P', scanned);
    // scanned stops on the "P" itself, not past it, so a prompt cut short is read again whole by
    // the next call.
    scanned = int(p < 0 ? rx.size() : p);
    return startsWith(rx, p, kPasswordPrompt);
}

std::optional<int> PromptIn(QByteArrayView rx, int start, QByteArrayView expected)
{
    return startsWith(rx, find(rx, '>', start), expected);
}

std::optional<QString> EchoedAnswer::Value() const
{
    if (!line || !line->startsWith(u'>'))
        return std::nullopt;
    return line->mid(1);
}

PromptSeen PromptLineIn(QByteArrayView rx, int start)
{
    PromptSeen seen;
    // A ">" counts only at a line start; one followed by text is an answer line and skipped, and
    // one that is the last byte is returned with lineEnded false.
    for (qsizetype at = find(rx, '>', start); at >= 0; at = find(rx, '>', at + 1)) {
        if (at > 0 && !isLineEnd(rx[at - 1]))
            continue;
        if (at + 1 == rx.size())
            seen.at = at;
        else if (isLineEnd(rx[at + 1]))
            return {at, true};
    }
    return seen;
}

bool EchoedAnswer::Doubtful() const
{
    return Value() && OtherAnswerIn(after, *line);
}

QStringList WholeLines(QByteArrayView rx)
{
    return wholeLines(rx.first(lastLineEnd(rx)));
}

bool OtherAnswerIn(const QStringList &lines, const QString &answerLine)
{
    return std::any_of(lines.begin(), lines.end(), [&answerLine](const QString &line) {
        return line.size() > 1 && line.startsWith(u'>') && line != answerLine;
    });
}

EchoedAnswer AnswerAfterEcho(QByteArrayView rx, QByteArrayView command)
{
    EchoedAnswer answer;
    const qsizetype echo = echoIn(rx, command);
    answer.stray = wholeLines(rx.first(lastLineEnd(echo >= 0 ? rx.first(echo) : rx)));
    if (echo < 0)
        return answer;
    answer.echoed = true;
    qsizetype from = echo + command.size();
    // Line ends after the echo are skipped, so the answer line is the first one with text; with no
    // line end behind it yet, line stays empty.
    while (from < rx.size() && isLineEnd(rx[from]))
        ++from;
    qsizetype end = from;
    while (end < rx.size() && !isLineEnd(rx[end]))
        ++end;
    if (end == rx.size())
        return answer;
    answer.line = QString::fromLatin1(rx.sliced(from, end - from));
    const QByteArrayView rest = rx.sliced(end);
    answer.after = wholeLines(rest.first(lastLineEnd(rest)));
    return answer;
}

int UnfinishedLineStart(QByteArrayView rx)
{
    return int(lastLineEnd(rx));
}
