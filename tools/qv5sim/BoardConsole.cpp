/*
 * Simulates the network board's telnet console. receive passes each byte through a telnet state
 * machine that strips IAC negotiation and records the TTYPE reply, then hands plain bytes to
 * takeDataByte, which echoes them after login and assembles lines. onLine checks the password
 * first, then applies the option hooks (hang up, mute, repeat, delay) and lets answer read or
 * write values_ against the item table, copying values_ to saved_ on "save". linkReset must run
 * for each new connection: it clears all line and login state and sends the greeting.
 */
#include "BoardConsole.h"

#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <utility>

namespace qv5sim {
namespace {

constexpr char kIac = char(255);
constexpr char kWill = char(251);
constexpr char kDo = char(253);
constexpr char kSb = char(250);
constexpr char kSe = char(240);
constexpr char kTtype = char(24);
constexpr char kTtypeIs = 0;
constexpr char kTtypeSend = 1;

bool numberIn(const QString &text, int low, int high)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    // toInt would accept "+5", so a leading '+' is rejected as well; "256" fails the range check
    // for 0..255.
    return ok && v >= low && v <= high && !text.startsWith(u'+');
}

bool dotted(const QString &text)
{
    const QStringList parts = text.split(u'.');
    return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](const QString &p) {
               return numberIn(p, 0, 255);
           });
}

bool mac(const QString &text)
{
    // Six two-digit hex groups joined by hyphens, either letter case; static so the pattern is
    // built once.
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{2}(-[0-9A-Fa-f]{2}){5}$"));
    return re.match(text).hasMatch();
}

// Each item with its factory value and the values it takes.
struct Item {
    const char *name;
    const char *value;
    std::function<bool(const QString &)> valid;
};
const Item kItems[] = {
    {"madr", "02-5E-7A-00-00-01", mac},
    {"l_ip", "192.168.10.200", dotted},
    {"l_pt", "10777", [](const QString &v) { return numberIn(v, 0, 65535); }},
    {"f_ip", "192.168.10.100", dotted},
    {"f_pt", "3335", [](const QString &v) { return numberIn(v, 0, 65535); }},
    {"mask", "16", [](const QString &v) { return numberIn(v, 0, 32); }},
    {"conn", "1", [](const QString &v) { return numberIn(v, 0, 1); }},
    {"bps", "16", [](const QString &v) { return numberIn(v, 15, 17); }},
    {"timv", "10", [](const QString &v) { return numberIn(v, 0, 65535); }},
    {"keep", "1", [](const QString &v) { return numberIn(v, 0, 1); }},
    {"timr", "1", [](const QString &v) { return numberIn(v, 0, 65535); }},
};

// Exact, case-sensitive linear match; nullptr for an unknown name, which answer turns into "NG".
const Item *findItem(const QString &name)
{
    for (const Item &item : kItems) {
        if (name == QLatin1String(item.name))
            return &item;
    }
    return nullptr;
}

} // namespace

QMap<QString, QString> BoardConsole::defaultValues()
{
    QMap<QString, QString> values;
    for (const Item &item : kItems)
        values[QString::fromLatin1(item.name)] = QString::fromLatin1(item.value);
    return values;
}

BoardConsole::BoardConsole(BoardOptions options, QObject *parent)
    : Device(parent), options_(std::move(options)), values_(defaultValues())
{
    // Overrides may add names outside kItems; they are stored, but answer still rejects them as
    // unknown items.
    for (auto it = options_.values.cbegin(); it != options_.values.cend(); ++it)
        values_[it.key()] = it.value();
    // A fresh board counts as saved, so saved() equals the starting values until a set command and
    // "save".
    saved_ = values_;
}

void BoardConsole::linkReset()
{
    line_.clear();
    lines_.clear();
    repeat_.clear();
    state_ = Telnet::Data;
    loggedIn_ = false;
    refusedLogin_ = false;
    terminalType_.clear();
    QByteArray greeting;
    // IAC DO TTYPE asks the client to offer its terminal type; the prompt follows unless
    // promptless.
    greeting.append(kIac).append(kDo).append(kTtype);
    if (!options_.promptless)
        greeting += options_.prompt;
    Q_EMIT transmit(greeting);
}

void BoardConsole::receive(QByteArrayView bytes)
{
    for (char b : bytes)
        takeTelnetByte(b);
}

