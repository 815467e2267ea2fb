// The simulator's ISO/IEC 15693 tag model, spoken to with ISO frames, and
// the tag descriptions it is configured with.
#include "TagField.h"
#include "TagText.h"

#include <QtTest>

using namespace qv5sim;

namespace {

// UidA and UidB differ only in their lowest byte, 01 against 02. The mask and AFI rows rely on
// that byte to tell the two tags apart.
constexpr quint64 UidA = 0xE004010000000001;
constexpr quint64 UidB = 0xE004010000000002;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// flags, command, [UID], parameters
QByteArray isoFrame(quint8 flags, quint8 command, std::optional<quint64> uid = {},
                    const QByteArray &params = {})
{
    QByteArray f;
    // The address flag is set exactly when a UID is passed, so callers never OR in FlagAddress
    // themselves. The UID then follows the command byte, and any parameters follow the UID.
    f.append(char(flags | (uid ? iso::FlagAddress : 0))).append(char(command));
    if (uid)
        appendUid(f, *uid);
    return f + params;
}

QByteArray readBlock0(std::optional<quint64> uid = {}, quint8 extraFlags = 0)
{
    // The single parameter 00 asks for block 0. extraFlags lets a test add flags such as
    // FlagSelect to the plain high-rate read.
    return isoFrame(iso::FlagHighRate | extraFlags, iso::ReadSingleBlock, uid, hex("00"));
}

QByteArray inventoryOneSlot()
{
    // Flags 26 are inventory, high rate and one slot. Command 01 is Inventory, and a mask length
    // of 0 lets every tag that takes part answer in the single slot.
    return hex("26 01 00");
}

TagConfig tagOf(const char *text)
{
    QString problem;
    // If the text does not parse, qFatal aborts the whole test run rather than just this test
    // function, so fixture strings must always be valid.
    const auto cfg = parseTag(QString::fromLatin1(text), 0, &problem);
    if (!cfg)
        qFatal("%s", qPrintable(problem));
    return *cfg;
}

QList<quint64> answering(TagField &field, const QByteArray &frame)
{
    QList<quint64> uids;
    const QList<TagReply> replies = field.transact(frame);
    for (const TagReply &r : replies)
        uids.append(readUid(QByteArrayView(r.bytes).sliced(2)));
    return uids;
}

} // namespace

class SimTagTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void quietTagAnswersOnlyWhenAddressed();
    void selectMovesTagsBetweenStates();
    void stayQuietNeedsAnAddress();
    void powerUpMakesEveryTagReady();
    void lockRules_data();
    void lockRules();
    void failedMultiWriteChangesNothing();
    void requestErrors_data();
    void requestErrors();
    void optionFlagPutsSecurityBeforeData();
    void inventoryFilters_data();
    void inventoryFilters();
    void sixteenSlotsAnswerInTheirSlot();
    void systemInformationLayout();
    void tagDescriptions_data();
    void tagDescriptions();
    void badTagDescriptions_data();
    void badTagDescriptions();
    void defaultFieldHoldsSeveralMakers();
    void exampleTagFileLoads();

private:
    // The field is shared by every test function. QtTest runs init() before each one, so each test
    // starts from the same two ready tags.
    TagField m_field;
};

void SimTagTest::init()
{
    m_field.clear();
    // Only A carries data, 11 22 33 44 in block 0. B's memory is all zeros, which is how the read
    // checks tell the two answers apart.
    m_field.add(tagOf("uid=E004010000000001,blocks=8,size=4,data=11223344"));
    m_field.add(tagOf("uid=E004010000000002,blocks=8,size=4"));
}

void SimTagTest::quietTagAnswersOnlyWhenAddressed()
{
    Tag *a = m_field.find(UidA);
    // Stay Quiet gets no reply, so the field returns an empty list even though A changed state.
    QVERIFY(m_field.transact(isoFrame(iso::FlagHighRate, iso::StayQuiet, UidA)).isEmpty());
    QCOMPARE(a->state(), TagState::Quiet);

    QCOMPARE(answering(m_field, inventoryOneSlot()), QList<quint64>{UidB});
    // non-addressed: only B; addressed: A although quiet
    QCOMPARE(m_field.transact(readBlock0()).size(), 1);
    // Handing the frame straight to A bypasses the field. A quiet tag still answers when its own
    // UID is in the frame, with flags 00 and then the four bytes of block 0.
    const auto reply = a->handle(readBlock0(UidA));
    QVERIFY(reply);
    QCOMPARE(reply->bytes, hex("00 11 22 33 44"));

    QVERIFY(a->handle(isoFrame(iso::FlagHighRate, iso::ResetToReady, UidA)));
    QCOMPARE(a->state(), TagState::Ready);
    // After Reset To Ready, A takes part in inventories again, so both tags answer the one-slot
    // inventory.
    QCOMPARE(m_field.transact(inventoryOneSlot()).size(), 2);
}

