/*
 * Turns a text tag description into a TagConfig. parseTag splits the text on commas into key=value
 * items and hands each one to a Parser. The Parser's pair method looks the key up in a table of
 * setters, which check the value and write it into cfg or into the parser's own state. Parsing
 * stops at the first problem, which fail records. finish then fills in the IC's block layout for
 * any dimension not given, builds a UID from the index when none was given, and checks the data
 * and block lists against the resulting size. readTagFile and defaultTags feed their lines through
 * parseTag and number the tags so that generated UIDs differ.
 */
#include "TagText.h"

#include <QFile>
#include <QStringList>

namespace qv5sim {

namespace {

// Top byte of every generated UID, the E0 that a UID is expected to start with.
constexpr quint64 IsoUidTop = 0xE0ull << 56;

struct Parser {
    TagConfig cfg;
    // Kept apart from the UID so that finish can use it in a generated UID or check it against a
    // given one.
    std::optional<quint8> maker;
    bool haveUid = false;
    // Text of the first failure; parseTag puts the description in front of it.
    QString problem;

    bool fail(const QString &text)
    {
        problem = text;
        return false;
    }

    // Rejects text that toULongLong cannot read in that base and any value above max; for example
    // "100" in base 16 with max 0xFF gives nothing.
    static std::optional<quint64> number(const QString &text, int base, quint64 max)
    {
        bool ok = false;
        const quint64 v = text.toULongLong(&ok, base);
        if (!ok || v > max)
            return std::nullopt;
        return v;
    }

    bool byteField(const QString &value, quint8 &field)
    {
        const auto v = number(value, 16, 0xFF);
        if (!v)
            return fail(QStringLiteral("not a hex byte: %1").arg(value));
        field = quint8(*v);
        return true;
    }

    // Reads a decimal value up to max and then rejects it when it is below min; every caller
    // passes a max of at most 256.
    bool intField(const QString &value, int &field, int min, int max)
    {
        const auto v = number(value, 10, quint64(max));
        if (!v || int(*v) < min)
            return fail(QStringLiteral("%1 is not in %2..%3").arg(value).arg(min).arg(max));
        field = int(*v);
        return true;
    }

    bool flagField(const QString &value, bool &field)
    {
        if (value != QLatin1String("0") && value != QLatin1String("1"))
            return fail(QStringLiteral("expected 0 or 1: %1").arg(value));
        field = value == QLatin1String("1");
        return true;
    }

    bool uid(const QString &value)
    {
        // Exactly 16 digits are required, so a short UID such as E004 is refused rather than
        // padded.
        const auto v = value.size() == 16 ? number(value, 16, ~quint64(0)) : std::nullopt;
        if (!v)
            return fail(QStringLiteral("a UID is 16 hex digits: %1").arg(value));
        cfg.uid = *v;
        haveUid = true;
        return true;
    }

    bool makerCode(const QString &value)
    {
        quint8 m = 0;
        if (!byteField(value, m))
            return false;
        maker = m;
        return true;
    }

    bool data(const QString &value)
    {
        const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
        // fromHex skips characters that are not hex digits, so comparing the byte count with half
        // the length catches them as well as an odd length: "0A1" and "0AZZ" both fail.
        if (value.size() % 2 || bytes.size() * 2 != value.size())
            return fail(QStringLiteral("data is hex, two digits a byte: %1").arg(value));
        cfg.memory = bytes;
        return true;
    }

    bool text(const QString &value)
    {
        // Each character becomes one Latin-1 byte; the text cannot hold a comma, because parseTag
        // splits on commas first.
        cfg.memory = value.toLatin1();
        return true;
    }

    // The IC's memory layout unless blocks / size are given.
    struct IcName {
        const char *name;
        TagIc ic;
        int blocks;
        int size;
    };
    // A zero blocks or size entry leaves cfg's own value in place; iso, for example, sets neither.
    static constexpr IcName kIcs[] = {
        {"iso", TagIc::Iso, 0, 0},     {"myd", TagIc::Myd, 0, 8},    {"tagit", TagIc::TagIt, 8, 4},
        {"ti", TagIc::Ti, 64, 4},      {"tilight", TagIc::TiLight, 12, 4}, {"sli", TagIc::Sli, 28, 4},
        {"mb89", TagIc::Mb89, 0, 8}, {"lri", TagIc::Lri, 16, 4},
    };
    const IcName *icName = nullptr;
    // Set in pair from the key alone, so icLayout overrides only the dimensions the description
    // did not give.
    bool blocksGiven = false;
    bool sizeGiven = false;

