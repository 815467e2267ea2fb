// The simulated reader over a real loopback socket: framing, error classes,
// reader settings ('O' / 'N'), quit, buzzer and the TCP transports.
#include "SimRig.h"

#include <QRandomGenerator>
#include <QTcpServer>

using namespace simtest;

namespace {

// One tag in the field. OneTagUid must match the uid= value in this string, because tests find or
// remove the tag by that number.
constexpr const char *OneTag = "uid=E004010000000001,blocks=8,size=4,text=ABCD";
constexpr quint64 OneTagUid = 0xE004010000000001;

} // namespace

class SimReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void goldenExchanges_data();
    void goldenExchanges();
    void errorClasses_data();
    void errorClasses();
    void stoppedRequestIsAnsweredAfterSilence();
    void answersOnlyItsOwnId();
    void requestInSinglBytesIsAnswered();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void eepromStartsFromFactoryImage();
    void eepromWritesAndInit();
    void restartTakesStoredSettings();
    void storedReaderIdTakesEffectOnRestart();
    void errorRateCountsTagWork();
    void errorStatusKeepsLastNack();
    void quitAnswerModes_data();
    void quitAnswerModes();
    void quitStopsAutomaticMode();
    void buzzerAndLedCommands();
    void romVersionAndModelAreConfigurable();
    void olderFirmwareKnowsFewerParameters();
    void carrierControlPowersTags();
    void nonIsoTagModeReachesNoTag();
    void newConnectionReplacesOlder();
    void clientRetriesUntilProgramListens();
    void survivesRandomRequests();
};

// Rows hold whole requests and replies byte for byte. The "wrong sum" request differs from the
// quit row only in its second-to-last byte and draws a NACK. In the reader 3 row, the second byte
// is 03 in both the request and the reply.
void SimReaderTest::goldenExchanges_data()
{
    QTest::addColumn<int>("readerId");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("quit, always ACK") << 0 << hex("02 00 51 01 01 03 58 0D") << hex("02 00 30 00 03 35 0D");
    QTest::newRow("ROM version") << 0 << hex("02 00 4F 02 90 00 03 E6 0D")
                                 << hex("02 00 30 04 90 31 32 35 03 61 0D");
    QTest::newRow("wrong sum") << 0 << hex("02 00 51 01 01 03 59 0D") << hex("02 00 31 01 42 03 79 0D");
    QTest::newRow("read single block, empty field")
        << 0 << hex("02 00 78 03 20 05 10 03 B5 0D") << hex("02 00 31 01 04 03 3B 0D");
    QTest::newRow("reader 3, S6700 mode") << 3 << hex("02 03 4F 01 09 03 61 0D")
                                          << hex("02 03 30 02 09 D5 03 18 0D");
}

void SimReaderTest::goldenExchanges()
{
    QFETCH(int, readerId);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    ReaderOptions options;
    options.readerId = quint8(readerId);
    SimRig rig({}, options);
    QVERIFY(rig.connectHost());
    rig.host.sendRaw(request);
    QVERIFY(rig.host.waitFor(1));
    // Comparing hex strings with spaces makes a mismatch print as readable bytes.
    QCOMPARE(rig.host.raw.toHex(' '), reply.toHex(' '));
}