void BoardConsole::takeTelnetByte(char b)
{
    switch (state_) {
    case Telnet::Data:
        if (b == kIac)
            state_ = Telnet::Iac;
        else
            takeDataByte(b);
        return;
    case Telnet::Iac:
        if (b == kIac) {
            state_ = Telnet::Data;
            takeDataByte(b);
        } else if (b == kSb) {
            sub_.clear();
            state_ = Telnet::Sub;
        } else {
            command_ = b;
            // Only WILL, WONT, DO and DONT (251..254) are followed by an option byte; shorter
            // commands such as NOP go straight back to Data.
            state_ = uchar(b) >= uchar(kWill) ? Telnet::Option : Telnet::Data;
        }
        return;
    case Telnet::Option:
        state_ = Telnet::Data;
        // Only WILL TTYPE gets a reply, IAC SB TTYPE SEND IAC SE; other offers are ignored without
        // a refusal.
        if (command_ == kWill && b == kTtype)
            {
            const char request[] = {kIac, kSb, kTtype, kTtypeSend, kIac, kSe};
            Q_EMIT transmit(QByteArray(request, sizeof request));
        }
        return;
    case Telnet::Sub:
        if (b == kIac)
            state_ = Telnet::SubIac;
        else
            sub_ += b;
        return;
    case Telnet::SubIac:
        if (b == kSe) {
            state_ = Telnet::Data;
            // The body is TTYPE, IS, then the name, so a body of 24, 0, "VT100" stores "VT100".
            if (sub_.size() >= 2 && sub_[0] == kTtype && sub_[1] == kTtypeIs)
                terminalType_ = QString::fromLatin1(sub_.mid(2));
        } else {
            // IAC followed by anything but SE keeps that byte, so IAC IAC inside a subnegotiation
            // stores a single 255.
            sub_ += b;
            state_ = Telnet::Sub;
        }
        return;
    }
}

void BoardConsole::takeDataByte(char b)
{
    // The stored answer goes out before the echo of whatever byte arrives next, and exchange
    // empties it so it repeats only once.
    if (loggedIn_ && !repeat_.isEmpty())
        Q_EMIT transmit(std::exchange(repeat_, {}));
    // Echo starts only after login, so the password is never echoed; CR and LF are echoed too.
    if (loggedIn_)
        Q_EMIT transmit(QByteArray(1, b));
    if (b != '\n') {
        line_ += b;
        return;
    }
    // LF ends a line and a CR just before it is dropped; a lone CR stays part of the line.
    if (line_.endsWith('\r'))
        line_.chop(1);
    const QString line = QString::fromLatin1(line_);
    line_.clear();
    onLine(line);
}

void BoardConsole::onLine(const QString &line)
{
    if (!loggedIn_) {
        // A promptless console, or one that refused a password without a second chance, ignores
        // every line until linkReset.
        if (options_.promptless || refusedLogin_)
            return;
        loggedIn_ = line == options_.password;
        // With repromptAfterWrongPassword off, the first wrong password locks the client out and
        // gets "NG" with no prompt.
        refusedLogin_ = !loggedIn_ && !options_.repromptAfterWrongPassword;
        if (loggedIn_)
            Q_EMIT transmit(QByteArrayLiteral("\r\n"));
        else
            Q_EMIT transmit(QByteArrayLiteral("\r\nNG") + (refusedLogin_ ? QByteArray() : options_.prompt));
        return;
    }
    lines_.append(line);
    const QString name = line.section(u'=', 0, 0);
    // Only set commands and "save" can trigger hangUpAt; a bare query of that item is answered
    // normally.
    const bool writes = line.contains(u'=') || line == QLatin1String("save");
    if (writes && name == options_.hangUpAt)
        return Q_EMIT hangUp();
    if (options_.mute.contains(name))
        return;
    // For example "mask=24" gives ">OK\r\n" and an empty line gives ">\r\n".
    const QByteArray reply = ">" + answer(line).toLatin1() + "\r\n";
    if (options_.repeated.contains(name))
        repeat_ = reply;
    sendAnswer(reply);
}

void BoardConsole::sendAnswer(const QByteArray &bytes)
{
    if (options_.answerDelayMs <= 0)
        return Q_EMIT transmit(bytes);
    // The timer is bound to this, so it dies with the console, but linkReset does not stop it: a
    // late answer can reach the next connection.
    QTimer::singleShot(options_.answerDelayMs, this, [this, bytes] { Q_EMIT transmit(bytes); });
}

QString BoardConsole::answer(const QString &line)
{
    const QString ok = QStringLiteral("OK");
    const QString ng = QStringLiteral("NG");
    if (line.isEmpty())
        return QString();
    if (line == QLatin1String("save")) {
        saved_ = values_;
        return ok;
    }
    const qsizetype eq = line.indexOf(u'=');
    // "=5" gives an empty name, which findItem rejects.
    const QString name = eq < 0 ? line : line.left(eq);
    const Item *item = findItem(name);
    if (!item)
        return ng;
    // A query answers the override text if set, else the current value.
    if (eq < 0)
        return options_.answers.value(name, values_.value(name));
    const QString value = line.mid(eq + 1);
    // Refused items fail even with a valid value; on failure values_ is left unchanged, for
    // example "mask=33" gives "NG".
    if (options_.refused.contains(name) || !item->valid(value))
        return ng;
    values_[name] = value;
    return ok;
}

} // namespace qv5sim
