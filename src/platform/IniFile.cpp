/*
 * Parses INI text into a preamble and sections of lines, each line keeping its exact bytes, its
 * line end and the byte range of its value. ToBytes therefore gives back untouched lines byte for
 * byte, and an edit splices in only the new value. The encoding, UTF-8 or code page 932, is
 * detected once in read and used for every later decode and encode. Lookups compare names
 * case-insensitively and take the first match. UpdateFile saves through ReplaceFile unless loading
 * failed, and WriteIniKeys prepares, loads, edits through a callback and saves.
 */
#include "platform/IniFile.h"

#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// Case-insensitive: "Main" and "MAIN" name the same section or key.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A blank byte around a value; in code page 932 no byte below 0x40 is part of a character.
bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
} // namespace

IniFile::IniFile(const QString &fileName) : fileName_(fileName)
{
    if (fileName.isEmpty())
        return;
    // A missing file loads empty with no error; any other failed read keeps its message in
    // loadError_.
    const platform::FileRead file = platform::ReadSettingsFile(fileName);
    if (file.status == platform::FileReadStatus::Read)
        read(file.bytes);
    else if (file.status != platform::FileReadStatus::Missing)
        loadError_ = file.message;
}

IniFile IniFile::FromBytes(const QByteArray &content)
{
    IniFile ini{QString()};
    ini.read(content);
    return ini;
}

