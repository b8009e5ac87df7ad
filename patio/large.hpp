// The large sides, from largestMediumSide + 1 up: each side's window
// moves over the row with its X count known exactly, by the cheapest way
// its distance to the targets allows, a band of offsets at a time.
//
// The includer defines `tile`, `innerSize` and `outerSize`, as patio.cpp
// does.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "kernels.hpp"
#include "rare.hpp"
#include "row.hpp"
#include "sizes.hpp"
#include "walk.hpp"

namespace {

// A distance beyond any count, for a direction with no target.
constexpr std::int64_t noLimit = std::int64_t{1} << 40;

// A jump expected to go at least this far is worth its two prefix counts;
// nearer, passing over whole blocks by their bounds is cheaper.
constexpr double jumpFrom = 65536;

// The count by the rarer tiles looks at the window's count again after
// each stretch, and leaves the side to the other ways where it has moved
// off the target, as they cost less where it keeps far: a first stretch
// about as long as a slide near a target goes on a row whose mix
// changes, and longer ones where it keeps near.
constexpr std::uint64_t leastRareStretch = 1 << 12;
constexpr std::uint64_t mostRareStretch = 1 << 20;

// Whether a window that the count by the rarer tiles starts from, at a
// share of one in `rareShare` (K::rareShare), and the stretch's tiles
// entering it, hold fewer of the rarer kind than the other target,
// (s - 2)², for every large side: only the nearer target can match then.
// The least large side has the fewest to spare.
constexpr std::int64_t leastLargeSide = largestMediumSide + 1;
constexpr bool onlyNearerMatches(std::int64_t rareShare) {
    return leastLargeSide * leastLargeSide / rareShare + static_cast<std::int64_t>(mostRareStretch) / rareShare <
           innerSize(leastLargeSide);
}

// The block bounds are about three blocks of the rarer kind wide: with the
// nearer target closer than that, a block scan would stop at every block.
constexpr double boundWidth = 3 * tilesPerBlock;

// The share of the way to where the rarer kind could close the distance
// that a jump goes. It starts at 3/4, grows a little with every jump that
// holds, and falls back to 3/4 at the first that fails. Where the row keeps
// one mix, as a random row does, a jump then goes nearly all the way; where
// the mix changes, as in rows of blocks or runs, it stays short enough to
// hold.
constexpr double firstJumpShare = 0.75;
constexpr double mostJumpShare = 0.95;
constexpr double jumpShareStep = 0.002;

// One side's scan over its offsets. A window of `area` tiles at offset i
// holds xEnd - xStart X tiles, the prefix counts at i + area and at i; as
// inner + outer = area, matching the X count against one size matches the
// other count against the other size.
struct SideScan {
    SideSizes sizes{};
    std::uint64_t last = 0;  // the last offset
    std::uint64_t i = 0;
    // X counts, at most n, below 2^31; narrow as inner and outer are.
    std::int32_t xStart = 0;
    std::int32_t xEnd = 0;
    std::int64_t count = 0;
    // Narrow too: these only choose between ways of going on, each exact.
    float jumpScale = 0;   // jumpDistance per tile of the rarer kind
    float boundScale = 0;  // boundDistance per tile of the rarer kind
    // Narrow, so that the scan keeps its size: no share needs more digits.
    float jumpShare = firstJumpShare;
    // The level-0 walk node from which the walk is tried again; the one
    // before it was in reach.
    std::uint32_t walkNode = 0;
};

SideScan startSide(const Row& row, std::int64_t n, std::int64_t side) {
    SideScan scan;
    scan.sizes = sizesOf(side);
    scan.last = static_cast<std::uint64_t>(n) - scan.sizes.area;
    scan.xEnd = prefixAt(row, scan.sizes.area).xCount;
    scan.jumpScale = static_cast<float>(jumpFrom / (firstJumpShare * static_cast<double>(scan.sizes.area)));
    scan.boundScale = static_cast<float>(boundWidth / static_cast<double>(scan.sizes.area));
    return scan;
}

bool finished(const SideScan& scan) { return scan.i > scan.last; }

// The window's tiles of the rarer kind, one more so that it is never 0.
double rarerPlusOne(const SideScan& scan) {
    const std::int64_t x = scan.xEnd - scan.xStart;
    return static_cast<double>(std::min(x, static_cast<std::int64_t>(scan.sizes.area) - x) + 1);
}

// The distance from the nearer target from which a jump pays: where a
// jump of the first share reaches jumpFrom offsets. It is at least 1.
std::int64_t jumpDistance(const SideScan& scan) {
    return static_cast<std::int64_t>(rarerPlusOne(scan) * double{scan.jumpScale}) + 1;
}

// The distance from the nearer target from which the block bounds likely
// leave it out of reach.
std::int64_t boundDistance(const SideScan& scan) {
    return static_cast<std::int64_t>(rarerPlusOne(scan) * double{scan.boundScale}) + 8;
}

// How far the window's X count is from the targets: `up` to the nearer one
// above, `down` to the nearer one below (noLimit where there is none), and
// `nearest`, 0 on a target.
struct Distances {
    std::int64_t up;
    std::int64_t down;
    std::int64_t nearest;
};

Distances distances(const SideScan& scan) {
    const std::int64_t x = scan.xEnd - scan.xStart;
    const std::int64_t lo = std::min(scan.sizes.inner, scan.sizes.outer);
    const std::int64_t hi = std::max(scan.sizes.inner, scan.sizes.outer);
    const std::int64_t up = x < lo ? lo - x : x < hi ? hi - x : noLimit;
    const std::int64_t down = x > hi ? x - hi : x > lo ? x - lo : noLimit;
    return Distances{up, down, x == lo || x == hi ? 0 : std::min(up, down)};
}

// Where a jump of `span` offsets from offset i, on a word, lands: a shorter
// jump is checked the same way, so it lands on the last block edge within
// the span, where the prefix count is a sample, and every scan then stays
// on words, so that the tiles leaving a window are whole words. The span
// is about jumpFrom or more, so the edge is past i; a word at least is
// taken all the same. A span to the last offset or past it lands there.
constexpr std::uint64_t jumpLanding(std::uint64_t i, std::uint64_t span, std::uint64_t last) {
    if (span >= last - i) return last;
    return std::min(std::max((i + span) / tilesPerBlock * tilesPerBlock, i + 64), last);
}

// Jumps past offsets that cannot match, when the nearer target is at least
// `from` away; false when it is nearer, or when the one guess fails, which
// leaves the side to the block bounds.
//
// Moving k offsets on, the X count rises by the X tiles that entered minus
// those that left, so by at most the X tiles entering and at most the other
// tiles leaving; it falls by at most the X tiles leaving and the other tiles
// entering. Both counts grow with k, so when after k offsets one of each
// pair is still short of the distance to the target in its direction, no
// offset up to k can match. The k tried is the scan's jump share of the way
// to where the rarer kind, arriving at the window's own rate, could close
// the distance.
[[gnu::always_inline]] inline bool jumpSide(const Row& row, SideScan& scan, const Distances& to, std::int64_t from) {
    if (to.nearest < from) return false;
    // In doubles, which divide in a fraction of the time of 64-bit integers.
    const auto span = static_cast<std::uint64_t>(double{scan.jumpShare} * static_cast<double>(to.nearest) *
                                                 static_cast<double>(scan.sizes.area) / rarerPlusOne(scan));
    const std::uint64_t landing = jumpLanding(scan.i, span, scan.last);
    const std::uint64_t k = landing - scan.i;
    const std::int64_t xs = landing % tilesPerBlock == 0 ? std::int64_t{row.xBefore[landing / tilesPerBlock]}
                                                         : std::int64_t{prefixAt(row, landing).xCount};
    const std::int64_t xe = prefixAt(row, scan.i + scan.sizes.area + k).xCount;
    const auto steps = static_cast<std::int64_t>(k);
    const std::int64_t xEntered = xe - scan.xEnd;
    const std::int64_t xLeft = xs - scan.xStart;
    const std::int64_t couldRise = std::min(xEntered, steps - xLeft);
    const std::int64_t couldFall = std::min(xLeft, steps - xEntered);
    if (couldRise >= to.up || couldFall >= to.down) {
        scan.jumpShare = firstJumpShare;
        return false;
    }
    scan.jumpShare = static_cast<float>(std::min(mostJumpShare, double{scan.jumpShare} + jumpShareStep));
    // Offsets i .. i + k cannot match; i + k is the next to look at, or past the last.
    scan.i += scan.i + k == scan.last ? k + 1 : k;
    scan.xStart = static_cast<std::int32_t>(xs);
    scan.xEnd = static_cast<std::int32_t>(xe);
    // The next jump is likely as long: fetch where it would land, so that it does not
    // wait on memory.
    prefetchPrefix(row, scan.i + k);
    prefetchPrefix(row, scan.i + scan.sizes.area + k);
    return true;
}

// Passes over the offsets whose windows the walk leaves out: from the
// scan's offset, node by node, up a level wherever a node of the one above
// begins and down one wherever a node is in reach, to the first level-0
// node in reach. False when that is the scan's own.
bool walkSide(const Row& row, const Walk& walk, SideScan& scan) {
    const unsigned levels = walk.levels;
    unsigned level = 0;
    std::uint64_t at = scan.i;
    for (;;) {
        const unsigned shift = walkShift + walkFanShift * level;
        const std::uint64_t end = std::min(((at >> shift) + 1) << shift, scan.last + 1);
        if (walkLeavesOut(walk, scan.sizes, level, at, end)) {
            at = end;
            if (at > scan.last) break;
            while (level + 1 < levels && at % (std::uint64_t{1} << (walkShift + walkFanShift * (level + 1))) == 0)
                ++level;
        } else if (level == 0) {
            break;
        } else {
            --level;
        }
    }
    scan.walkNode = static_cast<std::uint32_t>((at >> walkShift) + 1);
    if (at == scan.i) return false;
    scan.i = at;
    if (finished(scan)) return true;
    // Nodes begin on blocks, where the prefix count is a sample.
    scan.xStart = static_cast<std::int32_t>(row.xBefore[at / tilesPerBlock]);
    scan.xEnd = prefixAt(row, at + scan.sizes.area).xCount;
    return true;
}

// Steps the window 64 offsets at a time, counting the matches, for as long
// as the nearer target stays within `slideWithin`, the distance from which
// the block bounds or a jump pay, and the offsets before `stop`, or over
// the shorter last chunk; the first chunk is always stepped. Every scan
// moves by whole words, so the tiles leaving are whole words, and those
// entering are streamed from the words at one fixed shift; a and b, the
// distances from the window's X count to the targets, move with the count.
template <KernelSet K>
[[gnu::always_inline]] inline void
slideSide(const Row& row, SideScan& scan, std::int64_t slideWithin, std::uint64_t stop) {
    const std::uint64_t remaining = scan.last - scan.i + 1;
    std::int64_t a = scan.sizes.inner - (scan.xEnd - scan.xStart);
    std::int64_t b = scan.sizes.outer - (scan.xEnd - scan.xStart);
    if (remaining < 64) {
        const std::uint64_t keep = (std::uint64_t{1} << remaining) - 1;
        const std::uint64_t entering = bitsFrom(row, scan.i + scan.sizes.area) & keep;
        const std::uint64_t leaving = bitsFrom(row, scan.i) & keep;
        scan.count += std::max<std::int64_t>(matchesAlong<K>(entering, leaving, static_cast<std::int64_t>(remaining), a,
                                                             b, std::popcount(entering), std::popcount(leaving)),
                                             0);
        scan.i += remaining;
        return;
    }
    const std::uint64_t chunks = std::min(remaining, std::max<std::uint64_t>(stop - scan.i, 64)) / 64;
    const Slide slid = K::slide(row.words + (scan.i + scan.sizes.area) / 64, (scan.i + scan.sizes.area) % 64,
                                row.words + scan.i / 64, chunks, a, b, slideWithin);
    scan.count += slid.found;
    scan.xStart = static_cast<std::int32_t>(scan.xStart + slid.xLeft);
    scan.xEnd = static_cast<std::int32_t>(scan.xEnd + slid.xEntered);
    scan.i += 64 * slid.chunks;
}

// The first block from `from` on, and before `to`, with a target in reach,
// or `to`, as the reach kernel finds it, but passing over the groups whose
// bounds leave out both targets: blocks up to the next group's edge, then
// groups, then the blocks of the first group in reach, and so on.
template <KernelSet K>
[[gnu::always_inline]] inline std::uint64_t
firstBlockByGroups(const Bounds& blocks, const Bounds& groups, std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t b = from;;) {
        const std::uint64_t edge = std::min((b / blocksPerGroup + 1) * blocksPerGroup, to);
        const std::uint64_t found = K::firstInReach(blocks, b, edge);
        if (found < edge || edge == to) return found;
        const std::uint64_t group =
            K::firstInReach(groups, edge / blocksPerGroup, (to + blocksPerGroup - 1) / blocksPerGroup);
        b = std::min(group * blocksPerGroup, to);
        if (b == to) return to;
    }
}

