// patio's kernels, one by one: every kernel of every set that this
// processor runs against the portable set's, on random inputs and on the
// edges, and the count's own invariants where no row through the whole
// program can show a fault (the walk's bounds, the tables fully written).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// What the program defines before its headers, from the definitions the
// programs are held to.
struct tile {
    std::int32_t xCount;
    std::int32_t otherCount;
};
constexpr std::int64_t innerSize(std::int64_t side) { return (side - 2) * (side - 2); }
constexpr std::int64_t outerSize(std::int64_t side) { return 4 * side - 4; }
[[noreturn]] void outOfMemory() { std::abort(); }

}  // namespace

#include "patio/portable.hpp"
#include "patio/sets.hpp"
#include "sets.hpp"

namespace {

using Reference = PortableKernels;

std::mt19937_64& rng() {
    static std::mt19937_64 generator(20261218);
    return generator;
}

std::uint64_t below(std::uint64_t bound) { return rng()() % bound; }

// A row of `length` tiles, X with probability p, through the portable read.
struct OwnedRow {
    Row row;
    std::vector<std::uint32_t> prefix;  // X tiles before each offset, 0 .. length
    std::int64_t n = 0;
};

// A row of these tiles, through the portable read; longer than a short
// row, whose static room every such row would share.
OwnedRow rowOf(const std::string& bytes) {
    const auto length = static_cast<std::int64_t>(bytes.size());
    EXPECT_GT(length, shortRowTiles);
    OwnedRow owned;
    owned.n = length;
    RowBuilder b = startRow(length);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size(); at += readSize)
        Reference::pack(b, data + at, std::min(readSize, bytes.size() - at));
    owned.row = finishRow(b);
    owned.prefix.resize(bytes.size() + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        owned.prefix[i + 1] = owned.prefix[i] + static_cast<std::uint32_t>(bytes[i] == 'X');
    return owned;
}

// `length` tiles, X with probability p, appended to `bytes`.
void appendTiles(std::string& bytes, std::size_t length, double p) {
    std::bernoulli_distribution x(p);
    for (std::size_t k = 0; k < length; ++k) bytes += x(rng()) ? 'X' : 'O';
}

OwnedRow makeRow(std::int64_t length, double p) {
    std::string bytes;
    appendTiles(bytes, static_cast<std::size_t>(length), p);
    return rowOf(bytes);
}

// A row whose mix rises and falls from stretch to stretch, by large steps
// and small ones, each stretch a block to a few level-0 nodes long: so it
// turns within nodes and from node to node, at every level.
//
// It starts with a level-0 node of one kind, `first` (X or not), and the
// other seven nodes of its parent far from that kind: the first node's
// walk is then of one value, with no slack, and every other node of the
// parent turns the other way from the parent's mix. Near the offset 0 of
// the terms in i, a wrong turn in the parent's bounds has nothing to hide
// behind there.
OwnedRow makeTurningRow(std::int64_t length, bool first) {
    const std::size_t node = std::size_t{1} << walkShift;
    std::string bytes(node, first ? 'X' : 'O');
    double p = 0.1;
    for (std::size_t k = 1; k < (std::size_t{1} << walkFanShift); ++k) {
        p = std::clamp(p + (below(2) == 0 ? 0.03 : -0.03), 0.05, 0.14);
        appendTiles(bytes, node, first ? p : 1 - p);
    }
    p = 0.5;
    while (bytes.size() < static_cast<std::size_t>(length)) {
        const std::size_t stretch = tilesPerBlock << below(10);
        const double step = below(2) == 0 ? 0.05 : 0.5 + static_cast<double>(below(40)) / 100;
        p = below(2) == 0 ? p + step : p - step;
        p = p < 0 ? -p : p > 1 ? 2 - p : p;
        appendTiles(bytes, std::min(stretch, static_cast<std::size_t>(length) - bytes.size()), p);
    }
    return rowOf(bytes);
}

// The kernel tests, once for each set that this processor runs.
template <class K>
class Kernels : public SetTest<K, Reference, KernelSets> {};

using Sets = WithReference<Reference, KernelSets>::Type;

TYPED_TEST_SUITE(Kernels, Sets, SetName);

// Every byte value in every position, whitespace and X among them.
TYPED_TEST(Kernels, ClassifyMatchesThePortableOne) {
    const std::string special = std::string("X \t\n\v\f\rx\x80\xff") + '\0';
    std::array<unsigned char, 64> chunk{};
    for (int round = 0; round < 4000; ++round) {
        for (auto& c : chunk)
            c = round % 2 == 0 ? static_cast<unsigned char>(below(256))
                               : static_cast<unsigned char>(special[below(special.size())]);
        const ChunkMasks got = TypeParam::classify(chunk.data());
        const ChunkMasks want = Reference::classify(chunk.data());
        ASSERT_EQ(got.x, want.x);
        ASSERT_EQ(got.space, want.space);
    }
}

// The rest of a token: its bytes up to the first whitespace, of any byte
// value, wherever it falls in a chunk or past the last whole one, or none.
TYPED_TEST(Kernels, TokenEndsAtTheFirstWhitespace) {
    const std::string special = std::string("X \t\n\v\f\rx\x80\xff") + '\0';
    std::vector<unsigned char> bytes(300);
    for (int round = 0; round < 4000; ++round) {
        for (auto& c : bytes) {
            c = static_cast<unsigned char>(below(256));
            while (isSpace(c)) c = static_cast<unsigned char>(below(256));
        }
        const std::size_t size = below(bytes.size() + 1);
        if (size > 0 && round % 4 != 0) bytes[below(size)] = static_cast<unsigned char>(special[1 + below(6)]);
        const auto* first = std::find_if(bytes.data(), bytes.data() + size, [](unsigned char c) { return isSpace(c); });
        ASSERT_EQ(TypeParam::token(bytes.data(), size), static_cast<std::size_t>(first - bytes.data())) << size;
    }
}

// Random words and targets, the empty and the full word, and both targets
// out of reach.
TYPED_TEST(Kernels, MatchMatchesThePortableOne) {
    const std::uint64_t edges[] = {0, ~std::uint64_t{0}, 0x5555555555555555, std::uint64_t{1} << 63, 1};
    for (int round = 0; round < 20000; ++round) {
        const std::uint64_t entering = round < 25 ? edges[round % 5] : rng()();
        const std::uint64_t leaving = round < 25 ? edges[round / 5] : rng()();
        const std::int64_t a = round % 7 == 0 ? noTarget : static_cast<std::int64_t>(below(129)) - 64;
        const std::int64_t b = round % 5 == 0 ? noTarget : static_cast<std::int64_t>(below(129)) - 64;
        ASSERT_EQ(TypeParam::match(entering, leaving, a, b), Reference::match(entering, leaving, a, b))
            << entering << " " << leaving << " " << a << " " << b;
    }
}

// A slide passes over whole chunks and counts their matches: it stops
// exactly where a chunk at a time would, and reports what the chunks it
// passed hold.
// The assertion macros' hidden branches are what the complexity check counts.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TYPED_TEST(Kernels, SlideStopsAndCountsAsAChunkAtATime) {
    std::vector<std::uint64_t> words(80);
    for (int round = 0; round < 3000; ++round) {
        for (auto& w : words) w = round % 3 == 0 ? rng()() & rng()() : rng()();
        const std::uint64_t shift = below(64);
        const std::uint64_t chunks = 1 + below(39);
        std::int64_t a = static_cast<std::int64_t>(below(200)) - 100;
        std::int64_t b = static_cast<std::int64_t>(below(200)) - 100;
        const std::int64_t within = static_cast<std::int64_t>(below(300)) + 1;
        const Slide slid = TypeParam::slide(words.data() + 40, shift, words.data(), chunks, a, b, within);
        std::uint64_t c = 0;
        std::int64_t entered = 0;
        std::int64_t left = 0;
        std::int64_t found = 0;
        do {
            const std::uint64_t in = joinWords(words.data() + 40 + c, shift);
            const std::uint64_t out = words[c];
            const std::int64_t toA = a >= -64 && a <= 64 ? a : noTarget;
            const std::int64_t toB = b >= -64 && b <= 64 ? b : noTarget;
            found += std::popcount(Reference::match(in, out, toA, toB));
            const std::int64_t change = std::popcount(in) - std::popcount(out);
            entered += std::popcount(in);
            left += std::popcount(out);
            a -= change;
            b -= change;
            ++c;
        } while (c < chunks && std::min(std::abs(a), std::abs(b)) < within);
        ASSERT_EQ(slid.chunks, c) << round;
        ASSERT_EQ(slid.xEntered, entered);
        ASSERT_EQ(slid.xLeft, left);
        ASSERT_EQ(slid.found, found);
    }
}

