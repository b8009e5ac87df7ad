// The small and medium sides, a piece of 131072 offsets at a time: the
// byte table of the piece's X counts modulo 256, the sides up to a limit
// chosen for the piece counted from it at every offset, and the sides past
// it where word bounds reach a target.
//
// The includer defines `tile`, `innerSize` and `outerSize`, as patio.cpp
// does.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels.hpp"
#include "row.hpp"
#include "sizes.hpp"
#include "walk.hpp"

namespace {

// The X counts before the words of the piece from word `from` on, whole
// and modulo 2^16: count k is the count before word from + k. The row has
// words past its tiles, without X, further than these reach (see
// xBeforeWordFor), so past the tiles the total repeats. A medium side's
// window holds at most 255^2 = 65025 tiles, so a word bound, the X count
// of at most 65025 + 128 tiles, is the difference of two of the counts
// modulo 2^16. Inlined into each set's count, so that it takes that set's
// popcount.
[[gnu::always_inline]] inline void wordPrefixCounts(const Row& row, std::uint64_t from, std::uint64_t size,
                                                    std::uint32_t* counts, std::uint16_t* counts16) {
    auto x = static_cast<std::uint32_t>(prefixAt(row, from * 64).xCount);
    for (std::uint64_t k = 0; k < size; ++k) {
        counts[k] = x;
        counts16[k] = static_cast<std::uint16_t>(x);
        x += static_cast<std::uint32_t>(std::popcount(row.words[from + k]));
    }
}

// The block samples of a piece modulo 2^16, from its block `first` on, for
// the block scans that take them 16 bits a lane (see bounds16Exact): none
// where the set's scan reads none (`scans`, its scansBlocks16).
template <bool scans>
Blocks16 sampleBlocks16(const Row& row, std::uint64_t first, std::uint16_t* counts16) {
    const std::uint64_t size =
        scans ? std::min<std::uint64_t>(blocks16Capacity, row.blocks + samplePad + 1 - first) : 0;
    for (std::uint64_t k = 0; k < size; ++k) counts16[k] = static_cast<std::uint16_t>(row.xBefore[first + k]);
    return Blocks16{counts16, first};
}

// Moves to the start of `table` what the last piece's table holds of this
// piece's, which starts at `from`: its entries from `by` on, up to
// `lastEnd`, where the last one ended, and at most the `size` this one
// needs, all in the table's units. Returns how many, 0 where it holds none.
template <class T>
std::uint64_t carryOver(T* table, std::uint64_t by, std::uint64_t lastEnd, std::uint64_t from, std::uint64_t size) {
    const std::uint64_t kept = lastEnd > from ? std::min(size, lastEnd - from) : 0;
    std::memcpy(table, table + by, kept * sizeof *table);
    return kept;
}

// A piece's byte table, built only where a count needs it: where small
// sides are counted at every offset, or a medium side is due at a group.
// A row whose counts keep far from every target, as all-x, builds none. A
// table reaches piecePad tiles into the next piece, whose table then
// starts with those bytes where this one was built: they are moved, not
// counted again, as the counts are the row's own. Every piece but the last
// has a table longer than its offsets, so the one after it starts within
// it. `end` is the row's offset where the last table built ends.
struct PieceTable {
    unsigned char* counts;
    std::uint64_t from = 0;
    bool built = false;
    std::uint64_t end = 0;
};

template <KernelSet K>
[[gnu::always_inline]] inline void buildTable(const Row& row, PieceTable& table, std::uint64_t tiles) {
    if (table.built) return;
    const std::uint64_t size = tableBytes(tiles - table.from);
    const std::uint64_t moved = carryOver(table.counts, pieceSize, table.end, table.from, size);
    K::table(row, table.from + moved, size - moved, table.counts + moved,
             static_cast<unsigned char>(prefixAt(row, table.from + moved).xCount));
    table.end = table.from + size;
    table.built = true;
}

// The small sides from 3 to `dense` of one piece, from `from` to `end`.
template <KernelSet K>
[[gnu::always_inline]] inline std::uint64_t
countSmallSides(const unsigned char* counts, std::uint64_t from, std::uint64_t end, std::uint64_t tiles,
                std::int64_t dense) {
    if (dense < smallestSide) return 0;
    if (end == from + pieceSize && end + sizesOf(dense).area <= tiles + 1)
        return K::smallSides(counts, pieceSize, dense);
    std::uint64_t count = 0;
    for (std::int64_t side = smallestSide; side <= dense && sizesOf(side).area <= tiles; ++side) {
        const SideSizes sizes = sizesOf(side);
        const std::uint64_t stop = std::min(end, tiles - sizes.area + 1);
        if (stop <= from) break;
        count += K::small(counts, stop - from, sizes.area, sizes.inner, sizes.outer);
    }
    return count;
}

constexpr std::uint64_t noGroup = ~std::uint64_t{0};

// The offsets of a side of `area` in the piece from `from`, 1 to
// pieceSize, for a side with an offset there.
constexpr std::uint64_t pieceOffsets(std::uint64_t area, std::uint64_t from, std::uint64_t tiles) {
    return std::min(tiles - area + 1 - from, std::uint64_t{pieceSize});
}

SideInPiece mediumPiece(const Row& row, std::int64_t side, std::uint64_t from, std::uint64_t tiles) {
    const SideSizes sizes = sizesOf(side);
    const std::uint64_t offsets = pieceOffsets(sizes.area, from, tiles);
    const std::uint64_t wordCount = (offsets + 63) / 64;
    return SideInPiece{.sizes = sizes,
                       .offsets = offsets,
                       .wordCount = wordCount,
                       .endBlock = (from / 64 + wordCount - 1) / wordsPerBlock + 1,
                       .blocks = boundsOver(row.xBefore, tilesPerBlock, sizes)};
}

// Whether the test of `inReach` gives the same for a side when its
// differences are taken modulo 2^16, from samples modulo 2^16: a
// difference then wraps to one at most its slack only if it is one, as
// long as it stays above the slack less 2^16 and below 2^16. An upper
// bound counts the X tiles of area - r + 1024 tiles, with r = area mod
// 512, and a lower bound those of area - r - 512 tiles, or minus those of
// a block when the area is below one. Only the targets' distance from the
// ends of that range then matters, not the area itself: every medium side
// passes, side 255 too, whose upper bounds reach 66048.
constexpr bool bounds16Exact(std::int64_t side) {
    constexpr std::int64_t wrap = 65536;
    constexpr auto block = static_cast<std::int64_t>(tilesPerBlock);
    const SideSizes sizes = sizesOf(side);
    const auto area = static_cast<std::int64_t>(sizes.area);
    const std::int64_t r = area % block;
    const std::int64_t upperMost = area - r + 2 * block;
    const std::int64_t lowerLeast = area < block ? -block : 0;
    const std::int64_t lowerMost = std::max<std::int64_t>(0, area - r - block);
    const auto exact = [&](std::int64_t target) {
        return -target > 2 * block - r - wrap && upperMost - target < wrap && target - lowerMost > block + r - wrap &&
               target - lowerLeast < wrap;
    };
    return exact(sizes.inner) && exact(sizes.outer);
}
static_assert([] {
    for (std::int64_t side = smallestSide; side <= largestMediumSide; ++side)
        if (!bounds16Exact(side)) return false;
    return true;
}());

// The first group from word g on with a block whose bounds reach a
// target, or noGroup.
template <KernelSet K>
[[gnu::always_inline]] inline std::uint64_t
nextGroup(const SideInPiece& p, const Blocks16& blocks16, std::uint64_t from, std::uint64_t g, BlocksInReach& scanned) {
    if (g >= p.wordCount) return noGroup;
    const std::uint64_t found = K::blockScan(p, blocks16, (from / 64 + g) / wordsPerBlock, scanned);
    if (found == p.endBlock) return noGroup;
    return (found * wordsPerBlock - from / 64) / groupWords * groupWords;
}

// The first group of a piece in reach, after the level-0 walk nodes that
// leave out the piece's offsets in them: on a random row, every one for
// the sides whose block bounds leave out every block, so that these need
// no block scan.
template <KernelSet K>
[[gnu::always_inline]] inline std::uint64_t firstGroup(const Walk& walk, const SideInPiece& p, const Blocks16& blocks16,
                                                       std::uint64_t from, BlocksInReach& scanned) {
    constexpr std::uint64_t nodeWords = (std::uint64_t{1} << walkShift) / 64;
    std::uint64_t g = 0;
    while (g < p.wordCount &&
           walkLeavesOut(walk, p.sizes, 0, from + 64 * g, std::min(from + 64 * (g + nodeWords), from + p.offsets)))
        g += nodeWords;
    return nextGroup<K>(p, blocks16, from, g, scanned);
}

// The blocks of a side's group of `inGroup` words from word g that the
// piece's walk leaves in reach, for the sides up to largestPieceWalkSide
// where the set asks it and the piece has one; every block for the others.
template <KernelSet K>
[[gnu::always_inline]] inline std::uint32_t
walkBlocksOf(const PieceWalk* walk, const SideInPiece& p, std::uint64_t g, std::uint64_t inGroup) {
    if (!K::walksPieces || walk == nullptr || p.sizes.area > largestPieceWalkArea) return everyBlock;
    return K::walkReach(*walk, p, g, inGroup);
}

// The words of a side's group from word g: 128, or fewer in its last.
constexpr std::uint64_t wordsInGroup(const SideInPiece& p, std::uint64_t g) {
    return std::min(groupWords, p.wordCount - g);
}

// A side's visit to its group from word g of the piece, whose byte table
// is `counts` and whose X counts before its words are `xBeforeWord`, whole
// and modulo 2^16.
[[gnu::always_inline]] inline SideInGroup
sideInGroup(const unsigned char* counts, const std::uint32_t* xBeforeWord, const std::uint16_t* xBeforeWord16,
            const SideInPiece& p, std::uint64_t g, std::uint32_t walkBlocks, const BlocksInReach& scanBlocks) {
    const std::uint64_t inGroup = wordsInGroup(p, g);
    return SideInGroup{.counts = counts + 64 * g,
                       .bounds = shiftedBy(boundsOver(xBeforeWord, 64, p.sizes), g),
                       .starts16 = xBeforeWord16 + g,
                       .area = p.sizes.area,
                       .wordCount = inGroup,
                       .lastLength = g + inGroup == p.wordCount ? (p.offsets - 1) % 64 + 1 : 64,
                       .walkBlocks = walkBlocks,
                       .scanBlocks = scanBlocks};
}

// What the counts of one piece share: the row and its walk, the piece's
// byte table, the X counts before its words (`filled` of them, whole and
// modulo 2^16) and its block samples modulo 2^16, where it starts, the
// row's length, and the last small side counted at every offset.
struct PieceContext {
    const Row& row;
    const Walk& walk;
    PieceTable& table;
    const std::uint32_t* xBeforeWord;
    const std::uint16_t* xBeforeWord16;
    std::uint64_t filled;
    Blocks16 blocks16;
    std::uint64_t from;
    std::uint64_t tiles;
    std::int64_t dense;
};

// The medium sides of the piece, and the small ones past `dense`, a group
// of 16 blocks at a time, every side in reach through the group before
// the next: the table of a group and of the windows of the smaller sides
// stays in the first-level cache. Each side's block bounds are scanned
// over the whole piece to its next group in reach: for the larger of
// these sides they leave out every block of a random row, and the word
// bounds are then not needed.
template <KernelSet K>
[[gnu::always_inline]] inline std::uint64_t countMediumSides(const PieceContext& piece) {
    const Row& row = piece.row;
    const Walk& walk = piece.walk;
    const std::uint64_t from = piece.from;
    const std::uint64_t tiles = piece.tiles;
    const std::int64_t dense = piece.dense;
    const Blocks16& blocks16 = piece.blocks16;
    const unsigned char* const counts = piece.table.counts;
    const std::uint32_t* const xBeforeWord = piece.xBeforeWord;
    const std::uint16_t* const xBeforeWord16 = piece.xBeforeWord16;
    // The sides past `dense` with an offset in the piece; from is below tiles.
    std::int64_t lastSide = dense;
    while (lastSide < largestMediumSide && sizesOf(lastSide + 1).area <= tiles - from) ++lastSide;
    std::array<SideInPiece, largestMediumSide + 1> sides;
    // Each side's blocks in reach in the group it is due at.
    std::array<BlocksInReach, largestMediumSide + 1> scanned;
    // The sides due at each group, as lists threaded through `after`, each
    // ended by 0, which is no side. A side is always due at a later group
    // than the one that sends it on, so no list grows while it is walked;
    // every group then takes only its own sides.
    constexpr std::size_t groupsPerPiece = pieceWords / groupWords;
    std::array<std::uint8_t, groupsPerPiece> due{};
    std::array<std::uint8_t, largestMediumSide + 1> after{};
    const auto schedule = [&due, &after](std::int64_t side, std::uint64_t g) {
        if (g == noGroup) return;
        const auto at = static_cast<std::size_t>(side);
        after[at] = due[g / groupWords];
        due[g / groupWords] = static_cast<std::uint8_t>(side);
    };
    // Where the row's walk leaves a side out over the whole piece, as it
    // leaves out most sides on a row far from every target, one test does.
    const WalkRange across =
        rowWalkAcross(walk, from, std::min<std::uint64_t>(from + pieceSize, tiles), from + sizesOf(dense + 1).area,
                      std::min(from + pieceSize - 1 + sizesOf(lastSide).area, tiles));
    std::int64_t leastDue = largestMediumSide + 1;
    for (std::int64_t side = lastSide; side > dense; --side) {
        const auto at = static_cast<std::size_t>(side);
        if (acrossLeavesOut(walk, across, sizesOf(side))) continue;
        sides[at] = mediumPiece(row, side, from, tiles);
        const std::uint64_t first = firstGroup<K>(walk, sides[at], blocks16, from, scanned[at]);
        if (first != noGroup) leastDue = side;
        schedule(side, first);
    }
    // The table and the piece's walk only where a side is due at a group:
    // on a row far from every target, none is.
    if (leastDue <= lastSide) buildTable<K>(row, piece.table, tiles);
    static PieceWalk room;
    const PieceWalk* pieceWalk =
        K::walksPieces && leastDue <= largestPieceWalkSide ? walkOfPiece(xBeforeWord, piece.filled, room) : nullptr;
    std::uint64_t count = 0;
    for (std::size_t k = 0; k < groupsPerPiece; ++k) {
        const std::uint64_t g = groupWords * k;
        // Each side's link is read before schedule sends it on.
        for (std::size_t at = due[k], following = 0; at != 0; at = following) {
            following = after[at];
            const SideInPiece& p = sides[at];
            // Taken before the scan to the next group leaves that one's.
            const BlocksInReach scanBlocks = scanned[at];
            schedule(static_cast<std::int64_t>(at), nextGroup<K>(p, blocks16, from, g + groupWords, scanned[at]));
            const std::uint32_t walkBlocks = walkBlocksOf<K>(pieceWalk, p, g, wordsInGroup(p, g));
            if (walkBlocks == 0) continue;
            count += K::medium(sideInGroup(counts, xBeforeWord, xBeforeWord16, p, g, walkBlocks, scanBlocks));
        }
    }
    return count;
}

// The sides to count at every offset of the piece from `from`, by its word
// counts: up to the first of the set's denseLimits that holds every small
// side, from leastMedium up, whose word bounds reach a target at a quarter
// or more of the piece's words, every 64th taken. Where the bounds reach
// few words, the medium count costs a side little more than their tests;
// at every offset it costs the same on any row. Every choice counts
// exactly, so the samples need only guess well. A side with no offset in
// the piece needs neither count.
constexpr std::uint64_t denseStride = 64;

template <KernelSet K>
std::int64_t denseSides(const std::uint32_t* xBeforeWord, std::uint64_t from, std::uint64_t tiles) {
    for (std::int64_t side = largestSmallSide; side >= K::leastMedium; --side) {
        const SideSizes sizes = sizesOf(side);
        if (sizes.area > tiles - from) continue;
        const std::uint64_t sideWords = (pieceOffsets(sizes.area, from, tiles) + 63) / 64;
        const Bounds bounds = boundsOver(xBeforeWord, 64, sizes);
        const std::uint64_t samples = (sideWords + denseStride - 1) / denseStride;
        // Only as long as the quarter may still be reached.
        std::uint64_t near = 0;
        for (std::uint64_t j = 0; 4 * (near + samples - j) >= samples; ++j) {
            const std::uint64_t k = denseStride * j;
            near += static_cast<std::uint64_t>(inReach(bounds, k, bounds.inner) || inReach(bounds, k, bounds.outer));
            if (4 * near >= samples)
                return *std::find_if(K::denseLimits.begin(), K::denseLimits.end(),
                                     [side](std::int64_t l) { return l >= side; });
        }
    }
    return K::leastMedium - 1;
}

// Whether the row's walk leaves out every side from 3 to
// largestMediumSide over the piece from `from`, as over a stretch of one
// kind: such a piece needs no word counts, no table and no count.
inline bool walkLeavesOutPiece(const Walk& walk, std::uint64_t from, std::uint64_t tiles) {
    const WalkRange across =
        rowWalkAcross(walk, from, std::min<std::uint64_t>(from + pieceSize, tiles), from + smallestArea,
                      std::min(from + pieceSize - 1 + largestMediumArea, tiles));
    for (std::int64_t side = smallestSide; side <= largestMediumSide && sizesOf(side).area <= tiles - from; ++side)
        if (!acrossLeavesOut(walk, across, sizesOf(side))) return false;
    return true;
}

// One static area serves the read and then the count: it is the input's
// buffer until the row is read, and then holds the tables of a piece. A
// short row's tables lie in the pages that its input filled, and a long
// row's in those that its reads did, the rest given back. Kept out of the
// stack, whose limit may be small. It starts a page, so that a short
// input fills as few as it can.
alignas(4096) std::array<unsigned char, readSize> scratch;

// Every window of the sides from 3 to largestMediumSide, a piece of the
// row at a time. The table of a piece is read up to piecePad tiles past
// its last offset, which stays within the words a row has past n.
// Sides from leastMedium up may be counted as medium ones.
template <KernelSet K>
[[gnu::always_inline]] inline std::int64_t countPieces(const Row& row, const Walk& walk, std::int64_t n) {
    const auto tiles = static_cast<std::uint64_t>(n);
    const PieceLayout layout = pieceLayout(tiles);
    PieceTable table{scratch.data()};
    auto* xBeforeWord = reinterpret_cast<std::uint32_t*>(scratch.data() + layout.xBeforeWord);
    auto* xBeforeWord16 = reinterpret_cast<std::uint16_t*>(scratch.data() + layout.xBeforeWord16);
    auto* blocks16 = reinterpret_cast<std::uint16_t*>(scratch.data() + layout.blocks16);
    std::uint64_t count = 0;
    // The word counts reach piecePad tiles into the next piece, as the
    // table does, whose counts then start with them where this piece took
    // them: they are moved, not counted again, as the counts are the row's
    // own. Every piece but the last has word counts longer than its
    // offsets, so the one after it starts within them.
    std::uint64_t wordsEnd = 0;
    for (std::uint64_t from = 0; from + smallestArea <= tiles; from += pieceSize) {
        if (walkLeavesOutPiece(walk, from, tiles)) continue;
        const std::uint64_t end = std::min<std::uint64_t>(from + pieceSize, tiles - smallestArea + 1);
        table.from = from;
        table.built = false;
        const std::uint64_t filled = xBeforeWordFor(tiles - from);
        const std::uint64_t kept = carryOver(xBeforeWord, pieceWords, wordsEnd, from / 64, filled);
        carryOver(xBeforeWord16, pieceWords, wordsEnd, from / 64, filled);
        wordPrefixCounts(row, from / 64 + kept, filled - kept, xBeforeWord + kept, xBeforeWord16 + kept);
        wordsEnd = from / 64 + filled;
        const std::int64_t dense = denseSides<K>(xBeforeWord, from, tiles);
        if (dense >= smallestSide) buildTable<K>(row, table, tiles);
        count += countSmallSides<K>(table.counts, from, end, tiles, dense);
        if (from + sizesOf(dense + 1).area > tiles) continue;
        count += countMediumSides<K>(
            PieceContext{.row = row,
                         .walk = walk,
                         .table = table,
                         .xBeforeWord = xBeforeWord,
                         .xBeforeWord16 = xBeforeWord16,
                         .filled = filled,
                         .blocks16 = sampleBlocks16<K::scansBlocks16>(row, from / tilesPerBlock, blocks16),
                         .from = from,
                         .tiles = tiles,
                         .dense = dense});
    }
    return static_cast<std::int64_t>(count);
}

}  // namespace
