// The kernel contracts: what each kind of kernel computes and what it may
// rely on, the concept that a kernel set satisfies, and the kernels that a
// set may take by default.
//
// A kernel set is a struct of static functions, one a kind, each a fixed
// name (K::classify, K::match, ...). The count is written once over it
// (`template <KernelSet K>`); each set's header states its target once, in
// a region around its kernels, and ends in its struct.
//
// The includer defines `tile`, `innerSize` and `outerSize`, as patio.cpp
// does.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../common/bytes.hpp"
#include "../common/cpu.hpp"
#include "row.hpp"
#include "sizes.hpp"
#include "walk.hpp"

namespace {

// ---- the vocabulary ------------------------------------------------------------

// Byte k of bytePrefixes[b] is the number of bits of b below bit k.
constexpr std::array<std::uint64_t, 256> bytePrefixes = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned k = 0; k < 8; ++k)
            table[b] |= static_cast<std::uint64_t>(std::popcount(b & ((1U << k) - 1))) << (8 * k);
    return table;
}();

// The byte table 16 offsets at a time, for the sets with 16-byte vectors:
// put(at, low, high, before) stores at `at` the 8 bytes of `low` and then
// the 8 of `high`, each plus `before`. No byte passes 15, so the 64-bit sum
// carries nothing between bytes. The words' bytes are read in memory
// order, the tiles' order on a little-endian machine, which both such sets
// are.
template <class Put>
[[gnu::always_inline]] inline void
tableBy16(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start, Put put) {
    const auto* bits = reinterpret_cast<const unsigned char*>(row.words) + from / 8;
    unsigned char before = start;
    for (std::size_t t = 0; t < size; t += 16, bits += 2) {
        const auto low = static_cast<std::uint64_t>(std::popcount(bits[0]));
        put(counts + t, bytePrefixes[bits[0]], bytePrefixes[bits[1]] + low * eachByte, before);
        before = static_cast<unsigned char>(before + low + static_cast<unsigned>(std::popcount(bits[1])));
    }
}

// A target no sum of 64 steps reaches: the match kernels' sums lie in -63
// .. 63, so every lane fits in a signed byte.
constexpr std::int64_t noTarget = 127;

// What a slide did: the chunks it passed over, the X tiles that entered
// and left over them, and the matches among them.
struct Slide {
    std::uint64_t chunks;
    std::int64_t xEntered;
    std::int64_t xLeft;
    std::int64_t found;
};

// A large side's windows over a stretch of its offsets, by the positions
// of one kind's tiles (`starts`, `ends`: runs of the same ascending
// positions): the offsets i from `from` to `stop` - 1 whose window of
// `area` tiles holds exactly t of them, t being given by where the runs
// stand. starts holds those from `from` to `stop` - 1, `startCount` of
// them; ends[k + endShift] is the one t places after
// starts[k] (so ends[endShift - 1] the one t places after the last before
// `from`), and ends holds every one from `from` + area on that is before
// `stop` - 1 + area. The windows whose first tile of the kind is starts[k]
// start after starts[k - 1] and at or before starts[k], and hold exactly t
// of them where they start after ends[k + endShift - 1] - area and at or
// before ends[k + endShift] - area. Positions are below 2^31.
struct RareStretch {
    const std::uint32_t* starts;
    std::uint64_t startCount;
    const std::uint32_t* ends;
    std::int64_t endCount;
    std::int64_t endShift;
    std::uint64_t from;
    std::uint64_t stop;
    std::uint64_t area;
};

// The windows of the stretch whose first tile of the kind is starts[k]
// (past the last, none before `stop`). Past either end of `starts` and
// `ends` stand tiles too far to bound a window of the stretch.
[[gnu::always_inline]] inline std::uint64_t rareWindowsAt(const RareStretch& r, std::uint64_t k) {
    constexpr std::int64_t far = std::int64_t{1} << 40;
    const auto end = [&r](std::int64_t e) { return e < 0 ? -far : e >= r.endCount ? far : std::int64_t{r.ends[e]}; };
    const auto area = static_cast<std::int64_t>(r.area);
    const std::int64_t before = k == 0 ? static_cast<std::int64_t>(r.from) - 1 : std::int64_t{r.starts[k - 1]};
    const std::int64_t at = k < r.startCount ? std::int64_t{r.starts[k]} : far;
    const auto e = static_cast<std::int64_t>(k) + r.endShift;
    const std::int64_t after = std::max(before, end(e - 1) - area);
    const std::int64_t upTo = std::min({at, end(e) - area, static_cast<std::int64_t>(r.stop) - 1});
    return upTo > after ? static_cast<std::uint64_t>(upTo - after) : 0;
}