// The frame lambda builds a correctly framed request to reader 0, so those rows test only the
// contents. The first two rows are raw bytes because they break the framing itself (the sum, and a
// LEN that disagrees with the data). "1 42" answers the sum error, "1 44" an unknown command or
// sub-code, "1 41" a bad layout or range, and "1 05 01" the tag's error.
void SimReaderTest::errorClasses_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("reply");
    const auto frame = [](char code, const char *data) { return encodeFrame(0, quint8(code), hex(data)); };
    QTest::newRow("sum") << hex("02 00 4F 02 90 00 03 E7 0D") << "1 42";
    QTest::newRow("LEN short of the data") << hex("02 00 4F 01 90 00 03 E6 0D") << "1 41";
    QTest::newRow("unknown command code") << frame('Z', "") << "1 44";
    QTest::newRow("gate command to a reader") << frame('G', "00") << "1 44";
    QTest::newRow("unknown O sub-code") << frame('O', "11") << "1 44";
    QTest::newRow("unknown N sub-code") << frame('N', "93") << "1 44";
    QTest::newRow("O without sub-code") << frame('O', "") << "1 41";
    QTest::newRow("ROM version without its 00") << frame('O', "90") << "1 41";
    QTest::newRow("S6700 write without value") << frame('N', "09") << "1 41";
    QTest::newRow("mode code 0x55") << frame('N', "00 55 00 00 01 00 05") << "1 41";
    QTest::newRow("EEPROM read from word 0") << frame('O', "70 00 01") << "1 41";
    QTest::newRow("EEPROM read past word 20") << frame('O', "70 0B 0B") << "1 41";
    QTest::newRow("EEPROM area 2 past word 10") << frame('O', "72 0A 02") << "1 41";
    QTest::newRow("EEPROM write short of its words") << frame('N', "70 01 02 11 22 33") << "1 41";
    QTest::newRow("RAM read of 5 bytes") << frame('O', "91 00 10 05 00 00 00 00 00 00") << "1 41";
    QTest::newRow("RAM read past the end") << frame('O', "91 FF FF 02 00 00 00 00 00 00") << "1 41";
    QTest::newRow("TX control 3") << frame('N', "9E 03") << "1 41";
    QTest::newRow("antenna 8") << frame('N', "9C 08") << "1 41";
    QTest::newRow("LED 2") << frame('N', "55 02 00 05") << "1 41";
    QTest::newRow("UID entry of an empty store") << frame('O', "54 01") << "1 41";
    QTest::newRow("x without code") << frame('x', "") << "1 41";
    QTest::newRow("x read single block, LEN 4") << frame('x', "20 05 10 00") << "1 41";
    QTest::newRow("x addressed read without UID") << frame('x', "20 05 01") << "1 41";
    QTest::newRow("x write multiple cut short") << frame('x', "24 00") << "1 41";
    QTest::newRow("x unsupported code") << frame('x', "B0 00 00 00") << "1 05 01";
    QTest::newRow("quit with two bytes") << frame('Q', "01 00") << "1 41";
    QTest::newRow("buzzer with one byte") << frame('B', "00") << "1 41";
    QTest::newRow("simple read with data") << frame('R', "00") << "1 41";
    QTest::newRow("data write short of its 4 bytes") << frame('J', "00 00 00") << "1 41";
    QTest::newRow("polling write with wrong count") << frame('N', "00 23 00 00 01 00 05 00 03 41 42 00")
                                                    << "1 41";
}

// OneTag is in the field so that tag requests fail on their layout rather than for lack of a tag.
void SimReaderTest::errorClasses()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, reply);
    SimRig rig({OneTag});
    QVERIFY(rig.connectHost());
    rig.host.sendRaw(request);
    QVERIFY(rig.host.waitFor(1));
    QCOMPARE(rig.host.takeAll(), QStringList{reply});
    // The reader is still in step with the host.
    QCOMPARE(rig.host.ask('O', "09"), QStringLiteral("0 09 D5"));
}

// LEN promises more than comes: the silence ends the request with NACK 0x41.
void SimReaderTest::stoppedRequestIsAnsweredAfterSilence()
{
    // frameTimeoutMs of 30 makes the reader give up on the incomplete request quickly.
    ReaderOptions options;
    options.frameTimeoutMs = 30;
    SimRig rig({}, options);
    QVERIFY(rig.connectHost());
    rig.host.sendRaw(hex("02 00 51 03 01 03 58 0D"));
    QVERIFY(rig.host.waitFor(1));
    QCOMPARE(rig.host.takeAll(), QStringList{QStringLiteral("1 41")});
    // The quit is answered "0" on its own. This shows the stale bytes were dropped, not taken as
    // the start of the next frame.
    QCOMPARE(rig.host.ask('Q', "01"), QStringLiteral("0"));
}

