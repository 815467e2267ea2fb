#pragma once
#include "Device.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qv5sim {

struct BoardOptions {
    QString password = QStringLiteral("ZUQ");
    QByteArray prompt = QByteArrayLiteral("\r\nPASSWORD:");
    bool promptless = false;          // never asks for the password
    QMap<QString, QString> values;    // item values replacing the defaults
    QSet<QString> refused;            // items whose set command is answered "NG"
    QMap<QString, QString> answers;   // items whose query is answered with this text, not their value
    QSet<QString> mute;               // items (or "save") that get no answer at all
    QString hangUpAt;                 // an item whose set command (or "save") drops the connection
    bool repromptAfterWrongPassword = true; // else a wrong password gets "NG" and nothing more
    QSet<QString> repeated;           // items whose answer comes once more, just before the next line's echo
    int answerDelayMs = 0;            // answers (not the echo) come this late
};

// The network board's telnet console: a password prompt, then one command a line, each
// echoed as it arrives and answered after a ">": a bare item name gives its value,
// "item=value" sets it ("OK", or "NG" for an unknown item or a bad value), "save" stores
// the settings ("OK"), an empty line gives the bare prompt. The console asks the client
// for its terminal type (TTYPE) when a connection starts.
class BoardConsole : public Device {
    Q_OBJECT
public:
    explicit BoardConsole(BoardOptions options = {}, QObject *parent = nullptr);

    void receive(QByteArrayView bytes) override;
    void linkReset() override;

    QString value(const QString &item) const { return values_.value(item); }
    QMap<QString, QString> values() const { return values_; }
    QMap<QString, QString> saved() const { return saved_; }
    // Command lines since the last login, password excluded.
    QStringList lines() const { return lines_; }
    QString terminalType() const { return terminalType_; }
    bool loggedIn() const { return loggedIn_; }
    BoardOptions &options() { return options_; }

    static QMap<QString, QString> defaultValues();

private:
    enum class Telnet { Data, Iac, Option, Sub, SubIac };
    void takeTelnetByte(char b);
    void takeDataByte(char b);
    void onLine(const QString &line);
    QString answer(const QString &line);
    void sendAnswer(const QByteArray &bytes);

    BoardOptions options_;
    QMap<QString, QString> values_;
    QMap<QString, QString> saved_;
    QStringList lines_;
    QByteArray line_;
    QByteArray sub_;
    Telnet state_ = Telnet::Data;
    char command_ = 0;
    QString terminalType_;
    bool loggedIn_ = false;
    bool refusedLogin_ = false; // a wrong password without a second chance
    QByteArray repeat_;         // an answer to send again before the next echo
};

} // namespace qv5sim
