#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The whole INI file held in memory: read once on construction, changed in memory,
// written back by UpdateFile. Section and key names compare case-insensitively;
// sections, keys, comments and their order survive a write.
class IniFile {
public:
    explicit IniFile(const QString &fileName);
    // A store read from bytes instead of a file (its file name stays empty).
    static IniFile FromBytes(const QByteArray &content);

    const QString &FileName() const { return fileName_; }

    // Decimal text, optionally signed and surrounded by blanks; anything else gives def.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteString(const QString &section, const QString &key, const QString &value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    // Writes the whole store as UTF-8, replacing the file only once all of it is written.
    bool UpdateFile() const;
    // The text UpdateFile writes.
    QString ToText() const;

private:
    struct Line {
        QString key;   // empty for comments and blank lines
        QString value; // the value, or the raw text of a comment or blank line
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    void parse(const QString &text);
    const Section *findSection(const QString &name) const;
    const Line *findLine(const QString &section, const QString &key) const;
    Section *findSection(const QString &name);
    Line *findLine(const QString &section, const QString &key);

    QString fileName_;
    std::vector<Line> preamble_; // lines in front of the first section
    std::vector<Section> sections_;
};

// Writes keys into the INI file the way the program saves its settings: a read-only file
// (no write bit) is left alone, a missing one is created first; the rest of the file is
// kept. False when nothing was saved.
bool WriteIniKeys(const QString &fileName, const std::function<void(IniFile &)> &write);