void SimTagTest::selectMovesTagsBetweenStates()
{
    Tag *a = m_field.find(UidA), *b = m_field.find(UidB);
    const QByteArray selectedRead = readBlock0(std::nullopt, iso::FlagSelect);
    // A read with the select flag is answered only by a selected tag. Before any Select, no tag
    // answers at all.
    QVERIFY(m_field.transact(selectedRead).isEmpty());

    QCOMPARE(m_field.transact(isoFrame(iso::FlagHighRate, iso::Select, UidA)).size(), 1);
    QCOMPARE(a->state(), TagState::Selected);
    QCOMPARE(m_field.transact(selectedRead).size(), 1);

    // Selecting B sends A back to ready.
    QCOMPARE(m_field.transact(isoFrame(iso::FlagHighRate, iso::Select, UidB)).size(), 1);
    QCOMPARE(a->state(), TagState::Ready);
    QCOMPARE(b->state(), TagState::Selected);
    const QList<TagReply> replies = m_field.transact(selectedRead);
    QCOMPARE(replies.size(), 1);
    // The all-zero block 0 shows that it is B, not A, that answers the select-flag read.
    QCOMPARE(replies[0].bytes, hex("00 00 00 00 00"));

    // A selected tag still answers inventories; a quiet one does not.
    QCOMPARE(m_field.transact(inventoryOneSlot()).size(), 2);
    // Stay Quiet takes B from Selected to Quiet, not only from Ready.
    m_field.transact(isoFrame(iso::FlagHighRate, iso::StayQuiet, UidB));
    QCOMPARE(b->state(), TagState::Quiet);
}

void SimTagTest::stayQuietNeedsAnAddress()
{
    // Without a UID the frame carries no address flag, and neither tag changes state.
    m_field.transact(isoFrame(iso::FlagHighRate, iso::StayQuiet));
    QCOMPARE(m_field.find(UidA)->state(), TagState::Ready);
    QCOMPARE(m_field.find(UidB)->state(), TagState::Ready);
}

void SimTagTest::powerUpMakesEveryTagReady()
{
    m_field.transact(isoFrame(iso::FlagHighRate, iso::StayQuiet, UidA));
    m_field.transact(isoFrame(iso::FlagHighRate, iso::Select, UidB));
    m_field.powerUp();
    QCOMPARE(m_field.find(UidA)->state(), TagState::Ready);
    QCOMPARE(m_field.find(UidB)->state(), TagState::Ready);
}

void SimTagTest::lockRules_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QByteArray>("reply");
    // The tag has block 2, its AFI and its DSFID locked, and refuses to read block 5.
    QTest::newRow("write unlocked block") << int(iso::WriteSingleBlock) << hex("01 AA BB CC DD") << hex("00");
    QTest::newRow("write locked block") << int(iso::WriteSingleBlock) << hex("02 AA BB CC DD") << hex("01 12");
    QTest::newRow("lock unlocked block") << int(iso::LockBlock) << hex("01") << hex("00");
    QTest::newRow("lock locked block") << int(iso::LockBlock) << hex("02") << hex("01 11");
    // Parameters are the first block, then the block count minus one, then the data. So "01 01"
    // writes blocks 1 and 2 with 8 bytes and reaches the locked block 2, while "00 01" covers only
    // blocks 0 and 1.
    QTest::newRow("write multiple over a locked block")
        << int(iso::WriteMultipleBlocks) << hex("01 01 01 02 03 04 05 06 07 08") << hex("01 12");
    QTest::newRow("write multiple before it")
        << int(iso::WriteMultipleBlocks) << hex("00 01 01 02 03 04 05 06 07 08") << hex("00");
    QTest::newRow("write locked AFI") << int(iso::WriteAfi) << hex("07") << hex("01 12");
    QTest::newRow("lock locked AFI") << int(iso::LockAfi) << QByteArray() << hex("01 11");
    QTest::newRow("write locked DSFID") << int(iso::WriteDsfid) << hex("07") << hex("01 12");
    QTest::newRow("lock locked DSFID") << int(iso::LockDsfid) << QByteArray() << hex("01 11");
    // noread=5 makes reads of block 5 fail with code 0F, yet the next row shows that writes to it
    // still succeed.
    QTest::newRow("read an unreadable block") << int(iso::ReadSingleBlock) << hex("05") << hex("01 0F");
    QTest::newRow("write an unreadable block") << int(iso::WriteSingleBlock) << hex("05 AA BB CC DD") << hex("00");
    // "01 02" means three blocks starting at block 1. The reply carries one security byte per
    // block, and only block 2 reads as 01, locked.
    QTest::newRow("security of blocks 1-3") << int(iso::GetBlockSecurity) << hex("01 02") << hex("00 00 01 00");
}

