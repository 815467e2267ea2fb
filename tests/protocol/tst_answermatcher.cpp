// Which request each frame answers, as tables of requests sent, frames received and
// closes, each at its time, with the verdict expected for every frame.
#include "FrameBytes.h"
#include "protocol/AnswerMatcher.h"

#include <QtTest>
#include <map>
#include <optional>

using answers::Verdict;

namespace {

// The wait time handed to the matcher. In these tables an answer counts as on time before 2000
// ticks, late before 4000 and pushed from then on; settledAt rows check the same bounds.
constexpr answers::Tick kWait = 2000;

// One row entry: a matcher call to make at a tick, or a frame with the verdict and request it must
// get.
struct Step {
    // Send, Close and EndLine call the matcher; Receive checks a Take result; Settled checks
    // Unsettled and SettleTimeLeft.
    enum Kind { Send, Receive, Close, EndLine, Settled } kind = Receive;
    // The matcher tick at which the step happens.
    answers::Tick at = 0;
    QByteArray name;            // Send: the request's name; Receive: the one it answers
    char code = 0;              // Send
    QByteArray data;            // Send: request data; Receive: the whole frame
    Verdict verdict = Verdict::Pushed; // Receive
    answers::LineId line = 0;   // Send, EndLine
    // Send: bytes received before it went out; Receive: where the frame began.
    answers::StreamPos pos = 0;
    bool settled = true;        // Settled
    QByteArray begunBefore;     // Receive: the request it is known to have begun before
    std::optional<answers::LineId> fromLine; // Receive: the line it came on, where known
};

Step send(answers::Tick at, const char *name, char code, const char *data, answers::LineId line = 0,
          answers::StreamPos received = 0)
{
    // Aggregate initialisation fills kind, at, name, code and data in declaration order; the
    // remaining fields keep their defaults.
    Step s{Step::Send, at, name, code, Hex(data)};
    s.line = line;
    s.pos = received;
    return s;
}

// An empty answers means the frame must go to no request, because the check compares against the
// empty name.
Step frame(answers::Tick at, char status, const char *data, Verdict verdict, const char *answers = "",
           answers::StreamPos start = answers::ArrivedNow)
{
    // Frame wraps the data as a whole frame with reader ID 0 and the status character as its code,
    // so Take gets STX-to-CR bytes.
    Step s{Step::Receive, at, answers, 0, Frame(0x00, status, Hex(data)), verdict};
    s.pos = start;
    return s;
}

// A frame a merging transport handed over whole, though it began before request went out.
Step frameBegunBefore(answers::Tick at, char status, const char *data, Verdict verdict, const char *answers,
                      const char *request)
{
    Step s = frame(at, status, data, verdict, answers);
    // The test loop turns this name into the id Sent returned for it.
    s.begunBefore = request;
    return s;
}

// A frame of a server link, which knows the connection each frame came on.
Step frameOnLine(answers::Tick at, char status, const char *data, Verdict verdict, const char *answers,
                 answers::LineId line)
{
    Step s = frame(at, status, data, verdict, answers);
    s.fromLine = line;
    return s;
}

Step closeAt(answers::Tick at)
{
    // Only kind and at matter for a Close step.
    Step s;
    s.kind = Step::Close;
    s.at = at;
    return s;
}

Step endLine(answers::Tick at, answers::LineId line)
{
    Step s;
    s.kind = Step::EndLine;
    s.at = at;
    s.line = line;
    return s;
}

// Whether no request is past its wait time unanswered at that time.
Step settledAt(answers::Tick at, bool settled)
{
    Step s;
    s.kind = Step::Settled;
    s.at = at;
    s.settled = settled;
    return s;
}

} // namespace

// Needed so QList<Step> can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Step>)

class AnswerMatcherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachFrameToItsRequest_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        // Short aliases that keep the table rows on fewer lines.
        const Verdict answer = Verdict::Answer;
        const Verdict late = Verdict::Late;
        const Verdict pushed = Verdict::Pushed;
        const Verdict loop = Verdict::LoopNack;

        QTest::newRow("in time") << QList<Step>{send(0, "rom", 'O', "90 00"), frame(100, '0', "90 31 32 35", answer, "rom")};
        // a is 500 ticks past the wait when its answer comes, which is before 4000, so the answer
        // is late. b's answer comes after 100 ticks and counts as on time.
        QTest::newRow("late within the second wait time")
            << QList<Step>{send(0, "a", 'O', "00"), frame(2500, '0', "00 01 00 00", late, "a"),
                           send(2600, "b", 'O', "00"), frame(2700, '0', "00 02 00 00", answer, "b")};
        // 4000 is twice the wait, so the answer no longer goes to a.
        QTest::newRow("late beyond the second wait time")
            << QList<Step>{send(0, "a", 'O', "00"), frame(4000, '0', "00 01 00 00", pushed)};
        // The first byte 53 matches the request that went out as "53", so the frame goes late to
        // that request, even though mode was sent after it.
        QTest::newRow("a late answer, then the next request's own")
            << QList<Step>{send(0, "earlier", 'O', "53"), send(2100, "mode", 'O', "00"),
                           frame(2150, '0', "53 05", late, "earlier"), frame(2200, '0', "00 05 00 C7", answer, "mode")};
        // Both lost and next start with 00. rate's answer ends lost, which was sent earlier, so
        // "00 05 00 00" goes to next.
        QTest::newRow("lost answer: the echo decides")
            << QList<Step>{send(0, "lost", 'N', "00 05 00 00 01 00 05"), send(100, "rate", 'O', "60"),
                           frame(150, '0', "60 01 00 00 00 02 00 00 00", answer, "rate"),
                           send(200, "next", 'O', "00"), frame(250, '0', "00 05 00 00", answer, "next")};
        // Both requests expect the echo 60, so the order of arrival decides: the first frame goes
        // late to a, the second to b.
        QTest::newRow("a late answer that carries the echo the next request expects")
            << QList<Step>{send(0, "a", 'O', "60"), send(2100, "b", 'O', "60"),
                           frame(2200, '0', "60 01 00 00 00 02 00 00 00", late, "a"),
                           frame(2300, '0', "60 03 00 00 00 04 00 00 00", answer, "b")};
        // Equal echoes go oldest first: the first "00" goes to f5, the second to button, and the
        // longer frame to read.
        QTest::newRow("two ahead")
            << QList<Step>{send(0, "f5", 'N', "00 05 00 00 01 00 05"), send(10, "button", 'N', "00 06 00 00 01 00 05"),
                           send(20, "read", 'O', "00"), frame(30, '0', "00", answer, "f5"),
                           frame(40, '0', "00", answer, "button"), frame(50, '0', "00 06 00 00", answer, "read")};
        // At 4100, a is 4100 ticks old, past twice the wait. b is only 2600 ticks old, so the
        // frame goes late to b.
        QTest::newRow("each request expires on its own send time")
            << QList<Step>{send(0, "a", 'O', "53"), send(1500, "b", 'O', "54 01"), frame(4100, '0', "54 01", late, "b")};
        // An ACK whose first byte differs from the request's is pushed; a NACK answers rate
        // without any echo check.
        QTest::newRow("echo mismatch")
            << QList<Step>{send(0, "rate", 'O', "60"), frame(10, '0', "61 00", pushed),
                           frame(20, '1', "41", answer, "rate")};
        QTest::newRow("pushed G, I and L between request and answer")
            << QList<Step>{send(0, "rom", 'O', "90 00"), frame(10, 'G', "80 01 00 00 00 02 00 00 00 00 00 00 00", pushed),
                           frame(20, 'I', "00 01 02 03 04 05 06 07 E0", pushed),
                           frame(30, 'L', "01 02 03 04 05 06 07 E0 41", pushed), frame(40, '0', "90 31", answer, "rom")};
        // After the loop request is acknowledged, its NACK frames keep the loop verdict, even
        // while write waits for its ACK.
        QTest::newRow("read loop NACKs between a write and its ACK")
            << QList<Step>{send(0, "loop", 'x', "F2 02 02 00 01 00"), frame(10, '0', "F2", answer, "loop"),
                           frame(200, '1', "04", loop), send(300, "write", 'x', "21 02 00 41 42 43 44"),
                           frame(310, '1', "04", loop), frame(320, '1', "03", loop),
                           frame(330, '0', "21", answer, "write"), frame(400, '1', "04", loop)};
        // Only the loop's NACK kinds are claimed; a NACK led by 05 answers write.
        QTest::newRow("a loop NACK of another class answers")
            << QList<Step>{send(0, "loop", 'x', "F2 02 02 00 01 00"), frame(10, '0', "F2", answer, "loop"),
                           send(300, "write", 'x', "21 02 00 41 42 43 44"), frame(310, '1', "05 12", answer, "write")};
        // The NACK at 110 still belongs to the loop, because quit is not yet answered; once it is,
        // the NACK at 210 answers read.
        QTest::newRow("a quit ends the loop")
            << QList<Step>{send(0, "loop", 'x', "F1 02 02 00 00"), frame(10, '0', "F1", answer, "loop"),
                           send(100, "quit", 'Q', "02"), frame(110, '1', "04", loop), frame(120, '0', "", answer, "quit"),
                           send(200, "read", 'x', "20 02 00"), frame(210, '1', "04", answer, "read")};
        // Unlike the F2 02 loop above, this one stops at its first L frame, so read gets the NACK.
        QTest::newRow("a loop that stops at data ends with its first UID frame")
            << QList<Step>{send(0, "loop", 'x', "F2 03 02 00 01 00"), frame(10, '0', "F2", answer, "loop"),
                           frame(100, '1', "04", loop), frame(200, 'L', "01 02 03 04 05 06 07 E0 41", pushed),
                           send(300, "read", 'x', "20 02 00"), frame(310, '1', "04", answer, "read")};
        // By 2200 this loop no longer claims NACKs.
        QTest::newRow("the polling loop ends after its time")
            << QList<Step>{send(0, "poll", 'x', "F4 02 00 0A 00 00 01 00"), frame(10, '0', "F4", answer, "poll"),
                           frame(110, '1', "04", loop), send(2200, "read", 'x', "20 02 00"),
                           frame(2210, '1', "04", answer, "read")};
        // A NACK to the loop request means no loop runs.
        QTest::newRow("a loop whose start was refused runs not")
            << QList<Step>{send(0, "loop", 'x', "F2 02 02 00 01 00"), frame(10, '1', "41", answer, "loop"),
                           send(100, "read", 'x', "20 02 00"), frame(110, '1', "04", answer, "read")};
        // The 'G' restart is not awaited, so the first ACK goes to mode.
        QTest::newRow("a restart the gate does not answer")
            << QList<Step>{send(0, "restart", 'G', "9D"), send(100, "mode", 'G', "00"),
                           frame(110, '0', "00 11", answer, "mode")};
        QTest::newRow("a restart the gate does not answer, then a NACK")
            << QList<Step>{send(0, "restart", 'G', "9D"), send(100, "mode", 'G', "00"),
                           frame(110, '1', "44", answer, "mode")};
        // With code 'N' the restart does get an answer, matched by its echo 9D.
        QTest::newRow("a restart answered")
            << QList<Step>{send(0, "restart", 'N', "9D"), frame(10, '0', "9D", answer, "restart"),
                           send(20, "rom", 'O', "90 00"), frame(30, '0', "90 31", answer, "rom")};
        // A quit that gets no ACK leaves rom free to take the first answer; the empty ACK that
        // follows is pushed.
        QTest::newRow("a quit without an answer is not outstanding")
            << QList<Step>{send(0, "quit", 'Q', "00"), send(10, "rom", 'O', "90 00"),
                           frame(20, '0', "90 31", answer, "rom"), frame(30, '0', "", pushed)};
        // After Close, the frame f5 would have taken goes to no request.
        QTest::newRow("a close ends every request")
            << QList<Step>{send(0, "f5", 'N', "00 05 00 00 01 00 05"), closeAt(100), frame(110, '0', "00", pushed),
                           send(200, "board", 'O', "90 00"), frame(210, '0', "90 31", answer, "board")};
        // The close drops f5, so its echo reaching board's turn is pushed rather than late.
        QTest::newRow("a close between a request and its answer")
            << QList<Step>{send(0, "f5", 'N', "00 05 00 00 01 00 05"), closeAt(100), send(200, "board", 'O', "90 00"),
                           frame(210, '0', "00", pushed), frame(220, '0', "90 31", answer, "board")};
        QTest::newRow("a close ends the loop")
            << QList<Step>{send(0, "loop", 'x', "F2 02 02 00 01 00"), frame(10, '0', "F2", answer, "loop"), closeAt(20),
                           send(100, "read", 'x', "20 02 00"), frame(110, '1', "04", answer, "read")};
        // A simple read takes its first tag data frame; the second data frame is pushed.
        QTest::newRow("simple read: pushed frames, then its tag data")
            << QList<Step>{send(0, "read", 'R', ""), frame(10, 'G', "80", pushed),
                           frame(20, 'L', "01 02 03 04 05 06 07 E0", pushed),
                           frame(30, 'd', "01 02 03 04 05 06 07 E0 41 42", answer, "read"),
                           frame(40, 'd', "11 12 13 14 15 16 17 E0 43", pushed)};
        // The '0' frame goes late to earlier; the 'D' frame answers read.
        QTest::newRow("simple read after a request that timed out")
            << QList<Step>{send(0, "earlier", 'O', "53"), send(2100, "read", 'R', ""),
                           frame(2200, '0', "53 02", late, "earlier"), frame(2300, 'D', "41 42", answer, "read")};
        // Tag frames during an inventory are pushed; the ACK is the answer.
        QTest::newRow("a tag list answers no ACK wait")
            << QList<Step>{send(0, "inventory", 'x', "01 02 00"), frame(10, 'D', "41", pushed),
                           frame(20, '0', "01 01", answer, "inventory")};
        // One lost answer: the line settles, then every request takes its own answer.
        QTest::newRow("one lost answer, then requests of the same kind")
            << QList<Step>{send(0, "lost", 'O', "90 00"), settledAt(1999, true), settledAt(2000, false),
                           settledAt(3999, false), settledAt(4000, true), send(4000, "b", 'O', "90 00"),
                           frame(4010, '0', "90 31 32 35", answer, "b"), send(4100, "c", 'O', "90 00"),
                           frame(4110, '0', "90 31 32 35", answer, "c"), send(4200, "d", 'O', "90 00"),
                           frame(4210, '0', "90 31 32 35", answer, "d"), settledAt(8000, true)};
        // The lost 90 request is past the settle point, yet every frame led by 90 is still kept
        // from the later requests of other kinds.
        QTest::newRow("one lost answer, then requests of other kinds")
            << QList<Step>{send(0, "lost", 'O', "90 00"), settledAt(4000, true), send(4000, "mode", 'O', "00"),
                           frame(4010, '0', "90 31 32 35", pushed), frame(4020, '0', "00 31 32 35", answer, "mode"),
                           send(4100, "s6700", 'O', "09"), frame(4110, '0', "90 31", pushed),
                           frame(4120, '0', "09 02", answer, "s6700"), send(4200, "gate mode", 'G', "00"),
                           frame(4210, '0', "90 31", pushed), frame(4220, '0', "00 11", answer, "gate mode"),
                           send(4300, "read", 'R', ""), frame(4310, '0', "90 31", pushed),
                           frame(4320, 'D', "41", answer, "read")};
        // Unsettled from 2000 until the late answer at 2500 arrives.
        QTest::newRow("the late answer settles the line")
            << QList<Step>{send(0, "slow", 'O', "53"), settledAt(2100, false), frame(2500, '0', "53 01", late, "slow"),
                           settledAt(2500, true)};
        // The restart is past the wait at 2100, yet the line still counts as settled.
        QTest::newRow("a restart settles nothing")
            << QList<Step>{send(0, "restart", 'N', "9D"), settledAt(2100, true)};
        // No outstanding request uses 35, so the mode read takes a frame led by that byte.
        QTest::newRow("an untested mode read takes its own lead byte")
            << QList<Step>{send(0, "mode", 'O', "00"), frame(10, '0', "35 01 02 03", answer, "mode")};
        // An ACK that carries another request's sub-code is not the answer, whatever the shape.
        QTest::newRow("foreign ACK: gate IO sensor read")
            << QList<Step>{send(0, "count", 'G', "07"), settledAt(4000, true), send(4000, "io", 'G', "04"),
                           frame(4010, '0', "07 01 00 00 00 02 00 00 00 00 00 00 00", pushed),
                           frame(4020, '0', "04 01", answer, "io")};
        // "70 01 14 00 00" carries eeprom's 70, so it is pushed, and the NACK answers param.
        QTest::newRow("foreign ACK: parameter write")
            << QList<Step>{send(0, "eeprom", 'O', "70 01 14"), settledAt(4000, true), send(4000, "param", 'N', "AC 04"),
                           frame(4010, '0', "70 01 14 00 00", pushed), frame(4020, '1', "44", answer, "param")};
        // The frame led by 01 belongs to the earlier inventory request, so it does not answer
        // block.
        QTest::newRow("foreign ACK: read single block")
            << QList<Step>{send(0, "inventory", 'x', "01 00"), settledAt(4000, true), send(4000, "block", 'x', "20 10 00"),
                           frame(4010, '0', "01 00 01 02 03 04 05 06 07 E0", pushed),
                           frame(4020, '0', "20 00 41 42 43 44", answer, "block")};
        // The same rule holds for code 'u': a frame led by version's 02 does not go to block.
        QTest::newRow("foreign ACK: tag-it")
            << QList<Step>{send(0, "version", 'u', "02 00"), settledAt(4000, true), send(4000, "block", 'u', "01 02 00"),
                           frame(4010, '0', "02 11 22", pushed), frame(4020, '0', "01 41 42 43 44", answer, "block")};
        // A frame led by 60 is rate's, so mode waits for the frame led by 00.
        QTest::newRow("foreign ACK: error rate before the mode read")
            << QList<Step>{send(0, "rate", 'O', "60"), settledAt(4000, true), send(4000, "mode", 'O', "00"),
                           frame(4010, '0', "60 00 00 00 00 00 00 00 00", pushed),
                           frame(4020, '0', "00 05 07 18 01 00 05", answer, "mode")};
        // By 8000 the rom request's 90 no longer counts against mode, so the frame led by 90
        // answers it.
        QTest::newRow("a sub-code sent long ago is no longer foreign")
            << QList<Step>{send(0, "rom", 'O', "90 00"), frame(10, '0', "90 31", answer, "rom"),
                           send(8000, "mode", 'O', "00"), frame(8010, '0', "90 05 07 18", answer, "mode")};
        // A repeated answer whose first bytes came before the next request went out.
        QTest::newRow("a repeated ACK")
            << QList<Step>{send(0, "first", 'x', "A0 00 80 00", 0, 0), frame(10, '0', "A0 01 02", answer, "first", 0),
                           send(20, "second", 'x', "A0 20 80 00", 0, 300),
                           frame(30, '0', "A0 01 02", pushed, "", 200),
                           frame(40, '0', "A0 03 04", answer, "second", 350)};
        // The frame is marked as begun before second went out, so it is pushed even though its
        // echo matches.
        QTest::newRow("a repeated ACK handed over whole")
            << QList<Step>{send(0, "first", 'x', "20 00 00"), frame(10, '0', "20 41", answer, "first"),
                           send(20, "second", 'x', "20 00 01"), frameBegunBefore(30, '0', "20 41", pushed, "", "second"),
                           frame(40, '0', "20 42", answer, "second")};
        // Begun before next and 2510 ticks after earlier, so the frame goes late to earlier.
        QTest::newRow("a late answer handed over whole is still its own")
            << QList<Step>{send(0, "earlier", 'O', "53"), send(2500, "next", 'O', "90 00"),
                           frameBegunBefore(2510, '0', "53 01", late, "earlier", "next"),
                           frame(2520, '0', "90 31", answer, "next")};
        // The repeat of rom's answer starts with 90, the code of a request already answered, so
        // mode does not take it.
        QTest::newRow("an answered request's repeated ACK is no mode read's")
            << QList<Step>{send(0, "rom", 'O', "90 00"), frame(10, '0', "90 31", answer, "rom"),
                           send(20, "mode", 'O', "00"), frame(30, '0', "90 31", pushed),
                           frame(40, '0', "00 05 07 18", answer, "mode")};
        // Each mode read takes its first ACK, whatever its lead byte, as long as no other request
        // claims that byte.
        QTest::newRow("a mode read led by its mode write's code")
            << QList<Step>{send(0, "store", 'N', "10 00 00 18 01 00 05"), frame(10, '0', "10", answer, "store"),
                           send(20, "mode", 'O', "00"), frame(30, '0', "10 00 00 18", answer, "mode"),
                           send(40, "s6700", 'O', "09"), frame(50, '0', "19 02", answer, "s6700"),
                           send(60, "gate", 'G', "00"), frame(70, '0', "20 11", answer, "gate")};
        // write sends no sub-code, yet the repeated read ACK is still pushed; the NACK answers
        // write.
        QTest::newRow("an answered request's repeated ACK is no answer to a request without a sub-code")
            << QList<Step>{send(0, "read", 'x', "20 00 00"), frame(10, '0', "20 41 42 43 44", answer, "read"),
                           send(20, "write", 'J', "00 00 00 00 41"), frame(30, '0', "20 41 42 43 44", pushed),
                           frame(40, '1', "05 10", answer, "write")};
        // write's answer ends the earlier read, so read's answer arriving afterwards is pushed
        // rather than late.
        QTest::newRow("a write after a lost read")
            << QList<Step>{send(0, "read", 'x', "20 10 00"), send(2500, "write", 'x', "21 02 00 41 42 43 44"),
                           frame(2510, '0', "21", answer, "write"), frame(2520, '0', "20 00 41", pushed)};
        // A NACK has no echo, so it goes to write, the request sent last.
        QTest::newRow("a NACK after a lost answer goes to the request it follows")
            << QList<Step>{send(0, "read", 'x', "20 10 00"), settledAt(4000, true), send(4000, "write", 'x', "21 02 00"),
                           frame(4010, '1', "05 12", answer, "write")};
        // Connections of a server link end one by one.
        QTest::newRow("a line that ends ends its requests only")
            << QList<Step>{send(0, "one", 'O', "90 00", 1), endLine(10, 1), frame(20, '0', "90 31", pushed),
                           send(30, "two", 'O', "90 00", 2), endLine(40, 1), frame(50, '0', "90 32", answer, "two")};
        QTest::newRow("a line's end stops the loop started on it")
            << QList<Step>{send(0, "loop", 'x', "F2 02 02 00 01 00", 1), frame(10, '0', "F2", answer, "loop"),
                           endLine(20, 1), send(30, "read", 'x', "20 02 00", 2), frame(40, '1', "04", answer, "read")};
        QTest::newRow("a frame answers only a request sent on its own line")
            << QList<Step>{send(0, "old", 'O', "90 00", 1), send(4000, "renewed", 'O', "90 00", 2),
                           frameOnLine(4010, '0', "90 31", pushed, "", 1),
                           frameOnLine(4020, '0', "90 32", answer, "renewed", 2)};
        QTest::newRow("an answer ends the earlier requests of its own line only")
            << QList<Step>{send(0, "a", 'O', "53", 1), send(10, "b", 'O', "90 00", 2),
                           frame(20, '0', "90 31", answer, "b"), frame(30, '0', "53 01", answer, "a")};
        // Ticks wrap around: 0xFFFFFF00 to 0x100 is 0x200 = 512 ticks, an answer in time. b's
        // answer comes 3000 ticks after it was sent, so it is late.
        QTest::newRow("ticks across the wrap")
            << QList<Step>{send(0xFFFFFF00u, "a", 'O', "53"), frame(0x100, '0', "53 01", answer, "a"),
                           send(0x200, "b", 'O', "53"), frame(0x200 + 3000, '0', "53 01", late, "b")};
    }
    void eachFrameToItsRequest()
    {
        QFETCH(QList<Step>, steps);
        answers::AnswerMatcher matcher(kWait);
        // Maps each id that Sent returns to its row name, so a verdict can be compared by name.
        std::map<answers::RequestId, QByteArray> names;
        int n = 0;
        for (const Step &s : steps) {
            ++n;
            switch (s.kind) {
            case Step::Send:
                // The second argument to Sent gives the send tick, the number of bytes received so
                // far and the line.
                names[matcher.Sent(answers::RequestFor(s.code, Bytes(s.data)), {s.at, s.pos, s.line})] = s.name;
                break;
            case Step::Close:
                matcher.Close();
                break;
            case Step::EndLine:
                matcher.EndLine(s.line);
                break;
            case Step::Settled:
                // Unsettled must be the opposite of the expected value, and SettleTimeLeft has a
                // value only while unsettled.
                QVERIFY2(matcher.Unsettled(s.at) != s.settled, qPrintable(QStringLiteral("step %1").arg(n)));
                QCOMPARE(matcher.SettleTimeLeft(s.at).has_value(), !s.settled);
                break;
            case Step::Receive: {
                // Left empty unless the row names the request that the frame began before.
                std::optional<answers::RequestId> before;
                for (const auto &[id, name] : names)
                    if (!s.begunBefore.isEmpty() && name == s.begunBefore)
                        before = id;
                // Take gets the frame bytes, the tick, where the frame began, its line if known,
                // and the begun-before id.
                const answers::Assignment got = matcher.Take(Bytes(s.data), s.at, {s.pos, s.fromLine, before});
                // With no request, the name is empty, which matches rows whose answers is "".
                const QByteArray gotName = got.request ? names[got.request] : QByteArray();
                // n counts steps from 1, so a failing row's message points to the step in the
                // table.
                QVERIFY2(got.verdict == s.verdict && gotName == s.name,
                         qPrintable(QStringLiteral("step %1: verdict %2 for \"%3\", not %4 for \"%5\"")
                                        .arg(n)
                                        .arg(int(got.verdict))
                                        .arg(QString::fromLatin1(gotName))
                                        .arg(int(s.verdict))
                                        .arg(QString::fromLatin1(s.name))));
                break;
            }
            }
        }
    }

    // Requests sent without a wait pile up only to a bound.
    void outstandingRequestsAreBounded()
    {
        answers::AnswerMatcher matcher(kWait);
        const QByteArray d = Hex("00 05");
        // 201 requests with no answers go in; the cap keeps MaxOutstanding of them and drops the
        // first.
        const answers::RequestId first = matcher.Sent(answers::RequestFor('O', Bytes(d)), 0);
        for (int i = 0; i < 200; ++i)
            matcher.Sent(answers::RequestFor('O', Bytes(d)), 1);
        QCOMPARE(matcher.OutstandingCount(), answers::AnswerMatcher::MaxOutstanding);
        QVERIFY(!matcher.IsOutstanding(first));
    }

    // Only a close or the end of its line cut a request off; an answer or expiry do not.
    void cutRequestsAreKnown()
    {
        answers::AnswerMatcher matcher(kWait);
        const QByteArray d = Hex("90 00");
        const answers::RequestId answered = matcher.Sent(answers::RequestFor('O', Bytes(d)), {0, 0, 1});
        matcher.Take(Bytes(Frame(0, '0', Hex("90 31"))), 10);
        const answers::RequestId other = matcher.Sent(answers::RequestFor('O', Bytes(d)), {20, 0, 2});
        const answers::RequestId onLine = matcher.Sent(answers::RequestFor('O', Bytes(d)), {30, 0, 1});
        matcher.EndLine(1);
        QVERIFY(matcher.WasCut(onLine));
        QVERIFY(!matcher.WasCut(answered) && !matcher.WasCut(other));
        matcher.Close();
        QVERIFY(matcher.WasCut(other));
    }

    // A request that was never sent is not outstanding: the next answer is not its.
    void aForgottenRequestTakesNoAnswer()
    {
        answers::AnswerMatcher matcher(kWait);
        const QByteArray d = Hex("90 00");
        const answers::RequestId unsent = matcher.Sent(answers::RequestFor('O', Bytes(d)), 0);
        // Forget removes the unsent request, so the next ACK goes to the request sent at 10.
        matcher.Forget(unsent);
        const answers::RequestId sent = matcher.Sent(answers::RequestFor('O', Bytes(d)), 10);
        QCOMPARE(matcher.Take(Bytes(Frame(0, '0', Hex("90 31"))), 20), (answers::Assignment{Verdict::Answer, sent}));
    }
};

// Creates main without an application object.
QTEST_APPLESS_MAIN(AnswerMatcherTest)
#include "tst_answermatcher.moc"