// Three requests go out in order: a good one to ID 0, a raw one to ID 5 with a bad sum, and a good
// one to ID 2. Exactly one frame must come back, carrying ID 2 and the answer to the last request.
void SimReaderTest::answersOnlyItsOwnId()
{
    ReaderOptions options;
    options.readerId = 2;
    SimRig rig({}, options);
    QVERIFY(rig.connectHost());
    // Other readers' requests, good and bad, get no answer; ours does, first.
    rig.host.send('O', hex("90 00"), 0);
    rig.host.sendRaw(hex("02 05 51 01 01 03 FF 0D"));
    rig.host.send('O', hex("09"), 2);
    QVERIFY(rig.host.waitFor(1));
    QCOMPARE(text(rig.host.frames.first()), QStringLiteral("0 09 D5"));
    QCOMPARE(rig.host.frames.first().id, quint8(2));
}

// Each byte goes out separately so that the reader must piece one frame together across many small
// reads.
void SimReaderTest::requestInSinglBytesIsAnswered()
{
    SimRig rig;
    QVERIFY(rig.connectHost());
    for (char b : encodeFrame(0, 'O', hex("90 00"))) {
        rig.host.sendRaw(QByteArray(1, b));
        // waitForBytesWritten returns false when nothing was pending, so an empty write buffer
        // counts as flushed too.
        QVERIFY(rig.socket.waitForBytesWritten(1000) || rig.socket.bytesToWrite() == 0);
    }
    QVERIFY(rig.host.waitFor(1));
    QCOMPARE(rig.host.takeAll(), QStringList{QStringLiteral("0 90 31 32 35")});
}

// Each row is an 'N' write followed by an 'O' read that shows its effect. The stored sub-codes
// (10, 19) also change EEPROM, while the plain ones (00, 09) leave it at the factory bytes, as
// "mode not stored" shows. "EEPROM area 2 word" writes word 0A and reads words 09 and 0A, so word
// 09 stays 00 00.
void SimReaderTest::settingsRoundTrip_data()
{
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QString>("answer");
    QTest::newRow("S6700 mode") << hex("09 54") << hex("09") << "0 09 54";
    QTest::newRow("S6700 mode stored") << hex("19 54") << hex("70 03 01") << "0 70 03 01 54 00";
    QTest::newRow("AFI") << hex("51 3C") << hex("51") << "0 51 3C";
    QTest::newRow("AFI is parameter 162") << hex("51 3C") << hex("A2") << "0 A2 3C";
    QTest::newRow("parameter 172 is EEPROM byte 36")
        << hex("AC 08") << hex("70 13 01") << "0 70 13 01 08 08";
    QTest::newRow("parameter 171 is EEPROM byte 31")
        << hex("AB 18") << hex("70 10 01") << "0 70 10 01 30 18";
    QTest::newRow("parameter 177") << hex("B1 0E") << hex("B1") << "0 B1 0E";
    QTest::newRow("operating mode") << hex("00 02 07 1C 01 00 09") << hex("00") << "0 00 02 07 1C 01 00 09";
    QTest::newRow("mode stored") << hex("10 02 07 1C 01 00 09") << hex("70 05 01") << "0 70 05 01 1C 02";
    QTest::newRow("mode not stored") << hex("00 02 07 1C 01 00 09") << hex("70 05 01") << "0 70 05 01 18 00";
    QTest::newRow("extension port") << hex("56 5A") << hex("56") << "0 56 5A";
    QTest::newRow("port bits under mask") << hex("9F 07 05") << hex("9F") << "0 9F FD";
    QTest::newRow("antenna") << hex("9C 07") << hex("9C") << "0 9C 07";
    QTest::newRow("current UID") << hex("50 01 02 03 04 05 06 07 E0") << hex("50")
                                 << "0 50 01 02 03 04 05 06 07 E0";
    QTest::newRow("RAM") << hex("92 12 34 02 AA BB 00 00 00 00") << hex("91 12 34 03 00 00 00 00 00 00")
                         << "0 91 12 34 03 AA BB 00";
    QTest::newRow("EEPROM area 1 words") << hex("70 02 02 11 22 33 44") << hex("70 02 02")
                                         << "0 70 02 02 11 22 33 44";
    QTest::newRow("EEPROM area 2 word") << hex("72 0A 01 05 06") << hex("72 09 02")
                                        << "0 72 09 02 00 00 05 06";
    QTest::newRow("power down") << hex("52") << hex("52") << "0 52 01";
    QTest::newRow("TX off leaves power state") << hex("9E 00") << hex("52") << "0 52 00";
}

