/*
 * Maps the EEPROM parameter image to INI keys under section "QV5SET" and back. keyName and byteOf
 * turn one key index into a key name and a byte of the two area buffers, and range builds the bit
 * sets that say which bytes hold values. LoadSetFile reads the file through the platform reader
 * and copies only well-formed values into the buffers. It reports missing and refused keys
 * separately, and LoadNotes turns them into log lines. SaveSetFile writes the keys of the chosen
 * bytes into the existing INI contents and can also delete keys.
 */
#include "eeprom/ConfigFile.h"

#include "dialogs/FileNames.h"
#include "platform/FileAccess.h"
#include "platform/IniFile.h"

#include <QFileInfo>

namespace configfile {
namespace {

const QString kSection = QStringLiteral("QV5SET");

// Key k of the image: "SETDATA" + k for area 1, "SETDATA2" + k (k from 40) for area 2.
QString keyName(int k)
{
    // Area-2 keys keep the image index, so k = 5 gives "SETDATA5" and k = 45 gives "SETDATA2" +
    // "45" = "SETDATA245"; area 2 thus runs SETDATA240 to SETDATA259.
    return (k < Area1Bytes ? QStringLiteral("SETDATA") : QStringLiteral("SETDATA2")) + QString::number(k);
}

// The image byte of key k.
template <typename Byte>
Byte *byteOf(int k, std::span<Byte> area1, std::span<Byte> area2)
{
    // For k = 45 this picks area2 at index 5. A span shorter than its area returns null for the
    // keys past its end, and callers skip those keys.
    const auto [image, at] = k < Area1Bytes ? std::pair(area1, k) : std::pair(area2, k - Area1Bytes);
    return at < int(image.size()) ? &image[static_cast<size_t>(at)] : nullptr;
}

ImageBytes range(int from, int count)
{
    ImageBytes bits;
    // Sets bits from..from+count-1. Area2 uses from = 40, so it covers bits 40 to 59.
    for (int k = from; k < from + count; ++k)
        bits.set(static_cast<size_t>(k));
    return bits;
}

} // namespace

ImageBytes Area1()
{
    return range(0, Area1Bytes);
}

ImageBytes Area2()
{
    return range(Area1Bytes, Area2Bytes);
}

ImageBytes AllBytes(bool withArea2)
{
    return withArea2 ? Area1() | Area2() : Area1();
}

LoadResult LoadSetFile(const QString &fileName, std::span<std::uint8_t> area1, std::span<std::uint8_t> area2,
                       bool withArea2)
{
    LoadResult result;
    // Any read failure, such as no file, a folder or an unreadable file, stops here before a byte
    // is touched.
    const platform::FileRead file = platform::ReadSettingsFile(fileName);
    if (file.status != platform::FileReadStatus::Read) {
        result.error = file.message;
        return result;
    }
    const IniFile ini = IniFile::FromBytes(file.bytes);
    // Without the section the file counts as no settings file, and the buffers stay as they were.
    if (!ini.SectionExists(kSection)) {
        result.error = QStringLiteral("設定ファイルではありません（[QV5SET] がありません）: %1")
                           .arg(QFileInfo(fileName).absoluteFilePath());
        return result;
    }
    // Without area 2 only keys 0 to 39 are looked at, so area-2 keys in the file are neither
    // loaded nor reported.
    const int keys = withArea2 ? Area1Bytes + Area2Bytes : Area1Bytes;
    for (int k = 0; k < keys; ++k) {
        std::uint8_t *byte = byteOf(k, area1, area2);
        const QString key = keyName(k);
        // A byte outside the given spans is skipped before the existence check, so its key is
        // reported neither as missing nor as refused.
        if (!byte)
            continue;
        if (!ini.ValueExists(kSection, key)) {
            result.missingKeys.append(key);
            continue;
        }
        const std::optional<int> value = ini.ReadIntegerIf(kSection, key);
        // A non-integer text, or an integer such as 256 or -1, keeps the old byte. It is listed
        // with its raw text, for example "SETDATA3=abc".
        if (!value || *value < 0 || *value > 0xFF) {
            result.refusedKeys.append(key + QLatin1Char('=') + ini.ReadString(kSection, key, QString()));
            continue;
        }
        *byte = static_cast<std::uint8_t>(*value);
        // Only bytes actually taken from the file are marked, so the caller can add them to what
        // it knows.
        result.loaded.set(static_cast<size_t>(k));
    }
    return result;
}

QStringList LoadNotes(const QString &fileName, const LoadResult &result)
{
    QStringList notes;
    // Each non-empty list gives one line that names the file and every key in it; with nothing
    // refused or missing the result is empty.
    if (!result.refusedKeys.isEmpty())
        notes.append(QStringLiteral("設定ファイルの値が 0～255 の整数でない項目は使いません: %1 (%2)")
                         .arg(fileName, result.refusedKeys.join(QStringLiteral(", "))));
    if (!result.missingKeys.isEmpty())
        notes.append(QStringLiteral("設定ファイルにない項目は表示のままです: %1 (%2)")
                         .arg(fileName, result.missingKeys.join(QStringLiteral(", "))));
    return notes;
}

bool SaveSetFile(const QString &fileName, std::span<const std::uint8_t> area1, std::span<const std::uint8_t> area2,
                 const ImageBytes &written, QString *error, const platform::FileWriter &writer,
                 ImageBytes *removed)
{
    // The IniFile is built on the file name, so other sections and keys stay as the header
    // describes.
    IniFile ini(fileName);
    // The loop covers all 60 keys whatever areas the caller has; written and removed decide what
    // happens to each one.
    for (int k = 0; k < Area1Bytes + Area2Bytes; ++k) {
        const std::uint8_t *byte = byteOf(k, area1, area2);
        const auto bit = static_cast<size_t>(k);
        // A byte that is both written and removed is written; the delete branch is reached only
        // for bytes not written.
        if (byte && written.test(bit))
            ini.WriteInteger(kSection, keyName(k), *byte);
        else if (removed && removed->test(bit))
            removed->set(bit, ini.DeleteKey(kSection, keyName(k)));
    }
    // Nothing reaches the disk before this point; the writer and the error text come from the
    // caller.
    return ini.UpdateFile(error, writer);
}

QString WithQvxExtension(const QString &fileName)
{
    return WithExtension(fileName, QvxExtension);
}

QString DumpFileName(const QString &programFolder)
{
    // The name is fixed, so each dump replaces the previous one in the same folder.
    return programFolder + QStringLiteral("/QV5RWConf.QVX");
}

} // namespace configfile
