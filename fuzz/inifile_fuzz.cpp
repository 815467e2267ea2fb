// Feeds arbitrary bytes as an INI file: unchanged, the store is written back as the same
// bytes; every look-up and write must hold, and writing the store out and reading it back
// must give the same text.
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    IniFile ini = IniFile::FromBytes(bytes);
    // Nothing changed: written back byte for byte.
    if (ini.ToBytes() != bytes)
        std::abort();
    for (const char *section : {"Option", "ComDebug", "QV5SET", ""})
        for (const char *key : {"TCPPort", "SETDATA0", "SETDATA240", "Port", "x"}) {
            ini.ReadInteger(QString::fromLatin1(section), QString::fromLatin1(key), 7);
            ini.ReadString(QString::fromLatin1(section), QString::fromLatin1(key), QString());
        }
    ini.WriteInteger(QStringLiteral("ComDebug"), QStringLiteral("Port"), 3);
    ini.WriteString(QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral("値"));
    const QString text = ini.ToText();
    // Written out in its encoding and read back, the store is the same text; bytes that
    // are no valid Shift-JIS in a Shift-JIS file have no UTF-8 form, so only text that has
    // one is also checked as UTF-8.
    if (IniFile::FromBytes(ini.ToBytes()).ToText() != text)
        std::abort();
    if (QString::fromUtf8(text.toUtf8()) == text && IniFile::FromBytes(text.toUtf8()).ToText() != text)
        std::abort();
    if (ini.ReadInteger(QStringLiteral("comdebug"), QStringLiteral("PORT"), 0) != 3)
        std::abort();
    return 0;
}
