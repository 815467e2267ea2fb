#include "platform/IniFile.h"

#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
constexpr QChar kByteOrderMark(0xFEFF);

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

IniFile::IniFile(const QString &fileName) : fileName_(fileName)
{
    if (fileName.isEmpty())
        return;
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

void IniFile::read(const QByteArray &content)
{
    encoding_ = platform::DetectUtf8OrCp932(content);
    if (encoding_ == platform::TextEncoding::Utf8) {
        // Every mark stays in the text, so that parse takes the one at the start only.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        parse(utf8.decode(content));
    } else {
        parse(platform::DecodeText(content, encoding_));
    }
}

void IniFile::parse(const QString &text)
{
    // A mark only at the start is one; anywhere else it is a character of the text.
    byteOrderMark_ = text.startsWith(kByteOrderMark);
    const QString body = byteOrderMark_ ? text.mid(1) : text;
    const QStringList rawLines = body.split(QChar('\n'));
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        QString raw = rawLines[i];
        if (raw.endsWith(QChar('\r')))
            raw.chop(1);
        if (i == rawLines.size() - 1 && raw.isEmpty())
            break; // the newline ending the last line
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QChar('[')) && trimmed.endsWith(QChar(']'))) {
            sections_.push_back({trimmed.mid(1, trimmed.size() - 2).trimmed(), {}, raw});
            continue;
        }
        std::vector<Line> &target = sections_.empty() ? preamble_ : sections_.back().lines;
        const qsizetype eq = raw.indexOf(QChar('='));
        const bool comment = trimmed.startsWith(QChar(';')) || trimmed.startsWith(QChar('#'));
        if (eq > 0 && !comment && !raw.left(eq).trimmed().isEmpty())
            target.push_back({raw.left(eq).trimmed(), raw.mid(eq + 1).trimmed()});
        else
            target.push_back({QString(), raw});
    }
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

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
    const int value = l->value.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (Line *l = findLine(section, key)) {
        l->value = value;
        return;
    }
    Section *s = findSection(section);
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    // New keys go after the last key of the section, in front of trailing blank lines.
    auto pos = s->lines.end();
    while (pos != s->lines.begin() && (pos - 1)->key.isEmpty() && (pos - 1)->value.trimmed().isEmpty())
        --pos;
    s->lines.insert(pos, Line{key, value});
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

QString IniFile::ToText() const
{
    QString text;
    auto writeLines = [&text](const std::vector<Line> &lines) {
        for (const Line &l : lines)
            text += (l.key.isEmpty() ? l.value : l.key + QChar('=') + l.value) + QStringLiteral("\r\n");
    };
    writeLines(preamble_);
    for (const Section &s : sections_) {
        text += (s.header.isEmpty() ? QChar('[') + s.name + QChar(']') : s.header) + QStringLiteral("\r\n");
        writeLines(s.lines);
    }
    // A text that starts with the character would lose it to the mark when read again.
    if (byteOrderMark_ || text.startsWith(kByteOrderMark))
        text.prepend(kByteOrderMark);
    return text;
}

QByteArray IniFile::ToBytes() const
{
    return platform::EncodeText(ToText(), encoding_);
}

bool IniFile::UpdateFile(QString *error, const platform::FileWriter &writer) const
{
    const QString failure = loadError_.isEmpty() ? platform::ReplaceFile(fileName_, ToBytes(), writer) : loadError_;
    if (error)
        *error = failure;
    return failure.isEmpty();
}

bool IniFileWritable(const QString &fileName)
{
    if (QFileInfo::exists(fileName))
        return platform::MayWrite(fileName);
    QFile create(fileName);
    return create.open(QIODevice::WriteOnly);
}

QString WriteIniKeys(const QString &fileName, const std::function<void(IniFile &)> &write,
                     const platform::FileWriter &writer)
{
    if (!IniFileWritable(fileName))
        return {};
    IniFile ini(fileName);
    write(ini);
    QString error;
    ini.UpdateFile(&error, writer);
    return error;
}
