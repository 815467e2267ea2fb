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

void LoadSetFile(const QString &fileName, std::span<std::uint8_t> area1, std::span<std::uint8_t> area2, bool withArea2)
{
    const IniFile ini(fileName);
    for (int k = 0; k < Area1Bytes && k < int(area1.size()); ++k)
        area1[static_cast<size_t>(k)] = static_cast<std::uint8_t>(ini.ReadInteger(kSection, keyName(false, k), 0));
    if (!withArea2)
        return;
    for (int i = 0; i < Area2Bytes && i < int(area2.size()); ++i)
        area2[static_cast<size_t>(i)] =
            static_cast<std::uint8_t>(ini.ReadInteger(kSection, keyName(true, Area1Bytes + i), 0));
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