// The windows of a stretch by the positions of one kind's tiles, against
// the prefix counts: rows where the kind is sparse, with packed runs of it
// in places, a target near the count of some window, and runs of
// positions that reach past the stretch's ends, or not at all.
// The assertion macros' hidden branches are what the complexity check counts.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TYPED_TEST(Kernels, RareWindowsMatchThePrefixCounts) {
    for (int round = 0; round < 400; ++round) {
        const std::uint64_t length = 2000 + below(30000);
        const std::uint64_t gap = 2 + below(200);
        std::vector<std::uint32_t> positions;
        std::vector<std::uint32_t> before(length + 1, 0);
        for (std::uint64_t i = 0; i < length; ++i) {
            const bool run = i % 5000 < (round % 3 == 0 ? 300 : 0);
            if (run || below(gap) == 0) positions.push_back(static_cast<std::uint32_t>(i));
            before[i + 1] = static_cast<std::uint32_t>(positions.size());
        }
        const std::uint64_t area = 50 + below(length / 2);
        const std::uint64_t from = below(length - area);
        const std::uint64_t stop = from + 1 + below(length - area - from + 1);
        const std::uint64_t probe = from + below(stop - from);
        const auto t = static_cast<std::int64_t>(before[probe + area] - before[probe]) +
                       (round % 4 == 0 ? static_cast<std::int64_t>(below(5)) - 2 : 0);
        if (t < 0) continue;
        std::uint64_t expected = 0;
        for (std::uint64_t i = from; i < stop; ++i)
            expected += static_cast<std::int64_t>(before[i + area] - before[i]) == t ? 1U : 0U;
        // The ends from up to a few tiles before from + area, or a window of
        // tiles before, to the last before stop - 1 + area, or a few past.
        const std::uint64_t endsFrom =
            round % 2 == 0 ? from + area - below(std::min(from + area, std::uint64_t{3000})) : from + area;
        const std::uint64_t endsTo = std::min<std::uint64_t>(stop - 1 + area + below(3000), length);
        const std::uint64_t firstStart = before[from];
        const std::uint64_t firstEnd = before[endsFrom];
        const RareStretch stretch{.starts = positions.data() + firstStart,
                                  .startCount = before[stop] - firstStart,
                                  .ends = positions.data() + firstEnd,
                                  .endCount = static_cast<std::int64_t>(before[endsTo] - firstEnd),
                                  .endShift =
                                      static_cast<std::int64_t>(firstStart) + t - static_cast<std::int64_t>(firstEnd),
                                  .from = from,
                                  .stop = stop,
                                  .area = area};
        ASSERT_EQ(TypeParam::rareWindows(stretch), expected) << round << " gap " << gap << " t " << t;
    }
}