QString IniFile::decode(QByteArrayView bytes) const
{
    if (encoding_ == platform::TextEncoding::Cp932)
        return platform::DecodeText(bytes.toByteArray(), encoding_);
    // A mark stays a character of the text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

void IniFile::read(const QByteArray &content)
{
    encoding_ = platform::DetectUtf8OrCp932(content);
    QByteArrayView body(content);
    // A mark only at the start is one; anywhere else it is a character of the text.
    byteOrderMark_ = encoding_ == platform::TextEncoding::Utf8 && body.startsWith(kByteOrderMark);
    if (byteOrderMark_)
        body = body.sliced(kByteOrderMark.size());
    // '\n' and '\r' are no part of a character in either encoding.
    for (qsizetype from = 0; from < body.size();) {
        // Splits at each LF, a CR before it moving into the line end: "a=1\r\nb=2" gives "a=1"
        // ending "\r\n" and "b=2" with no end; a final LF adds no empty line.
        const qsizetype newline = body.indexOf('\n', from);
        Line line;
        if (newline < 0) {
            line.bytes = body.sliced(from).toByteArray();
            from = body.size();
        } else {
            line.bytes = body.sliced(from, newline - from).toByteArray();
            line.end = "\n";
            if (line.bytes.endsWith('\r')) {
                line.bytes.chop(1);
                line.end = "\r\n";
            }
            from = newline + 1;
        }
        addLine(std::move(line));
    }
}

void IniFile::addLine(Line line)
{
    const QString trimmed = decode(line.bytes).trimmed();
    // A header is recognized on the decoded, trimmed text, so " [ Main ] " names section "Main";
    // its line is kept as the header's bytes.
    if (trimmed.startsWith(QChar('[')) && trimmed.endsWith(QChar(']'))) {
        sections_.push_back({trimmed.mid(1, trimmed.size() - 2).trimmed(), std::move(line), {}});
        return;
    }
    // Lines before the first header form the preamble, which key lookups never search.
    std::vector<Line> &target = sections_.empty() ? preamble_ : sections_.back().lines;
    const bool comment = trimmed.startsWith(QChar(';')) || trimmed.startsWith(QChar('#'));
    // '=' is no part of a character either: the first '=' byte is the first '='.
    const qsizetype eq = line.bytes.indexOf('=');
    // No key when '=' is the first byte, the line is a comment, or the text before '=' is blank.
    const QString key = eq > 0 && !comment ? decode(QByteArrayView(line.bytes).first(eq)).trimmed() : QString();
    if (!key.isEmpty()) {
        qsizetype from = eq + 1;
        qsizetype to = line.bytes.size();
        // The value's byte range skips blank bytes on both sides: in "name = abc  " it runs from 7
        // to 10, so a rewrite keeps the spaces around it.
        while (from < to && isBlank(line.bytes[from]))
            ++from;
        while (to > from && isBlank(line.bytes[to - 1]))
            --to;
        line.key = key;
        line.value = decode(QByteArrayView(line.bytes).sliced(from, to - from)).trimmed();
        line.valueFrom = from;
        line.valueTo = to;
    }
    target.push_back(std::move(line));
}

// The line end of the file's first line that has one; CR LF for a new file.
QByteArray IniFile::lineEnd() const
{
    for (const Line &l : preamble_)
        if (!l.end.isEmpty())
            return l.end;
    for (const Section &s : sections_) {
        if (!s.header.end.isEmpty())
            return s.header.end;
        for (const Line &l : s.lines)
            if (!l.end.isEmpty())
                return l.end;
    }
    return "\r\n";
}

// Encoded like the file and ended like its first line, so added lines match the existing ones.
IniFile::Line IniFile::newLine(const QString &text) const
{
    Line line;
    line.bytes = platform::EncodeText(text, encoding_);
    line.end = lineEnd();
    return line;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

// Only the first section of that name is searched, and its first matching key wins; later
// duplicates are kept in the bytes but never read.
const IniFile::Line *IniFile::findLine(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    for (const Line &l : s->lines)
        if (!l.key.isEmpty() && sameName(l.key, key))
            return &l;
    return nullptr;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

IniFile::Line *IniFile::findLine(const QString &section, const QString &key)
{
    return const_cast<Line *>(std::as_const(*this).findLine(section, key));
}

bool IniFile::SectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return findLine(section, key) != nullptr;
}

QStringList IniFile::SectionKeys(const QString &section) const
{
    QStringList keys;
    if (const Section *s = findSection(section))
        for (const Line &l : s->lines)
            if (!l.key.isEmpty())
                keys.append(l.key);
    return keys;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const Line *l = findLine(section, key);
    return l ? l->value : def;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    return ReadIntegerIf(section, key).value_or(def);
}

std::optional<int> IniFile::ReadIntegerIf(const QString &section, const QString &key) const
{
    const Line *l = findLine(section, key);
    if (!l)
        return std::nullopt;
    bool ok = false;
    // Base 10 on the trimmed value: "12abc" or "0x10" give nothing, so ReadInteger falls back to
    // def.
    const int value = l->value.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (Line *l = findLine(section, key)) {
        if (l->value == value)
            return;
        const QByteArray bytes = platform::EncodeText(value, encoding_);
        // Only the value's bytes change: "name = abc  " written with "xy" becomes "name = xy  ",
        // and valueTo moves from 10 to 9.
        l->bytes = l->bytes.left(l->valueFrom) + bytes + l->bytes.mid(l->valueTo);
        l->valueTo = l->valueFrom + bytes.size();
        l->value = value;
        return;
    }
    Section *s = findSection(section);
    // A missing section is appended at the end of the file.
    if (!s) {
        sections_.push_back({section, newLine(QChar('[') + section + QChar(']')), {}});
        s = &sections_.back();
    }
    // New keys go after the last key of the section, in front of trailing blank lines.
    auto pos = s->lines.end();
    // Backs over blank keyless lines only; a comment or a key stops it, so in a section "a=1", "",
    // "" the new key goes before both blank lines.
    while (pos != s->lines.begin() && (pos - 1)->key.isEmpty() && decode((pos - 1)->bytes).trimmed().isEmpty())
        --pos;
    Line line = newLine(key + QChar('=') + value);
    line.key = key;
    line.value = value;
    // The value is the tail of key=value, so its range is the last bytes of the encoded line.
    line.valueFrom = line.bytes.size() - platform::EncodeText(value, encoding_).size();
    line.valueTo = line.bytes.size();
    s->lines.insert(pos, std::move(line));
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    // Compares numbers, so a stored "007" stays as written when 7 is written; a missing or
    // unparsable value compares unequal and is written.
    if (ReadIntegerIf(section, key) != value)
        WriteString(section, key, QString::number(value));
}

bool IniFile::DeleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return false;
    // Removes every line of that key in the first section of the name; true when at least one was
    // removed.
    return std::erase_if(s->lines, [&key](const Line &l) { return !l.key.isEmpty() && sameName(l.key, key); }) > 0;
}

QByteArray IniFile::ToBytes() const
{
    std::vector<const Line *> lines;
    for (const Line &l : preamble_)
        lines.push_back(&l);
    for (const Section &s : sections_) {
        lines.push_back(&s.header);
        for (const Line &l : s.lines)
            lines.push_back(&l);
    }
    QByteArray bytes;
    const QByteArray end = lineEnd();
    for (const Line *l : lines) {
        bytes += l->bytes;
        // A last line without an end gets one when lines were added after it.
        bytes += l->end.isEmpty() && l != lines.back() ? end : l->end;
    }
    // A text that starts with the character would lose it to the mark when read again.
    if (byteOrderMark_ || (encoding_ == platform::TextEncoding::Utf8 && bytes.startsWith(kByteOrderMark)))
        bytes.prepend(kByteOrderMark);
    return bytes;
}

QString IniFile::ToText() const
{
    return decode(ToBytes());
}

bool IniFile::UpdateFile(QString *error, const platform::FileWriter &writer) const
{
    // When loading failed, the load error is returned and the file is not written; on success
    // error is set to an empty text.
    const QString failure = loadError_.isEmpty() ? platform::ReplaceFile(fileName_, ToBytes(), writer) : loadError_;
    if (error)
        *error = failure;
    return failure.isEmpty();
}

bool PrepareIniSave(const QString &fileName)
{
    const platform::WriteTarget target = platform::ExamineWriteTarget(fileName);
    switch (target.node.kind) {
    // A missing file is made empty now, so one that cannot be made fails before anything is
    // loaded.
    case platform::NodeKind::Missing:
        return platform::CreateEmptyFile(fileName);
    case platform::NodeKind::File:
        return target.refusal.isEmpty();
    case platform::NodeKind::BrokenLink:
        return false; // as a file that cannot be made
    case platform::NodeKind::Folder:
    // These are let through, so that loading or saving reports why the name cannot be written.
    case platform::NodeKind::Other:
    case platform::NodeKind::LinkLoop:
        break;
    }
    return true;
}

QString WriteIniKeys(const QString &fileName, const std::function<void(IniFile &)> &write,
                     const platform::FileWriter &writer)
{
    // When preparing fails, nothing is loaded or written, and the empty text returned is the same
    // as for a success.
    if (!PrepareIniSave(fileName))
        return {};
    IniFile ini(fileName);
    write(ini);
    QString error;
    ini.UpdateFile(&error, writer);
    return error;
}
