#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <utility>

// Finds an entry of the tag table by its data bytes, or by its UID text and data bytes,
// without walking the table. A key keeps the first entry that carried it, as a search in
// table order would find.
class TagIndex {
public:
    // -1 when no entry carries the key.
    int FindData(const QByteArray &data) const { return byData_.value(data, -1); }
    int FindUidData(const QString &uid, const QByteArray &data) const
    {
        return byUidData_.value(std::make_pair(uid, data), -1);
    }
    void Add(int index, const QString &uid, const QByteArray &data)
    {
        if (!byData_.contains(data))
            byData_.insert(data, index);
        const auto key = std::make_pair(uid, data);
        if (!byUidData_.contains(key))
            byUidData_.insert(key, index);
    }
    void Clear()
    {
        byData_.clear();
        byUidData_.clear();
    }

private:
    QHash<QByteArray, int> byData_;
    QHash<std::pair<QString, QByteArray>, int> byUidData_;
};