// The bounds of the windows of one side over blocks of some grain: for the
// offsets of block b, from grain·b on, and windows of area = grain·q + r,
// the X count before an offset lies between S[b] and S[b + 1], and the one
// before its window's end between S[b + q] and S[b + q + 2]. So a window
// holds from L = S[b + q] - S[b + 1] to U = S[b + q + 2] - S[b] X tiles,
// and, the other kind bounded the same way, from U - (2·grain - r) to L +
// grain + r. A target t is in reach of the block only when L <= t <= U, U -
// t <= 2·grain - r and t - L <= grain + r: two unsigned compares of
// differences. Samples are below 2^31, so every difference fits in 32 bits.
// That is the range from max(U - (2·grain - r), L) to min(U, L + grain +
// r): inReach tests one target by the two compares, and a vector kernel
// may take the range once and test both targets against it (AVX2's
// eightBeyond).
struct Bounds {
    const std::uint32_t* starts;  // S[b] at b
    const std::uint32_t* ends;    // S[b + q] at b
    std::uint32_t upSlack;        // 2·grain - r
    std::uint32_t downSlack;      // grain + r
    std::uint32_t inner;
    std::uint32_t outer;
};

// Whether the bounds of block b leave `target` in reach.
[[gnu::always_inline]] inline bool inReach(const Bounds& r, std::uint64_t b, std::uint32_t target) {
    const std::uint32_t upper = r.ends[b + 2] - r.starts[b];
    const std::uint32_t lower = r.ends[b] - r.starts[b + 1];
    // Both compares, without a branch between them.
    return static_cast<bool>(static_cast<unsigned>(upper - target <= r.upSlack) &
                             static_cast<unsigned>(target - lower <= r.downSlack));
}

// The bounds of a side's windows over blocks of `grain` tiles, whose X
// counts before them are `samples`.
Bounds boundsOver(const std::uint32_t* samples, std::uint64_t grain, SideSizes sizes) {
    const std::uint64_t r = sizes.area % grain;
    return Bounds{.starts = samples,
                  .ends = samples + sizes.area / grain,
                  .upSlack = static_cast<std::uint32_t>(2 * grain - r),
                  .downSlack = static_cast<std::uint32_t>(grain + r),
                  .inner = static_cast<std::uint32_t>(sizes.inner),
                  .outer = static_cast<std::uint32_t>(sizes.outer)};
}

// The same bounds from block `by` on.
[[gnu::always_inline]] inline Bounds shiftedBy(Bounds r, std::uint64_t by) {
    r.starts += by;
    r.ends += by;
    return r;
}

// Which blocks of a group are in reach of each target, bit j for block j.
struct BlocksInReach {
    std::uint32_t inner = 0;
    std::uint32_t outer = 0;
};

constexpr std::uint32_t everyBlock = 0xFFFF;

// One medium side's sizes, and where its offsets in one piece end.
struct SideInPiece {
    SideSizes sizes;
    std::uint64_t offsets;    // in the piece, 1 to pieceSize
    std::uint64_t wordCount;  // the words that hold them
    std::uint64_t endBlock;   // one past the block of the last of them
    Bounds blocks;            // the block bounds, over the whole row
};

// The block samples of a piece modulo 2^16, from its block `first` on.
struct Blocks16 {
    const std::uint16_t* counts;
    std::uint64_t first;
};

// One medium side over the words of a group: the table, the word bounds
// (bounds over the word counts, of 64-tile grain), and how many words have
// offsets of the side, the last of them lastLength, 1 to 64.
struct SideInGroup {
    const unsigned char* counts;
    Bounds bounds;
    // The word counts of bounds.starts modulo 2^16; no word bound wraps
    // (see wordPrefixCounts).
    const std::uint16_t* starts16;
    std::size_t area;
    std::uint64_t wordCount;
    std::uint64_t lastLength;
    // The group's blocks that the piece's walk leaves in reach; a kernel
    // may leave the others out, or take every block.
    std::uint32_t walkBlocks;
    // The group's blocks in reach, where the block scan of the kernel's own
    // set leaves them; the default scan leaves none, and the kernels that
    // pair with it ignore them.
    BlocksInReach scanBlocks;
};

