#pragma once
#include "Tag.h"

#include <QList>
#include <memory>
#include <vector>

namespace qv5sim {

// The tags in the reader's antenna field, in the order they were placed.
class TagField {
public:
    // False (and nothing added) when a tag with that UID is already there.
    bool add(const TagConfig &config);
    // Places the tag; one already there with that UID gives way to it.
    void put(const TagConfig &config);
    bool remove(quint64 uid);
    void clear() { m_tags.clear(); }

    int size() const { return int(m_tags.size()); }
    bool isEmpty() const { return m_tags.empty(); }
    QList<quint64> uids() const;
    Tag *find(quint64 uid) const;

    // The field came on: every tag goes to the ready state.
    void powerUp();

    // One request on the air; the answers of all tags that answer.
    QList<TagReply> transact(QByteArrayView frame);
    // One Tag-it request on the air (only Tag-it tags hear it).
    QList<TagReply> transactTagIt(quint8 op, QByteArrayView params, std::optional<quint32> id);

private:
    template <typename Ask>
    QList<TagReply> collect(Ask ask) const
    {
        QList<TagReply> replies;
        for (const auto &t : m_tags) {
            if (auto reply = ask(*t))
                replies.append(*reply);
        }
        return replies;
    }

    std::vector<std::unique_ptr<Tag>> m_tags;
};

} // namespace qv5sim