// Samples of a random row's blocks, scanned from and to every kind of
// edge, a scan that ends past the last offset among them.
TYPED_TEST(Kernels, FirstInReachMatchesThePortableOne) {
    const OwnedRow owned = makeRow(300000, 0.5);
    const Row& row = owned.row;
    const std::uint64_t blocks = 300000 / tilesPerBlock;
    for (int round = 0; round < 3000; ++round) {
        const std::int64_t side = 3 + static_cast<std::int64_t>(below(300));
        const std::uint64_t area = sizesOf(side).area;
        if (area >= 300000) continue;
        const Bounds bounds = boundsOver(row.xBefore, tilesPerBlock, sizesOf(side));
        const std::uint64_t from = below(blocks);
        const std::uint64_t to = std::min(from + below(80), blocks - area / tilesPerBlock);
        ASSERT_EQ(TypeParam::firstInReach(bounds, from, to), Reference::firstInReach(bounds, from, to))
            << side << " " << from << " " << to;
    }
}

// A random byte table: every count of the small sides' windows, and the
// last chunk of a piece of any length.
TYPED_TEST(Kernels, SmallMatchesThePortableOne) {
    std::vector<unsigned char> counts(4096 + 256);
    for (int round = 0; round < 3000; ++round) {
        for (auto& c : counts) c = static_cast<unsigned char>(below(round % 2 == 0 ? 256 : 20));
        const std::int64_t side = 3 + static_cast<std::int64_t>(below(largestSmallSide - 2));
        const std::size_t offsets = 1 + below(4096);
        const auto area = static_cast<std::size_t>(side * side);
        const auto inner = static_cast<int>(innerSize(side));
        const auto outer = static_cast<int>(outerSize(side));
        ASSERT_EQ(TypeParam::small(counts.data(), offsets, area, inner, outer),
                  Reference::small(counts.data(), offsets, area, inner, outer))
            << side << " " << offsets;
    }
}