// The words of a group in reach of each target, bit k % 64 of [k / 64]
// for word k: a group has 128 words, in two halves of 64. The AVX2 medium
// kernels gather them before they compare any.
struct WordsInReach {
    std::array<std::uint64_t, 2> inner{};
    std::array<std::uint64_t, 2> outer{};
};

constexpr std::size_t halfGroupWords = groupWords / 2;
// The byte table's bytes of half a group: a byte an offset, 64 a word.
constexpr std::size_t halfGroupBytes = 64 * halfGroupWords;

// The words of a group in reach of each target, and whether its last word
// is counted apart: in a side's last group of the row, the last word may
// have fewer offsets, and the words past it are none of the side's. Every
// other group is whole, and all its words are in `before`.
struct WordsAndLast {
    WordsInReach before;
    bool innerLast;
    bool outerLast;
};

// The words below bit `count` of `words`, all of them from 64 on.
[[gnu::always_inline]] inline std::uint64_t wordsBelow(std::uint64_t words, std::uint64_t count) {
    return count >= 64 ? words : words & ((std::uint64_t{1} << count) - 1);
}

// Taken word by word in both cases, not as a copy of the whole where the
// group is whole: the kernels gather the words a block at a time, 8 bytes
// a store, and a copy of 16 bytes at once waits until those stores are
// done.
[[gnu::always_inline]] inline WordsAndLast
splitLast(const WordsInReach& in, std::uint64_t wordCount, std::uint64_t lastLength) {
    const bool whole = wordCount == groupWords && lastLength == 64;
    const std::uint64_t last = wordCount - 1;
    // The words below `end` are in `before`: in a whole group, all of them.
    const std::uint64_t end = whole ? groupWords : last;
    const std::uint64_t secondHalf = end > halfGroupWords ? end - halfGroupWords : 0;
    return WordsAndLast{.before =
                            WordsInReach{.inner = {wordsBelow(in.inner[0], end), wordsBelow(in.inner[1], secondHalf)},
                                         .outer = {wordsBelow(in.outer[0], end), wordsBelow(in.outer[1], secondHalf)}},
                        .innerLast = !whole && (in.inner[last / 64] >> last % 64 & 1) != 0,
                        .outerLast = !whole && (in.outer[last / 64] >> last % 64 & 1) != 0};
}

// ---- the contracts -------------------------------------------------------------

