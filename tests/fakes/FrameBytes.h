#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <span>

// "02 00 51" -> bytes.
inline QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A whole reader frame around the given data, with its sum.
inline QByteArray Frame(std::uint8_t id, char code, const QByteArray &data)
{
    QByteArray f;
    f.append(char(0x02)).append(char(id)).append(code).append(char(data.size())).append(data).append(char(0x03));
    std::uint8_t sum = 0;
    for (char c : f)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    f.append(char(sum)).append(char(0x0D));
    return f;
}

inline std::span<const std::uint8_t> Bytes(const QByteArray &b)
{
    return {reinterpret_cast<const std::uint8_t *>(b.constData()), static_cast<size_t>(b.size())};
}

// Cuts a byte stream of whole frames into its frames (by their LEN); a cut-off tail is dropped.
inline QList<QByteArray> SplitFrames(const QByteArray &bytes)
{
    QList<QByteArray> frames;
    qsizetype i = bytes.indexOf(char(0x02));
    while (i >= 0 && i + 3 < bytes.size()) {
        const qsizetype size = static_cast<std::uint8_t>(bytes[i + 3]) + 7;
        if (i + size > bytes.size())
            break;
        frames.append(bytes.mid(i, size));
        i = bytes.indexOf(char(0x02), i + size);
    }
    return frames;
}
