#pragma once
#include <Qt>

// Settings shared by the value-entry controls.

// Horizontal placement of the text in a box.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Typing mode: always insert, Insert key toggles, always overwrite.
enum TOverWrite { owInsert, owToggle, owOverWrite };

// Case conversion of typed letters.
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

inline Qt::Alignment QtAlignment(TAlignment a)
{
    switch (a) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case taLeftJustify:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}