void SimTagTest::lockRules()
{
    QFETCH(int, command);
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, reply);
    Tag tag(tagOf("uid=E004010000000001,blocks=8,size=4,locked=2,lockafi=1,lockdsfid=1,noread=5"));
    const auto got = tag.handle(isoFrame(iso::FlagHighRate, quint8(command), UidA, params));
    QVERIFY(got);
    QCOMPARE(got->bytes.toHex(' '), reply.toHex(' '));
}

void SimTagTest::failedMultiWriteChangesNothing()
{
    Tag tag(tagOf("uid=E004010000000001,blocks=8,size=4,data=0102030405060708090A0B0C,locked=2"));
    const QByteArray before = tag.contents().memory;
    tag.handle(isoFrame(iso::FlagHighRate, iso::WriteMultipleBlocks, UidA,
                        hex("00 02") + QByteArray(12, 'X')));
    QCOMPARE(tag.contents().memory, before);
}

void SimTagTest::requestErrors_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QByteArray>("reply");
    // With 8 blocks the last is block 7, so block 08 is out of range and gives code 10.
    QTest::newRow("read past the last block") << int(iso::ReadSingleBlock) << hex("08") << hex("01 10");
    // "06 02" asks for blocks 6, 7 and 8. The range ends past the memory, so no data is returned
    // at all.
    QTest::newRow("read multiple past the end") << int(iso::ReadMultipleBlocks) << hex("06 02") << hex("01 10");
    // "07 00" is one block, the last, which succeeds right at the boundary.
    QTest::newRow("read multiple to the end") << int(iso::ReadMultipleBlocks) << hex("07 00") << hex("00 00 00 00 00");
    QTest::newRow("write past the last block")
        << int(iso::WriteSingleBlock) << hex("08 00 00 00 00") << hex("01 10");
    QTest::newRow("lock past the last block") << int(iso::LockBlock) << hex("FF") << hex("01 10");
    // "00 08" asks for nine blocks, 0 to 8, one more than exist.
    QTest::newRow("security past the end") << int(iso::GetBlockSecurity) << hex("00 08") << hex("01 10");
    // Three data bytes for a 4-byte block make the request malformed, code 02. The extra byte in
    // the next row gives the same code.
    QTest::newRow("block data one byte short")
        << int(iso::WriteSingleBlock) << hex("01 00 00 00") << hex("01 02");
    QTest::newRow("read with an extra byte") << int(iso::ReadSingleBlock) << hex("01 00") << hex("01 02");
    QTest::newRow("system info with a parameter") << int(iso::GetSystemInfo) << hex("00") << hex("01 02");
    // 0x3F is a command the tag does not support, so it answers with code 01.
    QTest::newRow("unknown command") << 0x3F << QByteArray() << hex("01 01");
}

void SimTagTest::requestErrors()
{
    QFETCH(int, command);
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, reply);
    // B is used because its memory is all zeros, so the one successful read expects zeros.
    const auto got = m_field.find(UidB)->handle(isoFrame(iso::FlagHighRate, quint8(command), UidB, params));
    QVERIFY(got);
    QCOMPARE(got->bytes.toHex(' '), reply.toHex(' '));
}

void SimTagTest::optionFlagPutsSecurityBeforeData()
{
    // Two-byte blocks split the data into block 0 = AA BB and block 1 = CC DD, with block 1
    // locked.
    Tag tag(tagOf("uid=E004010000000001,blocks=4,size=2,data=AABBCCDD,locked=1"));
    const auto one = tag.handle(isoFrame(iso::FlagHighRate | iso::FlagOption, iso::ReadSingleBlock, UidA, hex("01")));
    // With the option flag, each block's security byte comes before its data: flags 00, status 01
    // for locked, then CC DD.
    QCOMPARE(one->bytes, hex("00 01 CC DD"));
    const auto two = tag.handle(isoFrame(iso::FlagHighRate | iso::FlagOption, iso::ReadMultipleBlocks, UidA, hex("00 01")));
    QCOMPARE(two->bytes, hex("00 00 AA BB 01 CC DD"));
    const auto plain = tag.handle(isoFrame(iso::FlagHighRate, iso::ReadMultipleBlocks, UidA, hex("00 01")));
    QCOMPARE(plain->bytes, hex("00 AA BB CC DD"));
}