// A kernel set K has:
//
// - K::name, the set's name for --version.
// - K::classify(bytes): which of 64 bytes are "X" and which whitespace.
// - K::match(entering, leaving, a, b): the 64 tiles entering a window
//   (from its end on) and the 64 leaving it (from its start on), and two
//   targets relative to the window's X count, each -64 .. 64 or noTarget.
//   Bit k is set when the X count after k steps, the sum of entering minus
//   leaving over the first k, equals a target.
// - K::slide(enteringWords, shift, leavingWords, chunks, a, b, within):
//   passes over whole chunks of 64 offsets, from the first up to `chunks`
//   of them, counting their matches: the chunks entering are 64 bits of
//   enteringWords from bit `shift` on, those leaving leavingWords, and a
//   and b the distances from the window's X count to the targets. It
//   stops before the first chunk after the first where the nearer target
//   is `within` or more away.
// - K::rareWindows(stretch): how many offsets of the stretch have a
//   window that holds exactly t of its kind's tiles (RareStretch).
// - K::rareShare: a large side near a target is counted by K::rareWindows
//   where its window, and the tiles its windows start and end on, hold at
//   most one of the rarer kind in this many; elsewhere it slides.
// - K::firstInReach(bounds, from, to): the first block from `from` on, and
//   before `to`, with a target in reach, or `to`. It may read the samples
//   up to 15 blocks past `to`.
// - K::small(counts, offsets, area, inner, outer): how many of the offsets
//   t < offsets have counts[t + area] - counts[t] equal to inner or outer
//   modulo 256.
// - K::smallSides(counts, offsets, dense): how many of the offsets t <
//   offsets, a multiple of 64, match for any side from 3 to `dense`, one of
//   K::denseLimits that holds a side.
// - K::table(row, from, size, counts, start): counts[t], for t < size, a
//   multiple of 64, is the X count before tile from + t modulo 256, from
//   tile `from`, a multiple of 64, on; `start` is the one before `from`.
// - K::blockScan(p, blocks16, b, scanned): the first block of a medium side
//   from block b on, which starts a group, whose bounds reach a target, or
//   p.endBlock. It may leave in `scanned` the blocks of the group it stops
//   in that reach each target, for its set's medium kernel.
// - K::medium(side): how many offsets of the side's words match.
// - K::walkReach(walk, p, g, inGroup): the blocks of the group of inGroup
//   words from word g of a side that the piece's walk leaves in reach, bit
//   j for block j; 0 where it leaves out the whole group.
// - K::scansBlocks16: whether K::blockScan reads the piece's block samples
//   modulo 2^16; they are taken only where it does.
// - K::walksPieces: whether the count asks the piece's walk, by
//   K::walkReach, of the medium sides up to largestPieceWalkSide; a set
//   whose visits cost less than the walk's questions asks none.
// - K::leastMedium: the least small side that may be counted as a medium
//   one, where a piece's words keep it far from its targets.
template <class K>
concept KernelSet = requires(const unsigned char* bytes, const std::uint64_t* words, const Row& row, unsigned char* out,
                             const Bounds& bounds, const SideInPiece& piece, const Blocks16& blocks16,
                             BlocksInReach& scanned, const SideInGroup& side, const PieceWalk& walk) {
    { K::name } -> std::convertible_to<std::string_view>;
    { K::classify(bytes) } -> std::same_as<ChunkMasks>;
    { K::match(std::uint64_t{}, std::uint64_t{}, std::int64_t{}, std::int64_t{}) } -> std::same_as<std::uint64_t>;
    {
        K::slide(words, std::uint64_t{}, words, std::uint64_t{}, std::int64_t{}, std::int64_t{}, std::int64_t{})
        } -> std::same_as<Slide>;
    { K::rareWindows(RareStretch{}) } -> std::same_as<std::uint64_t>;
    { K::firstInReach(bounds, std::uint64_t{}, std::uint64_t{}) } -> std::same_as<std::uint64_t>;
    { K::small(bytes, std::size_t{}, std::size_t{}, int{}, int{}) } -> std::same_as<std::uint64_t>;
    { K::smallSides(bytes, std::size_t{}, std::int64_t{}) } -> std::same_as<std::uint64_t>;
    { K::table(row, std::uint64_t{}, std::size_t{}, out, static_cast<unsigned char>(0)) } -> std::same_as<void>;
    { K::blockScan(piece, blocks16, std::uint64_t{}, scanned) } -> std::same_as<std::uint64_t>;
    { K::medium(side) } -> std::same_as<std::uint64_t>;
    { K::walkReach(walk, piece, std::uint64_t{}, std::uint64_t{}) } -> std::same_as<std::uint32_t>;
    { K::leastMedium } -> std::convertible_to<std::int64_t>;
    { K::scansBlocks16 } -> std::convertible_to<bool>;
    { K::walksPieces } -> std::convertible_to<bool>;
    { K::rareShare } -> std::convertible_to<std::int64_t>;
    { K::denseLimits.front() } -> std::convertible_to<std::int64_t>;
};

// ---- the kernels a set may take by default ----------------------------------------

// How many of `len` <= 64 offsets match, given the tiles entering and
// leaving over them, `in` and `out` of them X, and the distances a and b
// from the window's X count to the two targets. The count rises only as X
// tiles enter and other tiles leave, and falls the other way, so a target
// beyond that reach needs no kernel; -1 says so.
template <KernelSet K>
[[gnu::always_inline]] inline std::int64_t
matchesAlong(std::uint64_t entering, std::uint64_t leaving, std::int64_t len, std::int64_t a, std::int64_t b,
             std::int64_t in, std::int64_t out) {
    const std::int64_t rise = std::min(in, len - out);
    const std::int64_t fall = std::min(out, len - in);
    // -fall <= a <= rise, as one unsigned compare of a + fall.
    const bool reachA = static_cast<std::uint64_t>(a + fall) <= static_cast<std::uint64_t>(rise + fall);
    const bool reachB = static_cast<std::uint64_t>(b + fall) <= static_cast<std::uint64_t>(rise + fall);
    if (!reachA && !reachB) return -1;
    const std::uint64_t keep = ~std::uint64_t{0} >> (64 - len);  // len is 1 to 64
    const std::int64_t toA = noTarget + static_cast<std::int64_t>(reachA) * (a - noTarget);
    const std::int64_t toB = noTarget + static_cast<std::int64_t>(reachB) * (b - noTarget);
    return std::popcount(K::match(entering, leaving, toA, toB) & keep);
}