    bool ic(const QString &value)
    {
        for (const IcName &n : kIcs) {
            if (value == QLatin1String(n.name)) {
                icName = &n;
                cfg.ic = n.ic;
                return true;
            }
        }
        return fail(QStringLiteral("unknown IC: %1").arg(value));
    }

    bool id4(const QString &value)
    {
        const auto v = value.size() == 8 ? number(value, 16, 0xFFFFFFFFu) : std::nullopt;
        if (!v)
            return fail(QStringLiteral("a Tag-it ID is 8 hex digits: %1").arg(value));
        cfg.id4 = quint32(*v);
        return true;
    }

    void icLayout()
    {
        // Runs from finish, after all keys are read, so "ic=tagit,blocks=16" and
        // "blocks=16,ic=tagit" both give 16 blocks of 4 bytes.
        if (icName && icName->blocks && !blocksGiven)
            cfg.blockCount = icName->blocks;
        if (icName && icName->size && !sizeGiven)
            cfg.blockSize = icName->size;
    }

    // Block numbers and ranges joined by '+': 0-3+7
    bool blockList(const QString &value, std::vector<bool> &blocks)
    {
        for (const QString &part : value.split(QLatin1Char('+'))) {
            // A part without '-' gives one element, which is read as both ends; "5-3" fails
            // because to must be at least from, and "1-2-3" fails on the element count.
            const QStringList ends = part.split(QLatin1Char('-'));
            int from = 0, to = 0;
            if (ends.size() > 2 || !intField(ends.first(), from, 0, 255)
                || !intField(ends.last(), to, from, 255))
                return fail(QStringLiteral("bad block list: %1").arg(value));
            // The vector grows to the highest block named, so "0-3+7" yields eight entries with
            // blocks 0 to 3 and 7 set; a repeated locked or noread key adds to the same vector
            // instead of clearing it.
            if (int(blocks.size()) <= to)
                blocks.resize(to + 1, false);
            for (int b = from; b <= to; ++b)
                blocks[b] = true;
        }
        return true;
    }

    bool pair(const QString &key, const QString &value)
    {
        using Setter = bool (*)(Parser &, const QString &);
        // Other keys may also repeat, and the later value overwrites the earlier one.
        static const std::pair<const char *, Setter> kKeys[] = {
            {"uid", [](Parser &p, const QString &v) { return p.uid(v); }},
            {"maker", [](Parser &p, const QString &v) { return p.makerCode(v); }},
            {"dsfid", [](Parser &p, const QString &v) { return p.byteField(v, p.cfg.dsfid); }},
            {"afi", [](Parser &p, const QString &v) { return p.byteField(v, p.cfg.afi); }},
            {"icref", [](Parser &p, const QString &v) { return p.byteField(v, p.cfg.icReference); }},
            {"blocks", [](Parser &p, const QString &v) { return p.intField(v, p.cfg.blockCount, 1, 256); }},
            {"size", [](Parser &p, const QString &v) { return p.intField(v, p.cfg.blockSize, 1, 32); }},
            {"data", [](Parser &p, const QString &v) { return p.data(v); }},
            {"text", [](Parser &p, const QString &v) { return p.text(v); }},
            {"locked", [](Parser &p, const QString &v) { return p.blockList(v, p.cfg.locked); }},
            {"noread", [](Parser &p, const QString &v) { return p.blockList(v, p.cfg.unreadable); }},
            {"lockafi", [](Parser &p, const QString &v) { return p.flagField(v, p.cfg.afiLocked); }},
            {"lockdsfid", [](Parser &p, const QString &v) { return p.flagField(v, p.cfg.dsfidLocked); }},
            {"ic", [](Parser &p, const QString &v) { return p.ic(v); }},
            {"id4", [](Parser &p, const QString &v) { return p.id4(v); }},
            {"eas", [](Parser &p, const QString &v) { return p.flagField(v, p.cfg.eas); }},
            {"lockeas", [](Parser &p, const QString &v) { return p.flagField(v, p.cfg.easLocked); }},
        };
        blocksGiven |= key == QLatin1String("blocks");
        sizeGiven |= key == QLatin1String("size");
        for (const auto &[name, set] : kKeys) {
            if (key == QLatin1String(name))
                return set(*this, value);
        }
        return fail(QStringLiteral("unknown key: %1").arg(key));
    }