void SimTagTest::inventoryFilters_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QList<quint64>>("uids");
    // The field: A with AFI 0x12 (UID ends ..01), B with AFI 0x20 (..02).
    QTest::newRow("no AFI, no mask") << hex("26 01 00") << QList<quint64>{UidA, UidB};
    // Flags 36 add the AFI flag 10 to 26. The AFI byte then sits between the command and the mask
    // length.
    QTest::newRow("AFI 0x12") << hex("36 01 12 00") << QList<quint64>{UidA};
    // A request AFI of 10 names family 1 with sub-family 0, which matches any sub-family, so A's
    // 12 is found and B's 20 is not.
    QTest::newRow("AFI family 1, any sub-family") << hex("36 01 10 00") << QList<quint64>{UidA};
    // An AFI of 00 matches every family and sub-family, so both tags answer.
    QTest::newRow("AFI any family, sub-family 0") << hex("36 01 00 00") << QList<quint64>{UidA, UidB};
    QTest::newRow("AFI 0x30: nobody") << hex("36 01 30 00") << QList<quint64>{};
    // An 8-bit mask is compared with the UID's lowest byte, and 02 picks B.
    QTest::newRow("mask 8 bits 0x02") << hex("26 01 08 02") << QList<quint64>{UidB};
    // A 4-bit mask compares only the low nibble: A ends in 1, B in 2.
    QTest::newRow("mask 4 bits 0x1") << hex("26 01 04 01") << QList<quint64>{UidA};
    // The mask length promises a byte that is not there. The request is dropped, so no tag
    // answers.
    QTest::newRow("mask length without its byte") << hex("26 01 08") << QList<quint64>{};
    // Command 20 is not an inventory, so the inventory flag alone produces no replies.
    QTest::newRow("other command with inventory flag") << hex("26 20 00") << QList<quint64>{};
}

void SimTagTest::inventoryFilters()
{
    QFETCH(QByteArray, request);
    QFETCH(QList<quint64>, uids);
    m_field.clear();
    m_field.add(tagOf("uid=E004010000000001,afi=12"));
    m_field.add(tagOf("uid=E004010000000002,afi=20"));
    QCOMPARE(answering(m_field, request), uids);
}

void SimTagTest::sixteenSlotsAnswerInTheirSlot()
{
    // 16 slots, mask of 4 bits 0x1: the slot is UID bits 4-7.
    Tag tag(tagOf("uid=E0040100000000B1,dsfid=5A"));
    // Flags 06 are inventory and high rate with the one-slot bit clear, which gives 16 slots. The
    // mask 1 matches the low nibble of B1, and the next four bits, B, give slot 0x0B.
    const auto reply = tag.handle(hex("06 01 04 01"));
    QVERIFY(reply);
    QCOMPARE(reply->slot, 0x0B);
    QCOMPARE(reply->bytes, hex("00 5A B1 00 00 00 00 01 04 E0"));
}

void SimTagTest::systemInformationLayout()
{
    Tag tag(tagOf("uid=E007800012345678,dsfid=1F,afi=33,icref=C4,blocks=64,size=4"));
    const auto reply = tag.handle(isoFrame(iso::FlagHighRate, iso::GetSystemInfo));
    QVERIFY(reply);
    // flags, info flags, UID (LSB first), DSFID, AFI, blocks - 1, size - 1, IC reference
    QCOMPARE(reply->bytes.toHex(' '), hex("00 0F 78 56 34 12 00 80 07 E0 1F 33 3F 03 C4").toHex(' '));
}

void SimTagTest::tagDescriptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("uid");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QList<int>>("locked");
    // Without blocks or size, the tag gets 28 blocks of 4 bytes. The text is stored from byte 0
    // and the rest of memory is zeros.
    QTest::newRow("uid and text") << "uid=E002000000000009,text=HI" << quint64(0xE002000000000009) << 28
                                  << 4 << QByteArray("HI\0\0", 4) << QList<int>{};
    // Given only the maker and index 3 as parseTag's second argument, the UID is built as E0,
    // maker 08, then 4 in the low byte.
    QTest::newRow("maker only, numbered UID") << "maker=08,blocks=250,size=8,data=CAFE"
                                              << quint64(0xE008000000000004) << 250 << 8
                                              << hex("CA FE 00 00") << QList<int>{};
    // locked accepts ranges with '-' and joins them with '+', so 0-1+5 locks blocks 0, 1 and 5.
    QTest::newRow("locks") << "uid=E004010000000001,blocks=8,locked=0-1+5" << UidA << 8 << 4
                           << hex("00 00 00 00") << QList<int>{0, 1, 5};
    // Keys are matched case-insensitively, and spaces around keys, values and commas are ignored.
    QTest::newRow("spaces and case") << " UID = E004010000000001 , Blocks=2 " << UidA << 2 << 4
                                     << hex("00 00 00 00") << QList<int>{};
}