// The kernels built on a set's own: a set that derives from DefaultKernels
// of itself takes these where it has none of its own, and each calls the
// set's own kernels.
template <class K>
struct DefaultKernels {
    // A chunk a step, by the match kernel where a target is in reach.
    static Slide slide(const std::uint64_t* enteringWords, std::uint64_t enteringShift,
                       const std::uint64_t* leavingWords, std::uint64_t chunks, std::int64_t a, std::int64_t b,
                       std::int64_t within) {
        Slide done{.chunks = 0, .xEntered = 0, .xLeft = 0, .found = 0};
        do {
            const std::uint64_t entering = joinWords(enteringWords + done.chunks, enteringShift);
            const std::uint64_t leaving = leavingWords[done.chunks];
            const std::int64_t in = std::popcount(entering);
            const std::int64_t out = std::popcount(leaving);
            done.found += std::max<std::int64_t>(matchesAlong<K>(entering, leaving, 64, a, b, in, out), 0);
            done.xEntered += in;
            done.xLeft += out;
            a -= in - out;
            b -= in - out;
            ++done.chunks;
        } while (done.chunks < chunks && std::min(std::abs(a), std::abs(b)) < within);
        return done;
    }

    // A tile of the kind at a time.
    static std::uint64_t rareWindows(const RareStretch& r) {
        std::uint64_t found = 0;
        for (std::uint64_t k = 0; k <= r.startCount; ++k) found += rareWindowsAt(r, k);
        return found;
    }
    // A stretch then costs its tiles of that kind, at most one for four
    // chunks each way, where a slide steps through every chunk.
    static constexpr std::int64_t rareShare = 256;

    // The small sides one after another.
    static std::uint64_t smallSides(const unsigned char* counts, std::size_t offsets, std::int64_t dense) {
        std::uint64_t found = 0;
        for (std::int64_t side = smallestSide; side <= dense; ++side) {
            const SideSizes sizes = sizesOf(side);
            found += K::small(counts, offsets, sizes.area, sizes.inner, sizes.outer);
        }
        return found;
    }

    // The block scan over the row's samples: the piece's samples modulo
    // 2^16 are not taken, where a set's own scan would read them.
    static constexpr bool scansBlocks16 = false;
    static std::uint64_t
    blockScan(const SideInPiece& p, const Blocks16& /*blocks16*/, std::uint64_t b, BlocksInReach& /*scanned*/) {
        return K::firstInReach(p.blocks, b, p.endBlock);
    }

    // A medium side word by word, from the word bounds and the small kernel.
    // A target out of reach is given as the other one, whose matches are
    // those that count.
    static std::uint64_t medium(const SideInGroup& m) {
        std::uint64_t found = 0;
        for (std::uint64_t k = K::firstInReach(m.bounds, 0, m.wordCount); k < m.wordCount;
             k = K::firstInReach(m.bounds, k + 1, m.wordCount)) {
            const bool inner = inReach(m.bounds, k, m.bounds.inner);
            const bool outer = inReach(m.bounds, k, m.bounds.outer);
            const auto first = static_cast<int>((inner ? m.bounds.inner : m.bounds.outer) % 256);
            const auto second = static_cast<int>((outer ? m.bounds.outer : m.bounds.inner) % 256);
            found += K::small(m.counts + 64 * k, k + 1 == m.wordCount ? m.lastLength : 64, m.area, first, second);
        }
        return found;
    }

    // The piece's walk over the whole group at once.
    static constexpr bool walksPieces = true;
    static std::uint32_t
    walkReach(const PieceWalk& walk, const SideInPiece& p, std::uint64_t g, std::uint64_t inGroup) {
        return walkReaches(walk, p.sizes, g, g + inGroup) ? everyBlock : 0;
    }

    // Every small side may be counted as a medium one.
    static constexpr std::int64_t leastMedium = smallestSide;

    // The small sides that a piece counts at every offset run from 3 to
    // one of these, chosen for each piece; the side below the smallest is
    // none. A set that groups the sides in its small-sides kernel names its
    // groups' last sides.
    static constexpr std::array<std::int64_t, 14> denseLimits{
        smallestSide - 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
};

}  // namespace
