// Feeds arbitrary bytes as a reader configuration file: loading fills exactly the image
// bytes the file has keys for, and saving the bytes loaded into the same file and loading
// it again gives the same images, as comparing a saved file with its source relies on.
#include "eeprom/ConfigFile.h"
#include "eeprom/EepromImage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

constexpr std::uint8_t kUntouched = 0xA5;

// The images a file loads into, prefilled so bytes left alone show.
struct Images {
    eeprom::Area1Image area1;
    eeprom::Area2Image area2;
    Images()
    {
        area1.fill(kUntouched);
        area2.fill(kUntouched);
    }
    configfile::LoadResult load(const QString &file, bool withArea2)
    {
        return configfile::LoadSetFile(file, area1, area2, withArea2);
    }
    bool operator==(const Images &) const = default;
};

QString tempFolder()
{
    const QString shm = QStringLiteral("/dev/shm");
    static QTemporaryDir dir(QDir(shm).exists() ? shm + QStringLiteral("/qvxfuzz-XXXXXX") : QString());
    return dir.path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const QString file = tempFolder() + QStringLiteral("/fuzz.QVX");
    const bool withArea2 = data[0] & 1;
    {
        QFile out(file);
        check(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    Images loaded;
    const configfile::LoadResult result = loaded.load(file, withArea2);
    using configfile::Area1Bytes;
    using configfile::Area2Bytes;
    check(std::all_of(loaded.area1.begin() + Area1Bytes, loaded.area1.end(), [](auto b) { return b == kUntouched; }));
    check(std::all_of(loaded.area2.begin() + (withArea2 ? Area2Bytes : 0), loaded.area2.end(),
                      [](auto b) { return b == kUntouched; }));

    QString error;
    check(configfile::SaveSetFile(file, loaded.area1, loaded.area2, result.loaded, &error));
    Images again;
    again.load(file, withArea2);
    check(again == loaded);
    return 0;
}