void SimReaderTest::settingsRoundTrip()
{
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, read);
    QFETCH(QString, answer);
    SimRig rig;
    QVERIFY(rig.connectHost());
    // Every accepted 'N' write is acknowledged with its first byte echoed. For "09 54" that is "0
    // 09", built here as "0 " plus the upper-case hex of write.left(1).
    QCOMPARE(rig.host.ask('N', write), QStringLiteral("0 ") + QString::fromLatin1(write.left(1).toHex().toUpper()));
    QCOMPARE(rig.host.ask('O', read), answer);
}

// Reads all of area 1 (words 01 to 14, twenty of them) and all of area 2 (words 01 to 0A, ten of
// them) on a fresh reader.
void SimReaderTest::eepromStartsFromFactoryImage()
{
    SimRig rig;
    QVERIFY(rig.connectHost());
    QCOMPARE(rig.host.ask('O', "70 01 14"),
             QStringLiteral("0 70 01 14 00 00 00 00 D5 00 00 30 18 00 17 11 00 00 1A 06 00 00 1A 06 "
                            "00 00 01 00 05 00 05 0A 00 0A 30 1E 00 FF 1E 18 04 08 01 00"));
    QCOMPARE(rig.host.ask('O', "72 01 0A"),
             QStringLiteral("0 72 01 0A 00 00 00 00 00 00 01 04 00 00 00 00 00 00 00 00 00 00 00 00"));
    // Parameters read the same image: 166 retry count (byte 22), 175 scan mode (byte 23).
    QVERIFY(rig.talk({
        {'O', "A6", "0 A6 01"},
        {'O', "AF", "0 AF 00"},
    }));
}

// Writes word 14 of area 1 and word 01 of area 2, then reinitialises with N 71. Word 14 returns to
// 01 00, the same last two bytes seen in the factory dump, and area 2 word 01 returns to 00 00.
void SimReaderTest::eepromWritesAndInit()
{
    SimRig rig;
    QVERIFY(rig.connectHost());
    QVERIFY(rig.talk({
        {'N', "70 14 01 AA BB", "0 70"},
        {'N', "72 01 01 CC DD", "0 72"},
        {'O', "70 14 01", "0 70 14 01 AA BB"},
        {'N', "71", "0 71"},
        {'O', "70 14 01", "0 70 14 01 01 00"},
        {'O', "72 01 01", "0 72 01 01 00 00"},
    }));
}

// Restart (N 9D) drops the settings that were not stored. The mode reads back as the stored
// trigger mode, and the S6700 byte returns from 54 to D5.
void SimReaderTest::restartTakesStoredSettings()
{
    SimRig rig;
    QVERIFY(rig.connectHost());
    QVERIFY(rig.talk({
        {'N', "10 02 00 18 01 00 05", "0 10"}, // trigger mode, stored
        {'N', "00 00 00 1C 01 00 05", "0 00"}, // command mode, not stored
        {'N', "09 54", "0 09"},                 // not stored
        {'O', "00", "0 00 00 00 1C 01 00 05"},
        {'N', "9D", "0 9D"},
        {'O', "00", "0 00 02 00 18 01 00 05"},
        {'O', "09", "0 09 D5"},
    }));
}

// A stored reader ID waits for a restart. readerId() is still 0 after N A3, and the restart itself
// is answered under ID 0. After it, the request to ID 0 gets no answer and the request to ID 5
// does, so exactly one frame arrives.
void SimReaderTest::storedReaderIdTakesEffectOnRestart()
{
    SimRig rig;
    QVERIFY(rig.connectHost());
    QCOMPARE(rig.host.ask('N', "A3 05"), QStringLiteral("0 A3"));
    QCOMPARE(rig.reader.readerId(), quint8(0));
    QCOMPARE(rig.host.ask('N', "9D"), QStringLiteral("0 9D")); // answered with the old ID
    rig.host.send('O', hex("09"), 0);
    rig.host.send('O', hex("A3"), 5);
    QVERIFY(rig.host.waitFor(1));
    QCOMPARE(rig.host.takeAll(), QStringList{QStringLiteral("0 A3 05")});
}