// Passes over the blocks before `stop` in which no target is in reach, to
// the start of the first that has one, where the counts are taken anew;
// false when there is none before `stop`, and the scan is at `stop`.
template <KernelSet K>
[[gnu::always_inline]] inline bool skipBlocks(const Row& row, SideScan& scan, std::uint64_t stop) {
    const Bounds blocks = boundsOver(row.xBefore, tilesPerBlock, scan.sizes);
    const Bounds groups = boundsOver(row.xBeforeGroup, tilesPerBlock * blocksPerGroup, scan.sizes);
    const std::uint64_t from = scan.i / tilesPerBlock;
    const std::uint64_t to = std::min(scan.last / tilesPerBlock + 1, stop / tilesPerBlock);
    const std::uint64_t found = firstBlockByGroups<K>(blocks, groups, from, to);
    if (found > from) {
        scan.i = std::min(found * tilesPerBlock, scan.last + 1);
        if (finished(scan)) return false;
        scan.xStart = prefixAt(row, scan.i).xCount;
        scan.xEnd = prefixAt(row, scan.i + scan.sizes.area).xCount;
    }
    return found < to;
}

// The tiles of each kind where the large sides' windows start, and where
// they end, [1] for X, kept from one side to the next: the sides near one
// target have offsets and areas close to each other.
struct RareLists {
    std::array<RareTiles, 2> starts;
    std::array<RareTiles, 2> ends;
};

