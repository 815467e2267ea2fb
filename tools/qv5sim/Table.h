#pragma once
#include <QtGlobal>

namespace qv5sim {

// The entry of a handler table whose code matches, or null.
template <typename Entry, std::size_t N>
const Entry *findEntry(const Entry (&table)[N], quint8 code)
{
    for (const Entry &e : table) {
        if (e.code == code)
            return &e;
    }
    return nullptr;
}

} // namespace qv5sim
