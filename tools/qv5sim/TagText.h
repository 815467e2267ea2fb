#pragma once
#include "Tag.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv5sim {

// A tag written as text: comma-separated key=value pairs, for example
//   uid=E004010012345678,blocks=28,size=4,text=HELLO,locked=0-1+5
// index numbers tags without a UID so that each gets its own.
std::optional<TagConfig> parseTag(const QString &text, int index, QString *error);

// One tag description a line; blank lines and lines starting with '#' are skipped.
std::optional<QList<TagConfig>> readTagFile(const QString &path, int firstIndex, QString *error);

// The field the simulator starts with when no tags are given.
QList<TagConfig> defaultTags();

} // namespace qv5sim