// The small sides at once, from a table of real counts, for every limit.
TYPED_TEST(Kernels, SmallSidesMatchThePortableOnes) {
    for (int round = 0; round < 40; ++round) {
        std::vector<unsigned char> counts(pieceSize + 256);
        unsigned char x = 0;
        const double p = static_cast<double>(below(100)) / 100;
        std::bernoulli_distribution isX(p);
        for (auto& c : counts) {
            c = x;
            x = static_cast<unsigned char>(x + (isX(rng()) ? 1 : 0));
        }
        const std::size_t offsets = 64 * (1 + below(pieceSize / 64));
        for (const std::int64_t dense : {4, 7, 11, 13, 15}) {
            if (dense < TypeParam::leastMedium - 1) continue;
            ASSERT_EQ(TypeParam::smallSides(counts.data(), offsets, dense),
                      Reference::smallSides(counts.data(), offsets, dense))
                << dense << " " << offsets;
        }
    }
}

// The byte table of a random row from any word on: every byte written, as
// the two buffers start from different bytes, and equal to the portable
// one's.
TYPED_TEST(Kernels, TableWritesEveryByteAsThePortableOne) {
    const OwnedRow owned = makeRow(200000, 0.4);
    std::vector<unsigned char> got(8192);
    std::vector<unsigned char> want(8192);
    for (int round = 0; round < 300; ++round) {
        const std::uint64_t from = 64 * below(2900);
        const std::size_t size = 64 * (1 + below(got.size() / 64));
        std::fill(got.begin(), got.end(), 0xAA);
        std::fill(want.begin(), want.end(), 0x55);
        const auto start = static_cast<unsigned char>(owned.prefix[from]);
        TypeParam::table(owned.row, from, size, got.data(), start);
        Reference::table(owned.row, from, size, want.data(), start);
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(size), want.begin()))
            << from << " " << size;
        for (std::size_t t = 0; t < size; ++t) ASSERT_EQ(got[t], static_cast<unsigned char>(owned.prefix[from + t]));
    }
}

// One piece of a random row, with its tables, as countPieces lays them
// out.
struct PieceTables {
    std::vector<unsigned char> counts;
    std::vector<std::uint32_t> xBeforeWord;
    std::vector<std::uint16_t> xBeforeWord16;
    std::vector<std::uint16_t> blocks16;
};

PieceTables pieceTables(const OwnedRow& owned, std::uint64_t from) {
    PieceTables t;
    t.counts.resize(pieceSize + piecePad);
    Reference::table(owned.row, from, t.counts.size(), t.counts.data(), static_cast<unsigned char>(owned.prefix[from]));
    t.xBeforeWord.resize(pieceWords + wordPad);
    t.xBeforeWord16.resize(pieceWords + wordPad);
    wordPrefixCounts(owned.row, from / 64, t.xBeforeWord.size(), t.xBeforeWord.data(), t.xBeforeWord16.data());
    t.blocks16.resize(blocks16Capacity);
    return t;
}

// A side's last group in the row: its words before its last, whatever
// the last, and the last's reach of each target. A whole group keeps
// every word.
// The assertion macros' hidden branches are what the complexity check counts.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TEST(WordsInReach, SplitAtTheLastWordOfASidesLastGroup) {
    for (int round = 0; round < 2000; ++round) {
        const WordsInReach in{.inner = {rng()(), rng()()}, .outer = {rng()(), rng()()}};
        const bool whole = round % 4 == 0;
        const std::uint64_t wordCount = whole ? groupWords : 1 + below(groupWords);
        const std::uint64_t lastLength = whole ? 64 : 1 + below(wordCount == groupWords ? 63 : 64);
        const std::uint64_t last = wordCount - 1;
        const WordsAndLast split = splitLast(in, wordCount, lastLength);
        for (std::uint64_t k = 0; k < groupWords; ++k) {
            const std::uint64_t bit = std::uint64_t{1} << (k % 64);
            const bool before = whole || k < last;
            ASSERT_EQ((split.before.inner[k / 64] & bit) != 0, before && (in.inner[k / 64] & bit) != 0) << k;
            ASSERT_EQ((split.before.outer[k / 64] & bit) != 0, before && (in.outer[k / 64] & bit) != 0) << k;
        }
        ASSERT_EQ(split.innerLast, !whole && (in.inner[last / 64] >> last % 64 & 1) != 0);
        ASSERT_EQ(split.outerLast, !whole && (in.outer[last / 64] >> last % 64 & 1) != 0);
    }
}