    bool finish(int index)
    {
        icLayout();
        // Without a UID, one is built from the top byte, the maker (0x04 when none was given) and
        // index + 1, so index 0 gives E004000000000001; with a UID, any given maker must equal
        // cfg.maker().
        if (!haveUid)
            cfg.uid = IsoUidTop | (quint64(maker.value_or(0x04)) << 48) | quint64(index + 1);
        else if (maker && *maker != cfg.maker())
            return fail(QStringLiteral("maker %1 differs from UID byte 6").arg(*maker, 2, 16, QLatin1Char('0')));
        // memorySize follows from the layout icLayout has just settled; data shorter than that is
        // accepted.
        if (cfg.memory.size() > cfg.memorySize())
            return fail(QStringLiteral("data longer than the tag's %1 bytes").arg(cfg.memorySize()));
        // A list's size is one past its highest block, so with blocks=28 any block up to 27 passes
        // and locked=28 fails.
        if (int(std::max(cfg.locked.size(), cfg.unreadable.size())) > cfg.blockCount)
            return fail(QStringLiteral("locked or unreadable block beyond block %1").arg(cfg.blockCount - 1));
        return true;
    }
};

} // namespace

std::optional<TagConfig> parseTag(const QString &text, int index, QString *error)
{
    Parser p;
    bool good = true;
    // Empty items are skipped, so a trailing comma or ",," is accepted.
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto eq = item.indexOf(QLatin1Char('='));
        // eq > 0 rejects both an item without '=' and one that starts with it; keys are trimmed
        // and lowered, so they match in any case, and values are only trimmed.
        good = eq > 0 ? p.pair(item.left(eq).trimmed().toLower(), item.mid(eq + 1).trimmed())
                      : p.fail(QStringLiteral("expected key=value: %1").arg(item));
        if (!good)
            break;
    }
    if (good && p.finish(index))
        return p.cfg;
    // error may be null when the caller needs no message.
    if (error)
        *error = QStringLiteral("tag \"%1\": %2").arg(text, p.problem);
    return std::nullopt;
}

std::optional<QList<TagConfig>> readTagFile(const QString &path, int firstIndex, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QList<TagConfig> tags;
    // Counts every line, skipped ones too, so the reported number is the line's place in the file.
    int lineNo = 0;
    while (!file.atEnd()) {
        ++lineNo;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString problem;
        // Indices continue from firstIndex by the number of tags already read, so generated UIDs
        // stay distinct from those of descriptions numbered before the file.
        const auto tag = parseTag(line, firstIndex + int(tags.size()), &problem);
        if (!tag) {
            if (error)
                *error = QStringLiteral("%1:%2: %3").arg(path).arg(lineNo).arg(problem);
            return std::nullopt;
        }
        tags.append(*tag);
    }
    return tags;
}

QList<TagConfig> defaultTags()
{
    // Each description must parse, because the result is dereferenced directly.
    static const char *const kDescriptions[] = {
        "uid=E004010012345671,blocks=28,size=4,icref=01,text=NXP ICODE SLI",
        "uid=E00780000ABCDE52,blocks=64,size=4,dsfid=01,afi=10,text=TI TAG-IT HF-I PLUS",
        "uid=E002000098765433,blocks=16,size=4,text=ST LRI512",
    };
    QList<TagConfig> tags;
    for (const char *text : kDescriptions)
        tags.append(*parseTag(QString::fromLatin1(text), int(tags.size()), nullptr));
    return tags;
}

} // namespace qv5sim
