// The positions of one kind's tiles over a span of the row, in order: what
// the large sides count by where that kind is sparse (K::rareWindows). A
// list is kept from one side to the next, so that the sides that take the
// same span of a band read its words once.
//
// The includer defines `tile` and `outOfMemory()`, as patio.cpp does.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "row.hpp"
#include "sizes.hpp"

namespace {

// The tiles of the kind before offset i: X tiles, or the others.
[[gnu::always_inline]] inline std::uint64_t tilesBefore(const Row& row, bool ofX, std::uint64_t i) {
    const auto x = static_cast<std::uint64_t>(prefixAt(row, i).xCount);
    return ofX ? x : i - x;
}

// The tiles of one kind in [from, to), at[first] to at[end - 1]; `before`
// of them lie before `from`. A list always holds the same kind, which its
// caller gives. Its room, rareCapacity tiles, is mapped at its first use,
// for the rows whose count takes it; empty, it holds the kind's tiles
// before tile 0, none.
struct RareTiles {
    std::uint32_t* at = nullptr;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::uint64_t before = 0;
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};

// Where in the list the first tile at or after i stands, i within its span.
[[gnu::always_inline]] inline std::uint64_t indexAt(const RareTiles& list, std::uint64_t tilesBeforeI) {
    return list.first + (tilesBeforeI - list.before);
}

// Makes the list hold the tiles of the kind from `from` to `to` at least,
// and none before `from`, keeping what it holds of them; the caller has
// counted them within its room. A list that starts after `from`, or ends
// before it, starts again at `from`.
void coverTiles(const Row& row, RareTiles& list, bool ofX, std::uint64_t from, std::uint64_t to) {
    if (list.at == nullptr)
        list.at = static_cast<std::uint32_t*>(mapPages(nullptr, 0, rareCapacity * sizeof(std::uint32_t)));
    if (from < list.from || from > list.to) {
        list.from = list.to = from;
        list.before = tilesBefore(row, ofX, from);
        list.first = list.end = 0;
    } else {
        const std::uint64_t keep = indexAt(list, tilesBefore(row, ofX, from));
        list.before += keep - list.first;
        list.first = keep;
        list.from = from;
    }
    while (list.to < to) {
        const std::uint64_t w = list.to / 64;
        const std::uint64_t word = ofX ? row.words[w] : ~row.words[w];
        // The tiles from list.to to the word's end, or to `to`.
        const std::uint64_t stop = std::min(64 * w + 64, to);
        std::uint64_t bits = word >> (list.to % 64) << (list.to % 64);
        if (stop < 64 * w + 64) bits &= (std::uint64_t{1} << (stop % 64)) - 1;
        // The tiles kept are moved down where the room's end is reached:
        // they and the word's are among those counted.
        if (list.end + static_cast<std::uint64_t>(std::popcount(bits)) > rareCapacity) {
            std::copy(list.at + list.first, list.at + list.end, list.at);
            list.end -= list.first;
            list.first = 0;
        }
        for (; bits != 0; bits &= bits - 1)
            list.at[list.end++] =
                static_cast<std::uint32_t>(64 * w + static_cast<std::uint64_t>(std::countr_zero(bits)));
        list.to = stop;
    }
}

// Makes the list hold the tiles from `from` to `to` where its room holds
// them; false, with the list as it was, where it does not.
bool coverAll(const Row& row, RareTiles& list, bool ofX, std::uint64_t from, std::uint64_t to) {
    if (tilesBefore(row, ofX, to) - tilesBefore(row, ofX, from) > rareCapacity) return false;
    coverTiles(row, list, ofX, from, to);
    return true;
}

}  // namespace
