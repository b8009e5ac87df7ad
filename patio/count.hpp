// The count over one kernel set, in its order: the walk of the row, the
// small and medium sides a piece at a time, then the large sides a band at
// a time.
//
// The includer defines `tile`, `innerSize` and `outerSize`, as patio.cpp
// does.
#pragma once

#include <cstdint>

#include "kernels.hpp"
#include "large.hpp"
#include "pieces.hpp"
#include "row.hpp"
#include "walk.hpp"

namespace {

// Every window of every side from 3 up, counted by (side, offset).
template <KernelSet K>
[[gnu::always_inline]] inline std::int64_t countWindows(const Row& row, std::int64_t n) {
    const LargeSides large = startLargeSides(row, n);
    const Walk walk = walkOf(row, n);
    const std::int64_t count = countPieces<K>(row, walk, n);
    return count + countLargeSides<K>(row, walk, large);
}

}  // namespace