void SimTagTest::tagDescriptions()
{
    QFETCH(QString, text);
    QFETCH(quint64, uid);
    QFETCH(int, blocks);
    QFETCH(int, size);
    QFETCH(QByteArray, start);
    QFETCH(QList<int>, locked);
    QString problem;
    const auto cfg = parseTag(text, 3, &problem);
    QVERIFY2(cfg, qPrintable(problem));
    const Tag tag(*cfg);
    QCOMPARE(tag.uid(), uid);
    QCOMPARE(tag.contents().blockCount, blocks);
    QCOMPARE(tag.contents().blockSize, size);
    // Memory is always allocated in full, blocks × size bytes, whatever the length of the data.
    QCOMPARE(tag.contents().memory.size(), blocks * size);
    QCOMPARE(tag.contents().memory.left(start.size()), start);
    QList<int> gotLocks;
    // Every block is probed, so locks that were not asked for would also show up and fail the
    // comparison.
    for (int b = 0; b < blocks; ++b) {
        if (tag.isLocked(b))
            gotLocks.append(b);
    }
    QCOMPARE(gotLocks, locked);
}

void SimTagTest::badTagDescriptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short UID") << "uid=E00401";
    QTest::newRow("not hex data") << "data=XYZ1";
    QTest::newRow("odd hex data") << "data=ABC";
    // 257 is rejected, so 256 is the largest block count accepted. The size row shows 33 bytes is
    // too big for a block.
    QTest::newRow("too many blocks") << "blocks=257";
    QTest::newRow("no blocks") << "blocks=0";
    QTest::newRow("block too big") << "size=33";
    // One block of 2 bytes cannot hold the 3 bytes of "ABC".
    QTest::newRow("data beyond memory") << "blocks=1,size=2,text=ABC";
    // With 4 blocks the valid numbers are 0 to 3, so block 4 lies outside memory.
    QTest::newRow("lock beyond memory") << "blocks=4,locked=4";
    QTest::newRow("reversed range") << "locked=3-1";
    // The UID already carries maker byte 04, so also asking for maker 07 contradicts it.
    QTest::newRow("maker against UID") << "uid=E004010000000001,maker=07";
    QTest::newRow("unknown key") << "colour=red";
    QTest::newRow("no value") << "afi";
    // 0x100 does not fit in the single AFI byte.
    QTest::newRow("byte too big") << "afi=100";
}

void SimTagTest::badTagDescriptions()
{
    QFETCH(QString, text);
    QString problem;
    QVERIFY(!parseTag(text, 0, &problem));
    // The problem message must quote the offending description so the user can find it.
    QVERIFY(problem.contains(text));
}

void SimTagTest::defaultFieldHoldsSeveralMakers()
{
    QSet<quint8> makers;
    TagField field;
    for (const TagConfig &cfg : defaultTags()) {
        // Every default tag has E0 as the UID's top byte.
        QCOMPARE(quint8(cfg.uid >> 56), quint8(0xE0));
        makers.insert(cfg.maker());
        QVERIFY(field.add(cfg));
    }
    QVERIFY(makers.size() >= 3);
    // add() refuses a second tag with a UID already in the field and returns false.
    QVERIFY(!field.add(defaultTags().first())); // one tag per UID
}

void SimTagTest::exampleTagFileLoads()
{
    QString problem;
    // The file path comes from the QV5SIM_EXAMPLE_TAGS macro. The checks below depend on that
    // file's exact contents: three tags, the second with block 0 locked, the third with 8-byte
    // blocks.
    const auto tags = readTagFile(QStringLiteral(QV5SIM_EXAMPLE_TAGS), 0, &problem);
    QVERIFY2(tags, qPrintable(problem));
    QCOMPARE(tags->size(), 3);
    QCOMPARE(Tag(tags->at(1)).isLocked(0), true);
    QCOMPARE(tags->at(2).blockSize, 8);
}

QTEST_GUILESS_MAIN(SimTagTest)
#include "tst_simtag.moc"