// A set's scan that leaves the group's blocks in reach leaves exactly
// those its bounds reach.
void expectScannedBlocks(const SideInPiece& piece, std::uint64_t b, const BlocksInReach& scanned) {
    if ((scanned.inner | scanned.outer) == 0) return;
    for (unsigned j = 0; j < blocksPerGroup && b + j < piece.endBlock; ++j) {
        EXPECT_EQ((scanned.inner >> j & 1) != 0, inReach(piece.blocks, b + j, piece.blocks.inner)) << j;
        EXPECT_EQ((scanned.outer >> j & 1) != 0, inReach(piece.blocks, b + j, piece.blocks.outer)) << j;
    }
}

// The matches of a group's offsets, counted from the prefix counts; every
// one of them lies in a block that the piece's walk leaves in.
std::uint64_t groupMatches(const OwnedRow& owned, const SideInPiece& piece, std::uint64_t first, std::uint64_t offsets,
                           std::uint32_t walkBlocks) {
    std::uint64_t matches = 0;
    for (std::uint64_t k = 0; k < offsets; ++k) {
        const std::uint64_t x = owned.prefix[first + k + piece.sizes.area] - owned.prefix[first + k];
        if (x != static_cast<std::uint64_t>(piece.sizes.inner) && x != static_cast<std::uint64_t>(piece.sizes.outer))
            continue;
        ++matches;
        EXPECT_NE(walkBlocks >> (k / tilesPerBlock) & 1, 0U) << k;
    }
    return matches;
}

// The words of a group that a set's medium kernel compares, where it says
// which: exactly those whose word bounds reach a target, in the blocks
// that the block scan and the piece's walk leave in reach of it.
template <class Words>
void expectWordsInReach(const SideInGroup& m, const Words& got) {
    for (std::uint64_t k = 0; k < m.wordCount; ++k) {
        const std::uint32_t block = (1U << (k / wordsPerBlock)) & m.walkBlocks;
        const bool inner = (m.scanBlocks.inner & block) != 0 && inReach(m.bounds, k, m.bounds.inner);
        const bool outer = (m.scanBlocks.outer & block) != 0 && inReach(m.bounds, k, m.bounds.outer);
        EXPECT_EQ((got.inner[k / 64] >> k % 64 & 1) != 0, inner) << k;
        EXPECT_EQ((got.outer[k / 64] >> k % 64 & 1) != 0, outer) << k;
    }
}

// One side's group g of the piece from `from`, where the set's block scan
// stops: the scan as the portable one finds it, and the medium kernel's
// count as the prefix counts give it.
template <class K>
void expectMediumGroup(const OwnedRow& owned, const PieceTables& t, const Blocks16& blocks16, const PieceWalk& walk,
                       const SideInPiece& piece, std::uint64_t from, std::uint64_t g) {
    const std::uint64_t b = (from / 64 + g) / wordsPerBlock;
    BlocksInReach scanned;
    BlocksInReach ignored;
    const std::uint64_t found = K::blockScan(piece, blocks16, b, scanned);
    ASSERT_EQ(found, Reference::blockScan(piece, blocks16, b, ignored));
    if (found != b || found >= piece.endBlock) return;
    expectScannedBlocks(piece, b, scanned);
    const std::uint32_t walkBlocks = walkBlocksOf<K>(&walk, piece, g, wordsInGroup(piece, g));
    const SideInGroup m =
        sideInGroup(t.counts.data(), t.xBeforeWord.data(), t.xBeforeWord16.data(), piece, g, walkBlocks, scanned);
    EXPECT_EQ(K::medium(m),
              groupMatches(owned, piece, from + 64 * g, 64 * (m.wordCount - 1) + m.lastLength, walkBlocks));
    // Where the set says which words its medium kernel compares: those of
    // any blocks that a walk leaves in reach, too.
    if constexpr (requires { K::wordsInReach(m); }) {
        expectWordsInReach(m, K::wordsInReach(m));
        SideInGroup anyWalk = m;
        anyWalk.walkBlocks = static_cast<std::uint32_t>(below(everyBlock + 1));
        expectWordsInReach(anyWalk, K::wordsInReach(anyWalk));
    }
}