// Counts the side's windows from its offset on by the positions of the
// rarer kind's tiles where they start and where they end, as long as that
// kind is sparse in the window and over both stretches, and the count
// keeps near a target: a stretch at a time, the first leastRareStretch
// long and each one after twice the last, up to mostRareStretch, to the
// band's end. With every window's count of that kind below the other
// target, only the nearer can match: t = 4s - 4 tiles of the rarer kind,
// for either. The lists hold the band's tiles from its start, which every
// side of it shares; where their room does not, the side slides. False,
// and nothing done, where the first stretch is not sparse or does not fit
// the lists' room.
template <KernelSet K>
[[gnu::always_inline]] inline bool
countByRareTiles(const Row& row, SideScan& scan, std::uint64_t bandEnd, RareLists& lists) {
    constexpr std::int64_t rareShare = K::rareShare;
    static_assert(onlyNearerMatches(rareShare));
    const bool ofX = 2 * std::int64_t{scan.xEnd - scan.xStart} <= static_cast<std::int64_t>(scan.sizes.area);
    RareTiles& starts = lists.starts[ofX ? 1 : 0];
    RareTiles& ends = lists.ends[ofX ? 1 : 0];
    const std::uint64_t end = std::min(bandEnd, scan.last + 1);
    const std::uint64_t bandStart = bandEnd - bandSize;
    bool counted = false;
    for (std::uint64_t length = leastRareStretch; scan.i < end; length = std::min(2 * length, mostRareStretch)) {
        const std::int64_t x = scan.xEnd - scan.xStart;
        const std::int64_t rare = ofX ? x : static_cast<std::int64_t>(scan.sizes.area) - x;
        if (rare * rareShare > static_cast<std::int64_t>(scan.sizes.area)) break;
        // On a word, as every step ends.
        const std::uint64_t to = std::min(end, scan.i + length);
        const std::uint64_t before = tilesBefore(row, ofX, scan.i);
        const std::uint64_t inStarts = tilesBefore(row, ofX, to) - before;
        const std::uint64_t inEnds =
            tilesBefore(row, ofX, to - 1 + scan.sizes.area) - tilesBefore(row, ofX, scan.i + scan.sizes.area);
        if (std::max(inStarts, inEnds) * static_cast<std::uint64_t>(rareShare) > to - scan.i) break;
        // The ends to the next stretch's first, or the row's end.
        if (!coverAll(row, starts, ofX, bandStart, to) ||
            !coverAll(row, ends, ofX, bandStart + scan.sizes.area,
                      std::min(to + scan.sizes.area, scan.last + scan.sizes.area)))
            break;
        const std::uint64_t first = indexAt(starts, before);
        scan.count += static_cast<std::int64_t>(K::rareWindows(RareStretch{
            .starts = starts.at + first,
            .startCount = inStarts,
            .ends = ends.at + ends.first,
            .endCount = static_cast<std::int64_t>(ends.end - ends.first),
            .endShift = static_cast<std::int64_t>(before + static_cast<std::uint64_t>(scan.sizes.outer) - ends.before),
            .from = scan.i,
            .stop = to,
            .area = scan.sizes.area}));
        counted = true;
        scan.i = to;
        if (finished(scan)) break;
        scan.xStart = prefixAt(row, scan.i).xCount;
        scan.xEnd = prefixAt(row, scan.i + scan.sizes.area).xCount;
        if (distances(scan).nearest >= boundDistance(scan)) break;
    }
    return counted;
}

