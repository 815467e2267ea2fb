#pragma once
#include "platform/CodePage.h"
#include "platform/FileWriter.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The whole INI file held in memory: read once on construction, changed in memory,
// written back by UpdateFile. A folder, an unreadable file or one too large for a settings
// file is not read (LoadError says why) and is never written over. Section and key names
// compare case-insensitively. Every line is kept as the bytes it was read with, its line end
// included, and written back so unless its value is changed: then only the value's bytes
// are replaced. Text is read as UTF-8, or as code page 932 when it is not valid UTF-8, and
// new text is written in the same encoding.
class IniFile {
public:
    explicit IniFile(const QString &fileName);
    // A store read from bytes instead of a file (its file name stays empty).
    static IniFile FromBytes(const QByteArray &content);

    const QString &FileName() const { return fileName_; }
    // Why the existing file could not be read; empty when it was read or does not exist.
    const QString &LoadError() const { return loadError_; }

    // Decimal text, optionally signed and surrounded by blanks; anything else gives def.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // The same, with nothing for a missing key or a value that is no integer.
    std::optional<int> ReadIntegerIf(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // A key that already holds the value (for an integer: text that reads as it) is left as it is.
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Removes the key's lines from the section; false when there were none.
    bool DeleteKey(const QString &section, const QString &key);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // The keys of a section in file order (empty when the section is missing).
    QStringList SectionKeys(const QString &section) const;

    // Writes the whole store through platform::ReplaceFile; on failure the file stays as it
    // was and error names it and the reason.
    bool UpdateFile(QString *error = nullptr, const platform::FileWriter &writer = platform::DefaultFileWriter()) const;
    // The bytes UpdateFile writes, and their text.
    QByteArray ToBytes() const;
    QString ToText() const;

private:
    struct Line {
        QString key;     // empty for section headers, comments and blank lines
        QString value;   // of a key
        QByteArray bytes; // as written, without the line end
        QByteArray end;   // "\r\n", "\n", or empty for a last line without one
        qsizetype valueFrom = 0; // where the value's bytes are in bytes
        qsizetype valueTo = 0;
    };
    struct Section {
        QString name;
        Line header;
        std::vector<Line> lines;
    };

    void read(const QByteArray &content);
    void addLine(Line line);
    QString decode(QByteArrayView bytes) const;
    Line newLine(const QString &text) const;
    QByteArray lineEnd() const;
    const Section *findSection(const QString &name) const;
    const Line *findLine(const QString &section, const QString &key) const;
    Section *findSection(const QString &name);
    Line *findLine(const QString &section, const QString &key);

    QString fileName_;
    QString loadError_;
    bool byteOrderMark_ = false; // the file starts with one, written back in front
    platform::TextEncoding encoding_ = platform::TextEncoding::Utf8; // a new file is UTF-8
    std::vector<Line> preamble_; // lines in front of the first section
    std::vector<Section> sections_;
};

// Makes a missing INI file (empty) and says whether WriteIniKeys goes on to write the file:
// false when it leaves it alone without a word (a file whose permission bits forbid writing,
// a missing one that cannot be made, a link to nothing); true otherwise, also for a name that
// is no file, whose save then says why it is refused.
bool PrepareIniSave(const QString &fileName);

// Writes keys into the INI file the way the program saves its settings: a read-only file
// or one that cannot be created is silently left alone, a missing one is
// created first; the rest of the file is kept. Returns the message of a failed write (the
// file then stays as it was), else an empty text.
QString WriteIniKeys(const QString &fileName, const std::function<void(IniFile &)> &write,
                     const platform::FileWriter &writer = platform::DefaultFileWriter());