// The medium sides' block scan, medium kernel and the piece's walk, on the
// groups of a piece of rows of several mixes, for most sides: a whole
// piece, and one whose last offset, `cut` tiles in, falls within a group,
// as the row's last piece's does, with tiles of another mix past it, whose
// blocks the scan must not take.
TYPED_TEST(Kernels, MediumKernelsMatchThePortableOnesAndAreSound) {
    struct Mix {
        double p;
        double past;  // the mix past the cut, if any
    };
    for (const Mix& mix : {Mix{0.5, -1}, Mix{0.1, -1}, Mix{0.02, -1}, Mix{0.02, 0.3}, Mix{0.5, 0.1}}) {
        const std::uint64_t from = pieceSize;
        const bool ragged = mix.past >= 0;
        const std::uint64_t cut = ragged ? from + 64 * below(pieceWords) + below(64) : 3 * pieceSize;
        std::string bytes;
        appendTiles(bytes, cut, mix.p);
        appendTiles(bytes, 3 * pieceSize - cut, mix.past);
        const OwnedRow owned = rowOf(bytes);
        PieceTables t = pieceTables(owned, from);
        const Blocks16 blocks16 = sampleBlocks16<true>(owned.row, from / tilesPerBlock, t.blocks16.data());
        PieceWalk walk;
        ASSERT_NE(walkOfPiece(t.xBeforeWord.data(), t.xBeforeWord.size(), walk), nullptr);
        for (std::int64_t side = std::max<std::int64_t>(4, TypeParam::leastMedium); side <= largestMediumSide;
             side += 1 + static_cast<std::int64_t>(below(4))) {
            SCOPED_TRACE("p " + std::to_string(mix.p) + " past " + std::to_string(mix.past) + " side " +
                         std::to_string(side));
            const auto area = static_cast<std::uint64_t>(side * side);
            const SideInPiece piece =
                mediumPiece(owned.row, side, from, ragged ? cut + area - 1 : static_cast<std::uint64_t>(owned.n));
            for (std::uint64_t g = 0; g < piece.wordCount; g += groupWords)
                expectMediumGroup<TypeParam>(owned, t, blocks16, walk, piece, from, g);
        }
    }
}

// The least and the most of a walk over the row's samples from block
// `first` to `last`, both in: the walk at every sample, from the prefix
// counts, with `at(C, j)` the walk of count C at offset j.
template <class At>
WalkRange walkOverSamples(const OwnedRow& owned, std::uint64_t first, std::uint64_t last, At at) {
    WalkRange range{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    for (std::uint64_t b = first; b <= last; ++b) {
        const std::uint64_t j = b * tilesPerBlock;
        const std::int64_t w = at(std::int64_t{owned.prefix[std::min(j, static_cast<std::uint64_t>(owned.n))]},
                                  static_cast<std::int64_t>(j));
        range = WalkRange{std::min(range.least, w), std::max(range.most, w)};
    }
    return range;
}

// Every node of the row's walk bounds both walks at every offset it
// covers, at every level, on rows whose mix turns within and between the
// nodes. And the row's walk is as narrow as its samples allow: its least
// and most are those of the samples that its nodes cover, widened by the
// stray between two samples, 512 times the rarer kind's share of the row;
// a level-0 node's own walk the same by its own slope.
// The assertion macros' hidden branches are what the complexity check counts.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TEST(Walk, EveryNodeBoundsTheWalkAtEveryOffset) {
    for (int round = 0; round < 4; ++round) {
        const std::int64_t n = (std::int64_t{1} << 20) + 12345 + static_cast<std::int64_t>(below(1 << 20));
        const OwnedRow owned = makeTurningRow(n, round % 2 == 0);
        const Walk walk = walkOf(owned.row, n);
        ASSERT_GE(walk.levels, 3U);
        const std::uint64_t blocksPerNode = (std::uint64_t{1} << walkShift) / tilesPerBlock;
        const std::int64_t rowSlack = std::int64_t{tilesPerBlock} * std::min(walk.x, n - walk.x);
        for (unsigned level = 0; level < walk.levels; ++level) {
            const unsigned shift = walkShift + walkFanShift * level;
            const std::int64_t length = std::int64_t{1} << shift;
            for (std::uint64_t k = 0; k < walkNodes(n, level); ++k) {
                SCOPED_TRACE("round " + std::to_string(round) + " level " + std::to_string(level) + " node " +
                             std::to_string(k));
                const WalkNode& node = walk.nodes[walk.levelAt[level] + k];
                const WalkRange& rowWalk = walk.rowWalks[walk.levelAt[level] + k];
                const std::uint64_t first = k << shift;
                const std::uint64_t last = std::min<std::uint64_t>(((k + 1) << shift), static_cast<std::uint64_t>(n));
                for (std::uint64_t j = first; j <= last; ++j) {
                    const std::int64_t c = owned.prefix[j];
                    const auto at = static_cast<std::int64_t>(j);
                    const std::int64_t own = length * c - node.slope * at;
                    const std::int64_t whole = n * c - walk.x * at;
                    ASSERT_TRUE(own >= node.own.least && own <= node.own.most) << j;
                    ASSERT_TRUE(whole >= rowWalk.least && whole <= rowWalk.most) << j;
                }
                ASSERT_TRUE(node.slope >= 0 && node.slope <= length);
                // The level-0 nodes' samples that this node's cover.
                const std::uint64_t firstBlock = first / tilesPerBlock;
                const std::uint64_t lastBlock = std::min<std::uint64_t>(
                    std::min<std::uint64_t>((k + 1) << (walkFanShift * level), walkNodes(n, 0)) * blocksPerNode,
                    owned.row.blocks);
                const WalkRange samples = walkOverSamples(
                    owned, firstBlock, lastBlock, [&](std::int64_t c, std::int64_t j) { return n * c - walk.x * j; });
                EXPECT_EQ(rowWalk.least, samples.least - rowSlack);
                EXPECT_EQ(rowWalk.most, samples.most + rowSlack);
                if (level > 0) continue;
                const std::int64_t slack = std::int64_t{tilesPerBlock} * std::min(node.slope, length - node.slope);
                const WalkRange own =
                    walkOverSamples(owned, firstBlock, lastBlock,
                                    [&](std::int64_t c, std::int64_t j) { return length * c - node.slope * j; });
                EXPECT_EQ(node.own.least, own.least - slack);
                EXPECT_EQ(node.own.most, own.most + slack);
            }
        }
    }
}

