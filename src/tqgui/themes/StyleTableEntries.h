#pragma once

// How the theme builders write an entry: first the whole record, then the table's fields. Writing
// the whole record first means an entry holds exactly its table afterwards, whatever a widget's
// find-or-insert or an earlier builder left in it; assigning in place keeps the map node, and with
// it every pointer that widgets hold to the entry.

#include <functional>

namespace tq
{
// The entry reset to its record's defaults, for the table's changes.
template <typename Style>
Style& freshEntry (Style& entry)
{
    entry = Style {};
    return entry;
}

// The entry made a copy of a finished entry of the same table, for the changes that follow.
template <typename Style>
Style& copiedEntry (Style& entry, const Style& source)
{
    entry = source;
    return entry;
}

// What a theme gives each entry of a table whose geometry it shares with the default table: its own
// colours (and any flag it changes), after the shared table has built the entry whole.
template <typename Style>
using StyleFinish = std::function<void (int variant, int state, Style&)>;
} // namespace tq