// The first read succeeds. Once the tag is removed from the field, the next two tag commands fail
// with "1 04". O 60 then reads counts of that tag work, and N 60 clears them all to zero.
void SimReaderTest::errorRateCountsTagWork()
{
    SimRig rig({OneTag});
    QVERIFY(rig.connectHost());
    QCOMPARE(rig.host.ask('x', "20 00 00"), QStringLiteral("0 20 41 42 43 44"));
    QVERIFY(rig.reader.field().remove(OneTagUid));
    QVERIFY(rig.talk({
        {'x', "20 00 00", "1 04"},
        {'x', "2B 00", "1 04"},
        {'O', "60", "0 60 01 00 00 00 02 00 00 00"},
        {'N', "60", "0 60"},
        {'O', "60", "0 60 00 00 00 00 00 00 00 00"},
    }));
}

// The error status holds the code of the last NACK, here 44 from the unknown command. Reading it
// once clears it back to 00.
void SimReaderTest::errorStatusKeepsLastNack()
{
    SimRig rig;
    QVERIFY(rig.connectHost());
    QVERIFY(rig.talk({
        {'O', "80", "0 80 00"},
        {'Z', "", "1 44"},
        {'O', "80", "0 80 44"},
        {'O', "80", "0 80 00"},
    }));
}

// Quit 00 answers nothing, 01 always answers ACK, and 02 answers NACK 44 here because nothing is
// running. The ROM version answer after each quit shows the reader is still in step with the host.
void SimReaderTest::quitAnswerModes_data()
{
    QTest::addColumn<QByteArray>("quit");
    QTest::addColumn<QStringList>("answers");
    // Each quit is followed by a ROM version request, which is always answered.
    QTest::newRow("no response") << hex("00") << QStringList{"0 90 31 32 35"};
    QTest::newRow("always ACK") << hex("01") << QStringList{"0", "0 90 31 32 35"};
    QTest::newRow("ACK/NACK, nothing running") << hex("02") << QStringList{"1 44", "0 90 31 32 35"};
}

void SimReaderTest::quitAnswerModes()
{
    QFETCH(QByteArray, quit);
    QFETCH(QStringList, answers);
    SimRig rig;
    QVERIFY(rig.connectHost());
    rig.host.send('Q', quit);
    rig.host.send('O', hex("90 00"));
    QVERIFY(rig.host.waitFor(int(answers.size())));
    QCOMPARE(rig.host.takeAll(), answers);
}

// After the timed mode is set, the reader works alone. Quit 02 then answers ACK and stops it, and
// the mode reads back with its leading bytes at 00 while the rest of the settings are kept.
void SimReaderTest::quitStopsAutomaticMode()
{
    SimRig rig;
    QVERIFY(rig.connectHost());
    QVERIFY(rig.talk({
        {'N', "00 02 00 18 01 00 05", "0 00"},
        {'Q', "02", "1 44"}, // trigger mode works on no timer
        {'N', "00 50 00 18 01 00 64", "0 00"},
    }));
    QVERIFY(rig.reader.isWorkingAlone());
    QCOMPARE(rig.host.ask('Q', "02"), QStringLiteral("0"));
    QVERIFY(!rig.reader.isWorkingAlone());
    QCOMPARE(rig.host.ask('O', "00"), QStringLiteral("0 00 00 00 18 01 00 64"));
}

// B adds one to the buzzer count. N 57 with sound 03 adds one more, while sound 0 adds none, so
// the count ends at 2. LED state 01 is accepted here, while the "LED 2" row in errorClasses is
// refused.
void SimReaderTest::buzzerAndLedCommands()
{
    SimRig rig;
    QVERIFY(rig.connectHost());
    QCOMPARE(rig.host.ask('B', "00 01"), QStringLiteral("0"));
    QCOMPARE(rig.reader.buzzerCount(), 1);
    QVERIFY(rig.talk({
        {'N', "57 01 00 05 03 02", "0 57"},
        {'N', "57 01 00 05 00 02", "0 57"}, // sound 0: silent
    }));
    QCOMPARE(rig.reader.buzzerCount(), 2);
    QCOMPARE(rig.host.ask('N', "55 01 02 00"), QStringLiteral("0 55"));
}

