// The entry points that every kernel set's struct names: the read of a
// block of row bytes, the row's samples once it is read, the count, the
// length of the rest of a token, and the count by the rarer tiles.
//
// The includer defines `tile`, `innerSize` and `outerSize`, as patio.cpp
// does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "count.hpp"
#include "row.hpp"

// The entry points of kernel set `Set`, written inside its struct and so
// inside its target region: the read of a block of row bytes, the row's
// samples once it is read, the count, and the length of the rest of a
// token. Each is flatten, so that every call of the generic code is
// inlined into it and takes the set's instructions; a template defined
// outside the region would not. The count by the rarer tiles, which few
// rows take, is one of its own that the count calls, so that its code
// does not share the count's registers and lines.
#define KERNEL_SET_ENTRY_POINTS(Set)                                                                                   \
    [[gnu::flatten]] static std::size_t pack(RowBuilder& b, const unsigned char* bytes, std::size_t size) {            \
        return packTiles<Set>(b, bytes, size);                                                                         \
    }                                                                                                                  \
    [[gnu::flatten]] static Row finish(RowBuilder& b) { return finishRow(b); }                                         \
    [[gnu::flatten]] static std::int64_t count(const Row& row, std::int64_t n) { return countWindows<Set>(row, n); }   \
    [[gnu::flatten]] static std::size_t token(const unsigned char* bytes, std::size_t size) {                          \
        return tokenBytes<Set>(bytes, size);                                                                           \
    }                                                                                                                  \
    [[gnu::flatten, gnu::noinline]] static bool countByRare(const Row& row, SideScan& scan, std::uint64_t bandEnd,     \
                                                            RareLists& lists) {                                        \
        return countByRareTiles<Set>(row, scan, bandEnd, lists);                                                       \
    }
