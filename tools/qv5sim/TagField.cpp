/*
 * Keeps the simulated tags as uniquely owned Tag objects in placement order and passes reader
 * traffic to them: transact and transactTagIt hand one request to each tag in that order through
 * collect and return the replies of those that answer. add refuses a duplicate UID, while put
 * removes any match first, so the new tag moves to the end.
 */
#include "TagField.h"

namespace qv5sim {

bool TagField::add(const TagConfig &config)
{
    if (find(config.uid))
        return false;
    m_tags.push_back(std::make_unique<Tag>(config));
    return true;
}

void TagField::put(const TagConfig &config)
{
    remove(config.uid);
    m_tags.push_back(std::make_unique<Tag>(config));
}

bool TagField::remove(quint64 uid)
{
    return std::erase_if(m_tags, [uid](const auto &t) { return t->uid() == uid; }) > 0;
}

QList<quint64> TagField::uids() const
{
    QList<quint64> out;
    for (const auto &t : m_tags)
        out.append(t->uid());
    return out;
}

Tag *TagField::find(quint64 uid) const
{
    for (const auto &t : m_tags) {
        if (t->uid() == uid)
            return t.get();
    }
    return nullptr;
}

void TagField::powerUp()
{
    for (const auto &t : m_tags)
        t->powerUp();
}

QList<TagReply> TagField::transact(QByteArrayView frame)
{
    return collect([frame](Tag &t) { return t.handle(frame); });
}

QList<TagReply> TagField::transactTagIt(quint8 op, QByteArrayView params, std::optional<quint32> id)
{
    return collect([=](Tag &t) { return t.handleTagIt(op, params, id); });
}

} // namespace qv5sim
