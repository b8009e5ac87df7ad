// The walks: the row's, node by node, which bounds the counts of a large
// side's windows over whole nodes, and a piece's, word by word, which
// bounds a medium side's windows over a group.
//
// The includer defines `tile`, as patio.cpp does.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "row.hpp"
#include "sizes.hpp"

namespace {

// ---- the row's walk ------------------------------------------------------------

// A node of L tiles has a slope D, the X tiles of its length, and over its
// offsets j the walk E(j) = L·C(j) - D·j of the prefix counts C: where the
// row keeps the node's mix, E stays near a line of slope 0, wandering about
// sqrt(L) tiles' worth from it on a random row. A window of `area` tiles at
// offset i, starting in node A and ending in node B, holds c X tiles with
//   L·c = E_B(i + area) - E_A(i) + D_B·area + (D_B - D_A)·i,
// so the least and the most of each node's walk, with the line in i, bound
// the count of every window of a span of starts in one node whose ends lie
// in one node. A large side's targets sit about half its area from a random
// row's counts, and a few nodes leave out the whole row, where jumps would
// take about n / area. As each node has a slope of its own, a row whose mix
// changes from node to node, as one that drifts, keeps narrow walks; only
// the change of the mix within a node widens them.
//
// Each node also has the walk against the row's mix, with X of the n
// tiles X: w(j) = n·C(j) - X·j, for which the bounds of a window are
// n·c = X·area + w(i + area) - w(i). Its test is cheaper, as the targets
// in its terms are the side's own, and on a row of one mix it leaves out
// as much; the node's own walk is tried where it fails.
//
// The nodes are of 2^16 tiles, 128 blocks, and at each level above of 8
// nodes of the one below. Between two samples s and s + 512, E steps by -D
// or by L - D a tile, so it stays within 512·min(D, L - D) of the lesser
// and the greater of E(s) and E(s + 512), and w the same way within
// 512·min(X, n - X); a node's walks are taken over its samples, the one
// after its last block included. A node above has E_P(j) = 8·E_K(j) +
// (8·D_K - D_P)·j over each of its nodes K, and the least and the most w
// of its nodes.
// The sizes are walkShift and walkFanShift (see sizes.hpp), which keep
// every term below 2^60. |w| <= n·min(X, n - X) <= 2^61, so differences of
// two fit.

struct WalkRange {
    std::int64_t least;
    std::int64_t most;
};

// The node's own walk; the row's walk is kept apart, so that its test,
// the one most nodes take, reads as few cache lines as it can.
struct WalkNode {
    WalkRange own;       // of E over the node's offsets
    std::int64_t slope;  // D, 0 to L
};

// Nodes at `level` for the offsets 0 to n: every window ends by n.
constexpr std::uint64_t walkNodes(std::int64_t n, unsigned level) {
    return (static_cast<std::uint64_t>(n) >> (walkShift + walkFanShift * level)) + 1;
}

// The levels of a row, up to its first of one node or the last allowed,
// and the nodes of the longest row. A row touches only the pages of its own.
constexpr unsigned walkLevelsFor(std::int64_t n) {
    unsigned levels = 1;
    while (levels < mostWalkLevels && walkNodes(n, levels - 1) > 1) ++levels;
    return levels;
}
constexpr unsigned maxWalkLevels = walkLevelsFor(maxN);
constexpr std::size_t maxWalkNodes = [] {
    std::size_t nodes = 0;
    for (unsigned level = 0; level < maxWalkLevels; ++level) nodes += walkNodes(maxN, level);
    return nodes;
}();

struct Walk {
    const WalkRange* rowWalks = nullptr;  // of w, level by level, level 0 first
    const WalkNode* nodes = nullptr;      // the same way
    std::array<std::size_t, maxWalkLevels> levelAt{};
    unsigned levels = 0;
    std::int64_t n = 0;
    std::int64_t x = 0;
};

// The slope of a node of `blocks` blocks from block `first`, whose samples
// reach block `last`: the last node of a row may have fewer, and its slope
// is scaled to the node's length. Any slope from 0 to L gives sound bounds;
// the node's own mix gives the narrowest. A node starts at an offset up to
// n, and the samples reach past n, so it has at least one block.
std::int64_t slopeOf(const Row& row, std::uint64_t first, std::uint64_t last, std::uint64_t blocks) {
    const std::uint64_t rise = row.xBefore[last] - row.xBefore[first];
    return static_cast<std::int64_t>(rise * blocks / (last - first));
}

Walk walkOf(const Row& row, std::int64_t n) {
    // A page's start, so that a short row touches one page of it.
    alignas(4096) static std::array<WalkRange, maxWalkNodes> rowWalks;
    alignas(4096) static std::array<WalkNode, maxWalkNodes> nodes;
    Walk walk;
    walk.rowWalks = rowWalks.data();
    walk.nodes = nodes.data();
    walk.levels = walkLevelsFor(n);
    walk.n = n;
    walk.x = prefixAt(row, static_cast<std::uint64_t>(n)).xCount;
    for (unsigned level = 1; level < walk.levels; ++level)
        walk.levelAt[level] = walk.levelAt[level - 1] + walkNodes(n, level - 1);
    const auto rowSlack = static_cast<std::int64_t>(tilesPerBlock) * std::min(walk.x, n - walk.x);
    constexpr std::uint64_t blocksPerNode = (std::uint64_t{1} << walkShift) / tilesPerBlock;
    constexpr std::int64_t length = std::int64_t{1} << walkShift;
    constexpr WalkRange none{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    for (std::uint64_t k = 0; k < walkNodes(n, 0); ++k) {
        const std::uint64_t first = k * blocksPerNode;
        const std::uint64_t last = std::min(first + blocksPerNode, row.blocks);
        const std::int64_t slope = slopeOf(row, first, last, blocksPerNode);
        WalkRange rowWalk = none;
        WalkRange own = none;
        for (std::uint64_t b = first; b <= last; ++b) {
            const auto j = static_cast<std::int64_t>(b * tilesPerBlock);
            const std::int64_t w = n * std::int64_t{row.xBefore[b]} - walk.x * j;
            const std::int64_t e = length * std::int64_t{row.xBefore[b]} - slope * j;
            rowWalk = WalkRange{std::min(rowWalk.least, w), std::max(rowWalk.most, w)};
            own = WalkRange{std::min(own.least, e), std::max(own.most, e)};
        }
        const std::int64_t slack = static_cast<std::int64_t>(tilesPerBlock) * std::min(slope, length - slope);
        rowWalks[k] = WalkRange{rowWalk.least - rowSlack, rowWalk.most + rowSlack};
        nodes[k] = WalkNode{{own.least - slack, own.most + slack}, slope};
    }
    for (unsigned level = 1; level < walk.levels; ++level) {
        const WalkRange* rowWalksBelow = rowWalks.data() + walk.levelAt[level - 1];
        const WalkNode* below = nodes.data() + walk.levelAt[level - 1];
        const std::uint64_t belowNodes = walkNodes(n, level - 1);
        const std::int64_t childLength = std::int64_t{1} << (walkShift + walkFanShift * (level - 1));
        constexpr std::int64_t fan = std::int64_t{1} << walkFanShift;
        const std::uint64_t blocks = static_cast<std::uint64_t>(fan * childLength) / tilesPerBlock;
        for (std::uint64_t k = 0; k < walkNodes(n, level); ++k) {
            const std::int64_t slope = slopeOf(row, k * blocks, std::min((k + 1) * blocks, row.blocks), blocks);
            WalkRange rowWalk = none;
            WalkRange own = none;
            for (std::uint64_t c = k << walkFanShift; c < std::min((k + 1) << walkFanShift, belowNodes); ++c) {
                const WalkNode& child = below[c];
                const std::int64_t turn = fan * child.slope - slope;
                const std::int64_t atStart = turn * static_cast<std::int64_t>(c) * childLength;
                const std::int64_t atEnd = atStart + turn * childLength;
                rowWalk = WalkRange{std::min(rowWalk.least, rowWalksBelow[c].least),
                                    std::max(rowWalk.most, rowWalksBelow[c].most)};
                own = WalkRange{std::min(own.least, fan * child.own.least + std::min(atStart, atEnd)),
                                std::max(own.most, fan * child.own.most + std::max(atStart, atEnd))};
            }
            rowWalks[walk.levelAt[level] + k] = rowWalk;
            nodes[walk.levelAt[level] + k] = WalkNode{own, slope};
        }
    }
    return walk;
}

// Whether the nodes `starts` and `ends` at `shift` leave out both targets
// for every window of the side starting at lo .. hi, all in `starts`, whose
// ends all lie in `ends`.
[[gnu::always_inline]] inline bool spanLeavesOut(const WalkNode& starts, const WalkNode& ends, unsigned shift,
                                                 SideSizes sizes, std::uint64_t lo, std::uint64_t hi) {
    const std::int64_t along = ends.slope * static_cast<std::int64_t>(sizes.area);
    const std::int64_t turn = ends.slope - starts.slope;
    const std::int64_t atLo = turn * static_cast<std::int64_t>(lo);
    const std::int64_t atHi = turn * static_cast<std::int64_t>(hi);
    const std::int64_t least = ends.own.least - starts.own.most + along + std::min(atLo, atHi);
    const std::int64_t most = ends.own.most - starts.own.least + along + std::max(atLo, atHi);
    const std::int64_t toInner = std::int64_t{sizes.inner} << shift;
    const std::int64_t toOuter = std::int64_t{sizes.outer} << shift;
    return (toInner < least || toInner > most) && (toOuter < least || toOuter > most);
}

// The least and the most of the row's walk at the end of a window less
// that at its start, for every window starting at from .. to - 1 and
// ending at `firstEnd` .. `lastEnd`, by the level-0 nodes that hold them:
// one range for the windows of many sides at once, wider than any one
// side's, and so sound for each.
WalkRange
rowWalkAcross(const Walk& walk, std::uint64_t from, std::uint64_t to, std::uint64_t firstEnd, std::uint64_t lastEnd) {
    const WalkRange* rows = walk.rowWalks + walk.levelAt[0];
    const auto over = [rows](std::uint64_t first, std::uint64_t last) {
        WalkRange r = rows[first >> walkShift];
        for (std::uint64_t k = (first >> walkShift) + 1; k <= last >> walkShift; ++k)
            r = WalkRange{std::min(r.least, rows[k].least), std::max(r.most, rows[k].most)};
        return r;
    };
    const WalkRange starts = over(from, to - 1);
    const WalkRange ends = over(firstEnd, lastEnd);
    return WalkRange{ends.least - starts.most, ends.most - starts.least};
}

// Whether the row's walk leaves out both targets for windows of the side
// whose walks, end less start, differ by a value in `across`.
bool acrossLeavesOut(const Walk& walk, const WalkRange& across, SideSizes sizes) {
    const std::int64_t fromArea = walk.x * static_cast<std::int64_t>(sizes.area);
    const std::int64_t toInner = walk.n * sizes.inner - fromArea;
    const std::int64_t toOuter = walk.n * sizes.outer - fromArea;
    return (toInner < across.least || toInner > across.most) && (toOuter < across.least || toOuter > across.most);
}

// Whether the walk's nodes at `level` leave out every window of the side
// that starts at from .. to - 1, all in one node.
bool walkLeavesOut(const Walk& walk, SideSizes sizes, unsigned level, std::uint64_t from, std::uint64_t to) {
    const std::uint64_t area = sizes.area;
    const unsigned shift = walkShift + walkFanShift * level;
    const WalkRange* rows = walk.rowWalks + walk.levelAt[level];
    const WalkNode* nodes = walk.nodes + walk.levelAt[level];
    // The ends span as many tiles as the starts, so at most two nodes.
    const std::uint64_t endsFrom = (from + area) >> shift;
    const std::uint64_t endsTo = (to - 1 + area) >> shift;
    const WalkRange& rowStarts = rows[from >> shift];
    const WalkRange across{std::min(rows[endsFrom].least, rows[endsTo].least) - rowStarts.most,
                           std::max(rows[endsFrom].most, rows[endsTo].most) - rowStarts.least};
    if (acrossLeavesOut(walk, across, sizes)) return true;
    const WalkNode& starts = nodes[from >> shift];
    if (endsFrom == endsTo) return spanLeavesOut(starts, nodes[endsFrom], shift, sizes, from, to - 1);
    const std::uint64_t split = (endsTo << shift) - area;  // the first start that ends in endsTo
    return spanLeavesOut(starts, nodes[endsFrom], shift, sizes, from, split - 1) &&
           spanLeavesOut(starts, nodes[endsTo], shift, sizes, split, to - 1);
}

// ---- the piece's walk ----------------------------------------------------------

// The walk of a piece against its own mix, at the grain of words: with D X
// tiles in its first K = pieceWords words and W the X counts before its
// words, u(i) = K·(C(i) - W[0]) - D·i/64, from the piece's first tile, and
// a window of `area` at offset i holds c X tiles with 64K·c = D·area +
// 64·(u(i + area) - u(i)). Between the counts before two words k and k + 1,
// u stays within min(D, 64K - D) of the lesser and the greater of u_k =
// K·(W[k] - W[0]) - D·k and u_{k+1}, as the walk of the whole row does
// between samples. The least and the most of u over a run of words then
// bound the count of every window of a group of a medium side, and on a row
// of one mix they leave out the sides from about 20 to 40, which the block
// bounds, three blocks wide, leave in. The slope is the piece's own, so a
// row whose mix changes from piece to piece loses little. A piece's words
// hold fewer than 2^18 X tiles and K = 2^11, so |u_k| < 2^29. Sides larger
// than largestPieceWalkSide are left out of reach by the block bounds on such a
// row, and on others the walk of a group leaves out few of them, so the
// walk is only taken as far as that side's windows reach (see sizes.hpp).
struct PieceWalk {
    std::int64_t d = 0;
    std::int64_t slack = 0;
    // least[l][j]: the least u_k over the samples 8j to 8(j + 2^l) - 1.
    // Set, so that the static one is zeros from the start, with no guard
    // to test and no page touched before it is built.
    std::array<std::array<std::int32_t, pieceWalkBlocks>, pieceWalkLevels> least{};
    std::array<std::array<std::int32_t, pieceWalkBlocks>, pieceWalkLevels> most{};
};

constexpr std::int64_t walkK = pieceWords;

// From the word counts of a piece, of which `filled` are set; null where
// they are too few. Only a piece with all of the words is worth it, and a
// short row, whose start is most of its run, then touches none of this.
const PieceWalk* walkOfPiece(const std::uint32_t* xBeforeWord, std::uint64_t filled, PieceWalk& walk) {
    if (filled < pieceWalkWords) return nullptr;
    const auto d = static_cast<std::int32_t>(xBeforeWord[walkK] - xBeforeWord[0]);
    walk.d = d;
    walk.slack = std::min<std::int64_t>(d, 64 * walkK - d);
    // The walk at every word first, a loop that vectorizes, and then each
    // block's least and most.
    std::array<std::int32_t, pieceWalkWords> u;
    for (std::uint64_t w = 0; w < pieceWalkWords; ++w)
        u[w] = static_cast<std::int32_t>((xBeforeWord[w] - xBeforeWord[0]) * walkK) - d * static_cast<std::int32_t>(w);
    for (std::uint64_t j = 0; j < pieceWalkBlocks; ++j) {
        const auto* block = u.data() + wordsPerBlock * j;
        const auto [least, most] = std::minmax_element(block, block + wordsPerBlock);
        walk.least[0][j] = *least;
        walk.most[0][j] = *most;
    }
    for (unsigned l = 1; l < pieceWalkLevels; ++l) {
        const std::uint64_t half = std::uint64_t{1} << (l - 1);
        for (std::uint64_t j = 0; j + 2 * half <= pieceWalkBlocks; ++j) {
            walk.least[l][j] = std::min(walk.least[l - 1][j], walk.least[l - 1][j + half]);
            walk.most[l][j] = std::max(walk.most[l - 1][j], walk.most[l - 1][j + half]);
        }
    }
    return &walk;
}

// The least and the most of u over the samples a to b, both in, by two
// runs of 2^l blocks that cover them.
WalkRange walkOver(const PieceWalk& walk, std::uint64_t a, std::uint64_t b) {
    const std::uint64_t first = a / wordsPerBlock;
    const std::uint64_t last = b / wordsPerBlock;
    const std::uint64_t run = std::bit_floor(last - first + 1);
    const auto l = static_cast<unsigned>(std::countr_zero(run));
    const std::uint64_t second = last + 1 - run;
    return WalkRange{std::min(walk.least[l][first], walk.least[l][second]),
                     std::max(walk.most[l][first], walk.most[l][second])};
}

// The windows of offsets whose starts' walk lies from S_l to S_m and whose
// ends' from E_l to E_m hold c X tiles with d·area + 64·(E_l - S_m -
// 2·slack) <= 64K·c <= d·area + 64·(E_m - S_l + 2·slack). So with
// tau = 64K·T - d·area, a target T is in reach only where E_l - S_m <=
// floor(tau / 64) + 2·slack, `below`, and E_m - S_l >= ceil(tau / 64) -
// 2·slack, `above`. Both fit 32 bits: |tau| / 64 < 2^22 for these sides,
// and the slack is at most 2^16.
struct WalkLimits {
    std::int32_t innerBelow;
    std::int32_t innerAbove;
    std::int32_t outerBelow;
    std::int32_t outerAbove;
};

WalkLimits walkLimits(const PieceWalk& walk, SideSizes sizes) {
    const std::int64_t fromArea = walk.d * static_cast<std::int64_t>(sizes.area);
    // >> rounds down, of a negative tau too.
    const auto below = [&](std::int64_t target) {
        return static_cast<std::int32_t>(((64 * walkK * target - fromArea) >> 6) + 2 * walk.slack);
    };
    const auto above = [&](std::int64_t target) {
        return static_cast<std::int32_t>(-((fromArea - 64 * walkK * target) >> 6) - 2 * walk.slack);
    };
    return WalkLimits{.innerBelow = below(sizes.inner),
                      .innerAbove = above(sizes.inner),
                      .outerBelow = below(sizes.outer),
                      .outerAbove = above(sizes.outer)};
}

// Whether the piece's walk leaves a target in reach of some offset of the
// words a to b - 1 of a side: the offsets lie between the samples a and b,
// their windows' ends between a + q and b + q + 1.
bool walkReaches(const PieceWalk& walk, SideSizes sizes, std::uint64_t a, std::uint64_t b) {
    const std::uint64_t q = sizes.area / 64;
    const WalkRange starts = walkOver(walk, a, b);
    const WalkRange ends = walkOver(walk, a + q, b + q + 1);
    const std::int64_t lowGap = ends.least - starts.most;
    const std::int64_t highGap = ends.most - starts.least;
    const WalkLimits limits = walkLimits(walk, sizes);
    return (lowGap <= limits.innerBelow && highGap >= limits.innerAbove) ||
           (lowGap <= limits.outerBelow && highGap >= limits.outerAbove);
}

}  // namespace
