// The units of patio's count, and every table's length and over-read.
//
//   tile    one byte of the row; "X" is one kind, every other byte the other
//   word    64 tiles, one std::uint64_t of the row's bits: tile k is bit
//           k % 64 of word k / 64, set for "X"
//   chunk   64 bytes of input, which a classify kernel turns into one word
//   block   512 tiles, 8 words, one cache line of bits; the row samples the
//           X count before every block
//   group   16 blocks; the row samples the X count before every group too
//   node    a node of the walk: 2^16 tiles at level 0, 8 times as many at
//           each level above
//   piece   131072 offsets, the unit of the small and medium sides: its
//           byte table and word counts stay in the second-level cache
//   band    2^24 offsets, the unit of the large sides: every side goes
//           through a band before the next, so that their prefix counts
//           come from the cache
//
// The includer defines `innerSize` and `outerSize`, as patio.cpp does.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "../common/process.hpp"

namespace {

// n is a signed 32-bit count, so every X count, offset sum and sample fits
// in 32 bits unsigned, and every product of two of them in 64.
constexpr std::int64_t maxN = 2147483647;

constexpr std::uint64_t tilesPerBlock = 512;
constexpr std::uint64_t wordsPerBlock = tilesPerBlock / 64;
constexpr std::uint64_t blocksPerGroup = 16;
constexpr std::uint64_t groupWords = blocksPerGroup * wordsPerBlock;

// The walk's nodes: 2^16 tiles at level 0 and 2^3 times as many a level
// up. With a node's length L at most 2^28, C(j) below 2^31 and j below
// 2^32 (the samples reach a little past n), L·C(j), D·j and each term of
// a walk's bound are below 2^60, and the sums of a few stay within 64
// bits; a row of 2^31 tiles then has 8 nodes at the top.
constexpr unsigned walkShift = 16;
constexpr unsigned walkFanShift = 3;
constexpr unsigned mostWalkLevels = 5;
static_assert(walkShift + walkFanShift * (mostWalkLevels - 1) <= 28);

// The three ways of counting a side, by its size: up to largestSmallSide
// a window holds fewer than 256 tiles, so a byte table modulo 256 gives its
// count; up to largestMediumSide word bounds hold a window's count within
// fewer than 256 values, so the same table gives it where they reach a
// target; past that a side's window moves over the row.
constexpr std::int64_t largestSmallSide = 15;
constexpr std::int64_t largestMediumSide = 255;

// The smallest side: a square of side 3 is the first with an interior.
constexpr std::int64_t smallestSide = 3;

// A side's sizes: the tiles of its windows, and its two targets, the cells
// inside its ring and in the ring. A side is below 46341, as n is below
// 2^31, so each target fits 32 bits; narrow, as every large side's scan
// holds them.
struct SideSizes {
    std::uint64_t area;
    std::int32_t inner;
    std::int32_t outer;
};

constexpr SideSizes sizesOf(std::int64_t side) {
    return SideSizes{.area = static_cast<std::uint64_t>(side * side),
                     .inner = static_cast<std::int32_t>(innerSize(side)),
                     .outer = static_cast<std::int32_t>(outerSize(side))};
}

// The smallest side has the most offsets, the largest medium side the
// longest windows that a piece's tables reach.
constexpr std::uint64_t smallestArea = sizesOf(smallestSide).area;
constexpr std::uint64_t largestMediumArea = sizesOf(largestMediumSide).area;

constexpr std::size_t pieceSize = 131072;
constexpr std::size_t pieceWords = pieceSize / 64;
// Pieces start on groups, so a group's blocks are its own, and on level-0
// nodes, so a piece's first nodes are whole.
static_assert(pieceSize % (64 * groupWords) == 0);
static_assert(pieceSize % (std::uint64_t{1} << walkShift) == 0);

constexpr std::uint64_t bandSize = std::uint64_t{1} << 24;

// Each of the large sides' four lists of tiles of one kind (rare.hpp)
// holds up to one for 512 tiles of a band, 128 KiB, a sixteenth of the
// band's bits; its pages are touched only as it fills.
constexpr std::uint64_t rareCapacity = bandSize / 512;
// Bands end on block edges, so a block scan ends within its band.
static_assert(bandSize % tilesPerBlock == 0);

// ---- over-reads --------------------------------------------------------------

// The block scans read the samples 16 at a time, up to 15 past the last.
constexpr std::size_t samplePad = 16;

// A bound of the windows from block (or word) b reads the samples up to
// two past the one its windows' ends start in, S[b + q + 2] (see Bounds).
constexpr std::size_t boundReach = 2;

// The blocks that `tiles` tiles fill, the last one partly.
constexpr std::size_t blocksOver(std::size_t tiles) { return (tiles + tilesPerBlock - 1) / tilesPerBlock; }

// Past a piece's last offset the byte table reaches the largest medium
// area and one more word of offsets; the word counts reach as far, and
// what a block bound reads past the last word it looks at: the two
// samples after a block's and its 15 neighbours in one compare, at most
// two blocks of words.
constexpr std::size_t piecePad = (largestMediumArea + 64 + 63) / 64 * 64;
constexpr std::size_t wordPad = piecePad / 64 + boundReach + 2 * wordsPerBlock;

// The word counts of a short row's last piece run this many words past
// its last tile, as far as the bounds over them read.
constexpr std::size_t xBeforeWordPastRow = 40;

// The row holds zero words this far past n: prefix counts are asked for up
// to n, which reads the block that holds n and the sample after it; a
// window of 64 bits read from n needs one word past that; the tables of a
// piece read up to piecePad tiles and one word past n, within a level-0
// walk node and two words.
constexpr std::size_t tablePad = (std::size_t{1} << walkShift) + std::size_t{2} * 64;
static_assert(piecePad + 64 <= tablePad);
static_assert(xBeforeWordPastRow * 64 <= tablePad);

// The blocks of a row of n tiles: up to the one that holds n, whose sample
// after it a prefix count at n reads, and the next, which a window of 64
// bits read from n reaches; then the zero words of tablePad.
constexpr std::size_t blocksFor(std::int64_t n) {
    constexpr std::size_t throughNext = 2;
    return static_cast<std::size_t>(n) / tilesPerBlock + throughNext + blocksOver(tablePad);
}

// A scan of groups reads as far past the last one as a scan of blocks, and
// a group more.
constexpr std::size_t groupSampleCount(std::size_t blocks) {
    return blocks / blocksPerGroup + boundReach + 2 * samplePad;
}

// The samples of blocks and then of groups, in one mapping.
constexpr std::size_t sampleBytes(std::size_t blocks) {
    return (blocks + 1 + samplePad + groupSampleCount(blocks)) * sizeof(std::uint32_t);
}

// A row of up to this many tiles has static room for its bits and samples.
constexpr std::int64_t shortRowTiles = std::int64_t{1} << 16;

// No mapping below a large page can hold one.
constexpr std::size_t largePage = std::size_t{1} << 21;

// ---- a piece's tables ----------------------------------------------------------

// The block samples of a piece modulo 2^16, from its first block: a scan
// reads up to 15 blocks past the piece's last one and the side's windows'
// ends, and the bound's two more, as a scan of the row's samples does.
constexpr std::size_t blocks16Capacity =
    pieceSize / tilesPerBlock + largestMediumArea / tilesPerBlock + boundReach + samplePad;

// The piece's own walk is taken for the medium sides up to largestPieceWalkSide,
// as far as their windows reach: runs of up to 31 blocks of 8 word samples.
constexpr std::int64_t largestPieceWalkSide = 40;
constexpr unsigned pieceWalkLevels = 5;
constexpr std::size_t largestPieceWalkArea = sizesOf(largestPieceWalkSide).area;
constexpr std::size_t pieceWalkWords =
    (pieceWords + largestPieceWalkArea / 64 + boundReach + 2 * wordsPerBlock - 1) / wordsPerBlock * wordsPerBlock;
constexpr std::size_t pieceWalkBlocks = pieceWalkWords / wordsPerBlock;
static_assert(pieceWalkWords <= pieceWords + wordPad);
// A kernel that takes the walk a block at a time reads, for a piece's last
// block, the runs of two blocks from the block its windows' first ends lie
// in, area / 512 blocks past it, and from the block after that.
constexpr std::size_t walkRunBlocks = 2;
static_assert(pieceWords / wordsPerBlock - 1 + largestPieceWalkArea / tilesPerBlock + 1 + walkRunBlocks <=
              pieceWalkBlocks);

// The largest tables of a piece for a row of `tiles`, each a whole number
// of cache lines: the byte table, and the word counts, whole and modulo
// 2^16. A short row needs them only a little past its end, where every
// read of them stops.
constexpr std::uint64_t tableBytes(std::uint64_t tiles) {
    return std::min<std::uint64_t>(pieceSize + piecePad, (tiles + 63) / 64 * 64 + 64);
}
constexpr std::uint64_t xBeforeWordFor(std::uint64_t tiles) {
    return std::min<std::uint64_t>(pieceWords + wordPad, tiles / 64 + xBeforeWordPastRow);
}
constexpr std::uint64_t blocks16For(std::uint64_t tiles) {
    return std::min<std::uint64_t>(blocks16Capacity, blocksFor(static_cast<std::int64_t>(tiles)) + samplePad + 1);
}
constexpr std::uint64_t lineBytes(std::uint64_t bytes) { return (bytes + 63) / 64 * 64; }

// Where a piece's tables lie in the room they share (`scratch`, in
// pieces.hpp), in bytes from its start: the byte table first, then the
// word counts whole and modulo 2^16, then the block samples modulo 2^16,
// each at whole cache lines, as they hold no bytes.
struct PieceLayout {
    std::uint64_t xBeforeWord;
    std::uint64_t xBeforeWord16;
    std::uint64_t blocks16;
    std::uint64_t end;
};

constexpr PieceLayout pieceLayout(std::uint64_t tiles) {
    const std::uint64_t xBeforeWord = tableBytes(tiles);
    const std::uint64_t xBeforeWord16 = xBeforeWord + lineBytes(xBeforeWordFor(tiles) * sizeof(std::uint32_t));
    const std::uint64_t blocks16 = xBeforeWord16 + lineBytes(xBeforeWordFor(tiles) * sizeof(std::uint16_t));
    return PieceLayout{.xBeforeWord = xBeforeWord,
                       .xBeforeWord16 = xBeforeWord16,
                       .blocks16 = blocks16,
                       .end = blocks16 + lineBytes(blocks16For(tiles) * sizeof(std::uint16_t))};
}
constexpr std::uint64_t pieceTablesBytes(std::uint64_t tiles) { return pieceLayout(tiles).end; }
// The largest tables fit in the read buffer, so that a long row keeps
// fewer of its pages than the buffer holds.
static_assert(pieceTablesBytes(maxN) <= readSize);

}  // namespace