void SimReaderTest::romVersionAndModelAreConfigurable()
{
    ReaderOptions options;
    options.romVersion = QStringLiteral("120A");
    options.modelName = QStringLiteral("QV5-X");
    SimRig rig({}, options);
    QVERIFY(rig.connectHost());
    QVERIFY(rig.talk({
        {'O', "90 00", "0 90 31 32 30 41"},
        {'O', "93", "0 93 51 56 35 2D 58"},
    }));
}

// With lastParameter at 175, parameter AF (175) still answers, while B0 (176) and B1 (177) are
// refused as unknown. The refused write leaves EEPROM word 14 at its factory 01 00.
void SimReaderTest::olderFirmwareKnowsFewerParameters()
{
    ReaderOptions options;
    options.lastParameter = 175;
    SimRig rig({}, options);
    QVERIFY(rig.connectHost());
    QVERIFY(rig.talk({
        {'O', "AF", "0 AF 00"},
        {'O', "B0", "1 44"},
        {'N', "B1 05", "1 44"},
        {'O', "70 14 01", "0 70 14 01 01 00"}, // the EEPROM byte behind parameter 177 is unchanged
    }));
}

// The addressed 02 command makes the tag stay quiet, so the inventory after it finds nothing.
// Turning the carrier off and on with 9E 01 powers the tag back to Ready, and 9E 02 does the same
// in one step. Power down (52) also drops the carrier, and 9E 01 ends power down, so 52 reads back
// 00.
void SimReaderTest::carrierControlPowersTags()
{
    SimRig rig({OneTag});
    QVERIFY(rig.connectHost());
    QVERIFY(rig.talk({
        {'x', "02 00 01 00 00 00 00 01 04 E0", "0 02"}, // stay quiet
        {'x', "01 40", "1 04"},
        {'N', "9E 00", "0 9E"},
    }));
    QVERIFY(!rig.reader.rfOn());
    QVERIFY(rig.talk({
        {'x', "20 00 01 01 00 00 00 00 01 04 E0", "1 04"},
        {'N', "9E 01", "0 9E"},
    }));
    QCOMPARE(rig.tag(OneTagUid)->state(), TagState::Ready); // powered up again
    QCOMPARE(rig.host.ask('x', "01 40"), QStringLiteral("0 01 00 01 00 00 00 00 01 04 E0"));

    QVERIFY(rig.talk({
        {'x', "02 00 01 00 00 00 00 01 04 E0", "0 02"},
        {'N', "9E 02", "0 9E"}, // off, then on
    }));
    QCOMPARE(rig.tag(OneTagUid)->state(), TagState::Ready);

    QVERIFY(rig.talk({
        {'N', "52", "0 52"}, // power down: carrier off
        {'x', "01 40", "1 04"},
        {'N', "9E 01", "0 9E"},
        {'O', "52", "0 52 00"},
    }));
}

void SimReaderTest::nonIsoTagModeReachesNoTag()
{
    SimRig rig({OneTag});
    QVERIFY(rig.connectHost());
    QVERIFY(rig.talk({
        {'N', "09 48", "0 09"}, // tag selection 4 (Tag-it)
        {'x', "01 40", "1 04"},
        {'N', "09 CC", "0 09"}, // ISO 15693, 1/256
        {'x', "01 40", "0 01 00 01 00 00 00 00 01 04 E0"},
    }));
}