// The piece's walk: every run's least and most are those of the walk over
// its samples, so no entry is left unwritten or wrong, and between two
// samples the walk strays no further than the slack.
// The assertion macros' hidden branches are what the complexity check counts.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TEST(Walk, ThePieceWalkHoldsEveryRunExactly) {
    for (const double p : {0.5, 0.2}) {
        const OwnedRow owned = makeRow(3 * pieceSize, p);
        const PieceTables t = pieceTables(owned, pieceSize);
        PieceWalk walk;
        ASSERT_NE(walkOfPiece(t.xBeforeWord.data(), t.xBeforeWord.size(), walk), nullptr);
        const auto d = static_cast<std::int64_t>(t.xBeforeWord[walkK] - t.xBeforeWord[0]);
        std::vector<std::int64_t> u(pieceWalkWords);
        for (std::size_t w = 0; w < u.size(); ++w)
            u[w] = static_cast<std::int64_t>(t.xBeforeWord[w] - t.xBeforeWord[0]) * walkK -
                   d * static_cast<std::int64_t>(w);
        for (unsigned l = 0; l < pieceWalkLevels; ++l) {
            const std::size_t run = wordsPerBlock << l;
            for (std::size_t j = 0; j * wordsPerBlock + run <= u.size(); ++j) {
                const auto begin = u.begin() + static_cast<std::ptrdiff_t>(j * wordsPerBlock);
                const auto [least, most] = std::minmax_element(begin, begin + static_cast<std::ptrdiff_t>(run));
                ASSERT_EQ(walk.least[l][j], *least) << l << " " << j;
                ASSERT_EQ(walk.most[l][j], *most) << l << " " << j;
            }
        }
        // Between the samples, tile by tile.
        for (std::size_t w = 0; w + 1 < u.size(); ++w) {
            for (std::uint64_t bit = 0; bit < 64; ++bit) {
                const std::uint64_t i = pieceSize + 64 * w + bit;
                const std::int64_t inTile =
                    static_cast<std::int64_t>(owned.prefix[i] - owned.prefix[pieceSize]) * walkK * 64 -
                    d * static_cast<std::int64_t>(64 * w + bit);
                const std::int64_t lo = std::min(u[w], u[w + 1]) * 64 - 64 * walk.slack;
                const std::int64_t hi = std::max(u[w], u[w + 1]) * 64 + 64 * walk.slack;
                ASSERT_TRUE(inTile >= lo && inTile <= hi) << w << " " << bit;
            }
        }
    }
}

// A piece of one kind holds no window of any side from 3 up near a
// target, and the row's walk says so of every piece whose windows end
// before the row's last level-0 node, whose samples reach past the row;
// on a random row it says so of none, as every piece holds windows of the
// small sides that match.
TEST(Walk, PassesOverThePiecesOfARowOfOneKindAndNoneOfARandomRow) {
    const std::int64_t n = 8 * static_cast<std::int64_t>(pieceSize) + 12345;
    const std::uint64_t lastNode = static_cast<std::uint64_t>(n) >> walkShift << walkShift;
    constexpr auto largestArea = static_cast<std::uint64_t>(largestMediumSide * largestMediumSide);
    for (const double p : {0.0, 1.0, 0.5}) {
        const OwnedRow owned = makeRow(n, p);
        const Walk walk = walkOf(owned.row, n);
        for (std::uint64_t from = 0; from < static_cast<std::uint64_t>(n); from += pieceSize) {
            const bool passed = walkLeavesOutPiece(walk, from, static_cast<std::uint64_t>(n));
            const bool oneKind = p != 0.5;
            const bool clearOfTheEnd = from + pieceSize - 1 + largestArea < lastNode;
            if (!oneKind || clearOfTheEnd) {
                EXPECT_EQ(passed, oneKind) << "p " << p << " piece at " << from;
            }
        }
    }
}