// Passes over the blocks out of reach before `bandEnd`, and then slides
// over the first block in reach to its end. Bands end on block edges, so
// the block found ends within the band.
template <KernelSet K>
[[gnu::always_inline]] inline void passBlocks(const Row& row, SideScan& scan, std::uint64_t bandEnd) {
    if (skipBlocks<K>(row, scan, bandEnd))
        slideSide<K>(row, scan, noLimit, (scan.i / tilesPerBlock + 1) * tilesPerBlock);
}

// One step of a side's scan, by the cheapest way its distance to the
// targets allows: far, a jump; farther than the block bounds' width, past
// the blocks out of reach and then over the first in reach; nearer, 64
// offsets at a time.
template <KernelSet K>
[[gnu::always_inline]] inline void
stepSide(const Row& row, const Walk& walk, SideScan& scan, std::uint64_t bandEnd, RareLists& lists) {
    const Distances to = distances(scan);
    const std::int64_t jumpAt = jumpDistance(scan);
    if (to.nearest >= jumpAt && (scan.i >> walkShift) >= scan.walkNode && walkSide(row, walk, scan)) return;
    if (jumpSide(row, scan, to, jumpAt)) return;
    const std::int64_t boundAt = boundDistance(scan);
    if (to.nearest < boundAt) {
        // The count by the rarer tiles is a call of its own: asked only
        // where that kind is sparse in the window.
        if (rarerPlusOne(scan) * K::rareShare <= static_cast<double>(scan.sizes.area) &&
            K::countByRare(row, scan, bandEnd, lists))
            return;
        return slideSide<K>(row, scan, boundAt, bandEnd);
    }
    passBlocks<K>(row, scan, bandEnd);
}

