#include "eeprom/ConfigFile.h"

#include "dialogs/FileNames.h"
#include "platform/IniFile.h"


namespace configfile {
namespace {

const QString kSection = QStringLiteral("QV5SET");

// Key k of the image: "SETDATA" + k for area 1, "SETDATA2" + k (k from 40) for area 2.
QString keyName(bool area2, int k)
{
    return (area2 ? QStringLiteral("SETDATA2") : QStringLiteral("SETDATA")) + QString::number(k);
}

} // namespace

LoadResult LoadSetFile(const QString &fileName, std::span<std::uint8_t> area1, std::span<std::uint8_t> area2,
                       bool withArea2)
{
    LoadResult result;
    const IniFile ini(fileName);
    result.isSetFile = ini.SectionExists(kSection);
    if (!result.isSetFile)
        return result;
    // Key by key into image[at]; a key without an integer leaves the byte as it is.
    const auto load = [&](const QString &key, std::span<std::uint8_t> image, int at) {
        if (at >= int(image.size()))
            return;
        if (const std::optional<int> value = ini.ReadIntegerIf(kSection, key))
            image[static_cast<size_t>(at)] = static_cast<std::uint8_t>(*value);
        else
            result.missingKeys.append(key);
    };
    for (int k = 0; k < Area1Bytes; ++k)
        load(keyName(false, k), area1, k);
    if (withArea2) {
        for (int i = 0; i < Area2Bytes; ++i)
            load(keyName(true, Area1Bytes + i), area2, i);
    }
    return result;
}

bool SaveSetFile(const QString &fileName, std::span<const std::uint8_t> area1, std::span<const std::uint8_t> area2,
                 bool withArea2, QString *error, const platform::FileWriter &writer)
{
    IniFile ini(fileName);
    for (int k = 0; k < Area1Bytes; ++k)
        ini.WriteInteger(kSection, keyName(false, k), k < int(area1.size()) ? area1[static_cast<size_t>(k)] : 0);
    if (withArea2) {
        for (int i = 0; i < Area2Bytes; ++i)
            ini.WriteInteger(kSection, keyName(true, Area1Bytes + i), i < int(area2.size()) ? area2[static_cast<size_t>(i)] : 0);
    }
    return ini.UpdateFile(error, writer);
}

QString WithQvxExtension(const QString &fileName)
{
    return WithExtension(fileName, QStringLiteral(".QVX"));
}

QString DumpFileName(const QString &programFolder)
{
    return programFolder + QStringLiteral("/QV5RWConf.QVX");
}

} // namespace configfile