// A large side's scan at offset i, a word's start, of a row.
SideScan scanAt(const OwnedRow& owned, std::int64_t side, std::uint64_t i) {
    SideScan scan = startSide(owned.row, owned.n, side);
    scan.i = i;
    scan.xStart = static_cast<std::int32_t>(owned.prefix[i]);
    scan.xEnd = static_cast<std::int32_t>(owned.prefix[i + scan.sizes.area]);
    return scan;
}

// The step over blocks: past the blocks whose bounds leave both targets
// out, then over the first in reach, to its end exactly, with the matches
// of every offset it passed.
// The assertion macros' hidden branches are what the complexity check counts.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TYPED_TEST(Kernels, BlockStepEndsAtTheEndOfTheFirstBlockInReach) {
    // Mixes at which the windows of sides 350 to 600 hold about their
    // ring's count of one kind.
    for (const double p : {0.01, 0.99, 0.007}) {
        const OwnedRow owned = makeRow(1 << 20, p);
        const auto n = static_cast<std::uint64_t>(owned.n);
        int stepped = 0;
        for (int round = 0; round < 400; ++round) {
            const std::int64_t side = 350 + static_cast<std::int64_t>(below(250));
            SideScan scan = scanAt(owned, side, 64 * below((n - static_cast<std::uint64_t>(side * side)) / 64));
            const std::uint64_t start = scan.i;
            const Bounds blocks = boundsOver(owned.row.xBefore, tilesPerBlock, scan.sizes);
            const std::uint64_t to = scan.last / tilesPerBlock + 1;
            const std::uint64_t found = Reference::firstInReach(blocks, start / tilesPerBlock, to);
            // A scan whose block in reach is its last ends at the last offset.
            if ((found + 1) * tilesPerBlock > scan.last) continue;
            passBlocks<TypeParam>(owned.row, scan, bandSize * (n / bandSize + 1));
            ASSERT_EQ(scan.i, found < to ? (found + 1) * tilesPerBlock : scan.last + 1) << side << " " << start;
            std::int64_t matches = 0;
            for (std::uint64_t i = start; i < scan.i; ++i) {
                const std::int64_t x = owned.prefix[i + scan.sizes.area] - owned.prefix[i];
                matches += static_cast<std::int64_t>(x == scan.sizes.inner || x == scan.sizes.outer);
            }
            ASSERT_EQ(scan.count, matches) << side << " " << start;
            ASSERT_EQ(scan.xStart, static_cast<std::int32_t>(owned.prefix[scan.i]));
            ASSERT_EQ(scan.xEnd, static_cast<std::int32_t>(owned.prefix[scan.i + scan.sizes.area]));
            ++stepped;
        }
        EXPECT_GT(stepped, 20) << p;
    }
}

// A jump lands on the last block edge within its span, a word on at least,
// and at the last offset where the span reaches it.
TEST(Jump, LandsOnTheLastBlockEdgeItReaches) {
    for (int round = 0; round < 20000; ++round) {
        const std::uint64_t i = 64 * below(1 << 14);
        const std::uint64_t span = below(4) == 0 ? below(1100) : below(1 << 20);
        const std::uint64_t last = i + 1 + below(1 << 20);
        std::uint64_t want = i + 64;
        for (std::uint64_t e = i + span; e > i; --e) {
            if (e % tilesPerBlock != 0) continue;
            want = std::max(want, e);
            break;
        }
        if (i + span >= last) want = last;
        ASSERT_EQ(jumpLanding(i, span, last), std::min(want, last)) << i << " " << span << " " << last;
    }
}

// The whole count of each set on rows of several mixes, against the
// portable set's.
TYPED_TEST(Kernels, CountMatchesThePortableOne) {
    for (const double p : {0.5, 0.1, 0.9, 0.02}) {
        const OwnedRow owned = makeRow(400000 + static_cast<std::int64_t>(below(1000)), p);
        ASSERT_EQ(TypeParam::count(owned.row, owned.n), Reference::count(owned.row, owned.n)) << p;
    }
}

}  // namespace