// The large sides' scans, one a side from largestMediumSide + 1 up; only a
// row of more than 65025 tiles has one. They are mapped, as nothing else
// in the program allocates.
struct LargeSides {
    SideScan* scans = nullptr;
    SideScan* end = nullptr;
};

LargeSides startLargeSides(const Row& row, std::int64_t n) {
    std::int64_t lastSide = leastLargeSide - 1;
    while ((lastSide + 1) * (lastSide + 1) <= n) ++lastSide;
    const auto sides = static_cast<std::size_t>(lastSide - leastLargeSide + 1);
    LargeSides large;
    if (sides == 0) return large;
    large.scans = static_cast<SideScan*>(mapBytes(nullptr, 0, sides * sizeof(SideScan)));
    large.end = large.scans + sides;
    for (std::int64_t side = leastLargeSide; side <= lastSide; ++side)
        new (large.scans + (side - leastLargeSide)) SideScan(startSide(row, n, side));
    return large;
}

// The offsets are scanned a band at a time, every side through the band
// before the next. A side's jumps land a few lines apart, and the sides
// with short jumps have areas close to each other, so within a band their
// prefix counts come from the cache, not from memory. A side that has
// finished leaves the list with its count.
template <KernelSet K>
[[gnu::always_inline]] inline std::int64_t countLargeSides(const Row& row, const Walk& walk, LargeSides large) {
    std::int64_t count = 0;
    RareLists lists;
    for (std::uint64_t bandEnd = bandSize; large.end != large.scans; bandEnd += bandSize) {
        for (SideScan* scan = large.scans; scan != large.end; ++scan) {
            while (!finished(*scan) && scan->i < bandEnd) stepSide<K>(row, walk, *scan, bandEnd, lists);
        }
        large.end = std::remove_if(large.scans, large.end, [&count](const SideScan& scan) {
            if (finished(scan)) count += scan.count;
            return finished(scan);
        });
    }
    return count;
}

}  // namespace