// A second client on the same port takes over: the first socket is disconnected, and the second
// gets answers.
void SimReaderTest::newConnectionReplacesOlder()
{
    SimRig rig;
    QVERIFY(rig.connectHost());
    QTcpSocket second;
    HostEnd secondHost(second);
    second.connectToHost(QHostAddress::LocalHost, rig.server.port());
    QVERIFY(second.waitForConnected(5000));
    QTRY_COMPARE(rig.socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(secondHost.ask('O', "09"), QStringLiteral("0 09 D5"));
}

// The server listens on port 0 to get a free port, then closes, so connection attempts fail until
// it listens again. A 20 ms retry interval keeps the waits short.
void SimReaderTest::clientRetriesUntilProgramListens()
{
    // A port that nothing listens on until the "program" starts below.
    QTcpServer program;
    QVERIFY(program.listen(QHostAddress::LocalHost, 0));
    const quint16 port = program.serverPort();
    program.close();

    ReaderDevice reader(ReaderOptions{});
    TcpClientTransport client(&reader);
    client.setRetryInterval(20);
    QSignalSpy connected(&client, &Transport::connected);
    client.start(QStringLiteral("127.0.0.1"), port);
    QVERIFY(!client.isConnected());

    QVERIFY(program.listen(QHostAddress::LocalHost, port));
    QTRY_VERIFY_WITH_TIMEOUT(program.hasPendingConnections(), 5000);
    QTcpSocket *link = program.nextPendingConnection();
    QTRY_COMPARE(connected.size(), 1);
    HostEnd host(*link);
    QCOMPARE(host.ask('O', "90 00"), QStringLiteral("0 90 31 32 35"));

    // The program goes away and comes back: the simulator connects again.
    QSignalSpy gone(&client, &Transport::disconnected);
    // Deleting the accepted socket closes the connection. The client must report disconnected and
    // then reconnect to the server, which is still listening.
    delete link;
    QVERIFY(gone.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(program.hasPendingConnections(), 5000);
    QTcpSocket *again = program.nextPendingConnection();
    QTRY_VERIFY(client.isConnected());
    HostEnd host2(*again);
    QCOMPARE(host2.ask('O', "09"), QStringLiteral("0 09 D5"));
    client.stop();
}

// Well-formed frames with random contents reach every handler: each gets an
// answer made of good frames, and nothing reads past a request.
void SimReaderTest::survivesRandomRequests()
{
    // The reader is driven directly, without a transport, and everything it transmits is
    // collected. Seed 77 makes every run send the same requests.
    ReaderDevice reader;
    QByteArray sent;
    connect(&reader, &Device::transmit, [&sent](const QByteArray &b) { sent += b; });
    QRandomGenerator rng(77);
    const char codes[] = {'O', 'N', 'x', 'R', 'J', 'Q', 'B'};
    const quint8 firstBytes[] = {0x00, 0x01, 0x02, 0x09, 0x10, 0x19, 0x20, 0x21, 0x23, 0x24, 0x2B, 0x2C,
                                 0x50, 0x54, 0x70, 0x72, 0x91, 0x92, 0x9E, 0x9F, 0xA0, 0xA1, 0xAC, 0xF0};
    for (int i = 0; i < 20000; ++i) {
        // The data is 0 to 23 random bytes. The first byte comes from a list of sub-codes, so most
        // requests get past sub-code dispatch into a handler.
        QByteArray data(int(rng.bounded(24)), '\0');
        for (char &c : data)
            c = char(rng.bounded(256));
        if (!data.isEmpty())
            data[0] = char(firstBytes[rng.bounded(int(std::size(firstBytes)))]);
        reader.receive(encodeFrame(0, quint8(codes[rng.bounded(int(std::size(codes)))]), data));
        // Puts the reader back whenever a random request has changed its ID or switched the
        // carrier off, so the next requests, all to ID 0, are still answered.
        if (reader.readerId() != 0 || !reader.rfOn())
            reader.restart();
    }
    FrameDecoder decoder;
    int frames = 0;
    // Every decoded event must be a Good frame. More than 10000 of the 20000 requests must be
    // answered, and no partial frame may be left at the end.
    decoder.feed(sent, [&frames](const FrameDecoder::Event &e) {
        QCOMPARE(e.kind, FrameDecoder::Kind::Good);
        ++frames;
    });
    QVERIFY(frames > 10000);
    QVERIFY(!decoder.holdsPartialFrame());
}

QTEST_GUILESS_MAIN(SimReaderTest)
#include "tst_simreader.moc"
