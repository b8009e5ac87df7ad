// The AVX2 kernels of the medium sides: the block scan, the piece's walk by
// block, and the medium kernel. Part of the AVX2 set (avx2.hpp), whose
// target they share.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "../kernels.hpp"
#include "../sizes.hpp"
#include "../walk.hpp"
#include "avx2_bounds.hpp"
#include "features.hpp"

namespace {

TARGET_REGION(AVX2_TARGET)
// AVX2_EXCL_START: only a processor with AVX2, BMI and BMI2 runs this set, and only a build that allows it

// The offsets of a word from the table at `at`: bit k is set where the
// window at offset k holds `target` X tiles, modulo 256; 32 at a time.
[[gnu::always_inline]] inline std::uint64_t halfMatchesAvx2(const unsigned char* at, std::size_t area, __m256i target) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(windowCountsAvx2(at, area), target)));
}

// How many of the first `length` offsets of that word match `target`.
[[gnu::always_inline]] inline std::uint64_t
wordMatchesAvx2(const unsigned char* at, std::size_t area, std::uint32_t target, unsigned length) {
    const __m256i lanes = _mm256_set1_epi8(static_cast<char>(target));
    const std::uint64_t hit = halfMatchesAvx2(at, area, lanes) | halfMatchesAvx2(at + 32, area, lanes) << 32;
    return static_cast<std::uint64_t>(std::popcount(_bzhi_u64(hit, length)));
}

// AVX2, a medium side's block scan over the piece's samples modulo 2^16,
// sixteen blocks a compare where the row's take eight, with the test of
// `inReach` (see bounds16Exact): on rows whose mix changes these scans
// pass most blocks of a piece, for every side. The group it stops in is
// the 16 blocks of its last compare, so it leaves their reach of each
// target for mediumAvx2, which need not test them again. Not cloned: a
// clone that takes the fields it reads as arguments is not inlined into
// the set's count.
[[gnu::noclone]] std::uint64_t
scanBlocksAvx2(const SideInPiece& p, const Blocks16& blocks16, std::uint64_t b, BlocksInReach& scanned) {
    const Bounds16 samples = bounds16(p.blocks, blocks16.counts);
    const Lanes16 lanes = lanes16(p.blocks);
    const std::uint64_t to = p.endBlock - blocks16.first;
    for (std::uint64_t k = b - blocks16.first; k < to; k += 16) {
        const __m256i upper = _mm256_sub_epi16(sixteenCounts(samples.ends + k + 2), sixteenCounts(samples.starts + k));
        const __m256i lower = _mm256_sub_epi16(sixteenCounts(samples.ends + k), sixteenCounts(samples.starts + k + 1));
        const __m256i innerBeyond = sixteenBeyond(upper, lower, lanes.inner, lanes.upSlack, lanes.downSlack);
        const __m256i outerBeyond = sixteenBeyond(upper, lower, lanes.outer, lanes.upSlack, lanes.downSlack);
        const __m256i in = _mm256_cmpeq_epi16(_mm256_min_epu16(innerBeyond, outerBeyond), _mm256_setzero_si256());
        // Two bits a block. A scan starts at a group, so the lanes past
        // `to` lie in the side's last group: they would only cost a visit
        // that finds nothing, and mediumAvx2 takes only its words' blocks.
        auto hit = static_cast<std::uint32_t>(_mm256_movemask_epi8(in));
        if (to - k < 16) hit = _bzhi_u32(hit, static_cast<unsigned>(2 * (to - k)));
        if (hit != 0) {
            scanned = BlocksInReach{sixteenClear(innerBeyond), sixteenClear(outerBeyond)};
            return blocks16.first + k + static_cast<std::uint64_t>(std::countr_zero(hit)) / 2;
        }
    }
    return p.endBlock;
}

// Adds 1 to the byte of each of 32 offsets from `at` whose window holds
// `target` X tiles, modulo 256.
[[gnu::always_inline]] inline __m256i
tallyMatchesAvx2(const unsigned char* at, std::size_t area, __m256i target, __m256i tally) {
    return _mm256_sub_epi8(tally, _mm256_cmpeq_epi8(windowCountsAvx2(at, area), target));
}

// A tally of the 64 offsets of words, in two halves of 32.
struct WordTally {
    __m256i low;
    __m256i high;
};

// The words of `words`, bit k for the word k from `counts`, compared with
// `target`.
[[gnu::always_inline]] inline void
tallyWordsAvx2(const unsigned char* counts, std::size_t area, std::uint64_t words, __m256i target, WordTally& tally) {
    for (; words != 0; words &= words - 1) {
        const unsigned char* at = counts + 64 * static_cast<std::size_t>(std::countr_zero(words));
        tally.low = tallyMatchesAvx2(at, area, target, tally.low);
        tally.high = tallyMatchesAvx2(at + 32, area, target, tally.high);
    }
}

// The words of `innerWords` and `outerWords` compared with the inner and
// the outer target. Only a small side's word may be in both (see
// mediumAvx2); it is compared with each.
[[gnu::always_inline]] inline void tallyTargetsAvx2(const unsigned char* counts, const SideInGroup& m,
                                                    std::uint64_t innerWords, std::uint64_t outerWords,
                                                    WordTally& tally) {
    // A plain array: as a template argument the vector type loses its
    // attributes.
    const __m256i targets[2]{_mm256_set1_epi8(static_cast<char>(m.bounds.outer)),
                             _mm256_set1_epi8(static_cast<char>(m.bounds.inner))};
    for (std::uint64_t words = innerWords | outerWords; words != 0; words &= words - 1) {
        const auto k = static_cast<unsigned>(std::countr_zero(words));
        const unsigned char* at = counts + std::size_t{64} * k;
        // Chosen by a load, not a branch: the words of the two targets come
        // in the row's order, which no predictor learns.
        const __m256i target = targets[innerWords >> k & 1];
        tally.low = tallyMatchesAvx2(at, m.area, target, tally.low);
        tally.high = tallyMatchesAvx2(at + 32, m.area, target, tally.high);
    }
    tallyWordsAvx2(counts, m.area, innerWords & outerWords, targets[0], tally);
}

// The 8 bits of which of 8 pairs of bits has one set.
constexpr std::uint32_t pairsWithOne(std::uint32_t bits) {
    bits = (bits | bits >> 1) & 0x5555;
    bits = (bits | bits >> 1) & 0x3333;
    bits = (bits | bits >> 2) & 0x0F0F;
    return (bits | bits >> 4) & 0x00FF;
}

// Below this many blocks in reach, their word bounds a block at a time are
// as fast as by pairs of blocks.
constexpr int leastBlocksForPairs = 6;

// The pairs of blocks with a block of `blocks` in, where most of those
// pairs have both in, else 0: a pair then costs less than its two blocks
// alone.
inline std::uint32_t fullPairs(std::uint32_t blocks) {
    const int count = std::popcount(blocks);
    if (count < leastBlocksForPairs) return 0;
    const std::uint32_t pairs = pairsWithOne(blocks);
    return 2 * count > 3 * std::popcount(pairs) ? pairs : 0;
}

// The 16 words of the pair of blocks c, from which of the blocks are in.
constexpr std::array<std::uint32_t, 4> pairMasks{0, 0xFF, 0xFF00, 0xFFFF};
inline std::uint32_t pairWords(std::uint32_t blocks, unsigned c) { return pairMasks[blocks >> (2 * c) & 3]; }

// The word bounds of the blocks in reach, 8 words a step. A word's reach
// lies within its block's: its windows' span lies within the block's, and
// the block's core within the word's, each short of the other by no more
// than the slacks differ. So the words of a block that reaches one target
// only reach that one, and need no mask of their own.
[[gnu::always_inline]] inline WordsInReach wordsByBlocks(const SideInGroup& m, std::uint32_t blocks) {
    WordsInReach in;
    for (; blocks != 0; blocks &= blocks - 1) {
        const auto b = static_cast<unsigned>(std::countr_zero(blocks));
        const EightBeyond eight = eightBeyond(m.bounds, std::uint64_t{wordsPerBlock} * b);
        in.inner[b / 8] |= std::uint64_t{clearLanes(eight.inner)} << (8 * (b % 8));
        in.outer[b / 8] |= std::uint64_t{clearLanes(eight.outer)} << (8 * (b % 8));
    }
    return in;
}

// The word bounds of the pairs of blocks with a block in reach, 16 words a
// step, 16 bits a lane: for the targets that some block reaches, and only
// in the blocks that reach them.
[[gnu::always_inline]] inline WordsInReach
wordsByPairs(const SideInGroup& m, std::uint32_t innerBlocks, std::uint32_t outerBlocks, std::uint32_t pairs) {
    const Bounds16 samples = bounds16(m.bounds, m.starts16);
    const Lanes16 lanes = lanes16(m.bounds);
    WordsInReach in;
    for (; pairs != 0; pairs &= pairs - 1) {
        const auto c = static_cast<unsigned>(std::countr_zero(pairs));
        const std::uint16_t* s = samples.starts + std::size_t{16} * c;
        const std::uint16_t* e = samples.ends + std::size_t{16} * c;
        const __m256i upper = _mm256_sub_epi16(sixteenCounts(e + 2), sixteenCounts(s));
        const __m256i lower = _mm256_sub_epi16(sixteenCounts(e), sixteenCounts(s + 1));
        const unsigned shift = 16 * (c % 4);
        if (innerBlocks != 0)
            in.inner[c / 4] |= std::uint64_t{sixteenInReach(upper, lower, lanes.inner, lanes.upSlack, lanes.downSlack) &
                                             pairWords(innerBlocks, c)}
                               << shift;
        if (outerBlocks != 0)
            in.outer[c / 4] |= std::uint64_t{sixteenInReach(upper, lower, lanes.outer, lanes.upSlack, lanes.downSlack) &
                                             pairWords(outerBlocks, c)}
                               << shift;
    }
    return in;
}

[[gnu::always_inline]] inline __m256i eightWalks(const std::int32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// AVX2, the piece's walk over each block of a group, 8 blocks a compare:
// a block's offsets lie between its first sample and the next block's,
// within a run of two blocks, and their windows' ends within three blocks
// from the one the first end is in, two runs of two. On a row of one mix
// the walk over a group leaves in the sides whose targets sit near the
// edge of its reach, where a block's leaves most of them out.
std::uint32_t walkReachAvx2(const PieceWalk& walk, const SideInPiece& p, std::uint64_t g, std::uint64_t inGroup) {
    const WalkLimits limits = walkLimits(walk, p.sizes);
    const __m256i innerBelow = _mm256_set1_epi32(limits.innerBelow);
    const __m256i innerAbove = _mm256_set1_epi32(limits.innerAbove);
    const __m256i outerBelow = _mm256_set1_epi32(limits.outerBelow);
    const __m256i outerAbove = _mm256_set1_epi32(limits.outerAbove);
    const std::int32_t* least = walk.least[1].data() + g / wordsPerBlock;
    const std::int32_t* most = walk.most[1].data() + g / wordsPerBlock;
    const std::uint64_t endsFrom = p.sizes.area / 64 / wordsPerBlock;
    std::uint32_t in = 0;
    for (unsigned h = 0; h < 2; ++h) {
        const std::int32_t* l = least + std::size_t{8} * h;
        const std::int32_t* m = most + std::size_t{8} * h;
        const __m256i endsLeast = _mm256_min_epi32(eightWalks(l + endsFrom), eightWalks(l + endsFrom + 1));
        const __m256i endsMost = _mm256_max_epi32(eightWalks(m + endsFrom), eightWalks(m + endsFrom + 1));
        const __m256i lowGap = _mm256_sub_epi32(endsLeast, eightWalks(m));
        const __m256i highGap = _mm256_sub_epi32(endsMost, eightWalks(l));
        const __m256i innerOut =
            _mm256_or_si256(_mm256_cmpgt_epi32(lowGap, innerBelow), _mm256_cmpgt_epi32(innerAbove, highGap));
        const __m256i outerOut =
            _mm256_or_si256(_mm256_cmpgt_epi32(lowGap, outerBelow), _mm256_cmpgt_epi32(outerAbove, highGap));
        in |= clearLanes(_mm256_and_si256(innerOut, outerOut)) << (8 * h);
    }
    return _bzhi_u32(in, static_cast<unsigned>((inGroup + wordsPerBlock - 1) / wordsPerBlock));
}

// The words of a medium side's group in reach of each target: those whose
// word bounds reach it, in the blocks that the block scan and the piece's
// walk leave in reach of it. Where most pairs of blocks in reach have both
// in reach, as on a row of even mix, the bounds are taken two blocks a
// step 16 bits a lane, else a block a step.
[[gnu::always_inline]] inline WordsInReach wordsInReachAvx2(const SideInGroup& m) {
    // At most 16 blocks, as a group holds; their reach is scanBlocksAvx2's.
    const auto blocks = static_cast<unsigned>((m.wordCount + wordsPerBlock - 1) / wordsPerBlock);
    const std::uint32_t innerBlocks = _bzhi_u32(m.scanBlocks.inner, blocks) & m.walkBlocks;
    const std::uint32_t outerBlocks = _bzhi_u32(m.scanBlocks.outer, blocks) & m.walkBlocks;
    const std::uint32_t reaching = innerBlocks | outerBlocks;
    if (reaching == 0) return WordsInReach{};
    const std::uint32_t pairs = fullPairs(reaching);
    return pairs != 0 ? wordsByPairs(m, innerBlocks, outerBlocks, pairs) : wordsByBlocks(m, reaching);
}

// AVX2, a medium side over the words in reach of its group: the 64 offsets
// of each word tallied against the target it reaches. No word of a medium
// side reaches both targets: a word's bounds reach a target only if their
// top is at most 128 above it, and a medium side's targets are at least
// 16^2 - 8·16 + 8 = 136 apart. A small side's word may, and is compared
// with both. No count equals both targets, so a lane's byte gains at most
// 1 a word, and a group has 128. Gathering the words first keeps the
// branches to one loop a mask, where a test a block goes the wrong way on
// rows with a word or two of most blocks in reach (docs/design.md).
// The last word of a side's last group in the row, which may have fewer
// offsets, is counted apart.
std::uint64_t mediumAvx2(const SideInGroup& m) {
    const std::uint64_t last = m.wordCount - 1;
    const WordsAndLast in = splitLast(wordsInReachAvx2(m), m.wordCount, m.lastLength);
    const std::array<std::uint64_t, 2>& inner = in.before.inner;
    const std::array<std::uint64_t, 2>& outer = in.before.outer;
    std::uint64_t found = 0;
    if ((inner[0] | inner[1] | outer[0] | outer[1]) != 0) {
        WordTally tally{_mm256_setzero_si256(), _mm256_setzero_si256()};
        const unsigned char* second = m.counts + halfGroupBytes;
        // Where the words reach one target only, as on most rows for most
        // sides, it is set once.
        if ((inner[0] | inner[1]) == 0) {
            const __m256i target = _mm256_set1_epi8(static_cast<char>(m.bounds.outer));
            tallyWordsAvx2(m.counts, m.area, outer[0], target, tally);
            tallyWordsAvx2(second, m.area, outer[1], target, tally);
        } else if ((outer[0] | outer[1]) == 0) {
            const __m256i target = _mm256_set1_epi8(static_cast<char>(m.bounds.inner));
            tallyWordsAvx2(m.counts, m.area, inner[0], target, tally);
            tallyWordsAvx2(second, m.area, inner[1], target, tally);
        } else {
            tallyTargetsAvx2(m.counts, m, inner[0], outer[0], tally);
            tallyTargetsAvx2(second, m, inner[1], outer[1], tally);
        }
        found = byteSumAvx2(tally.low) + byteSumAvx2(tally.high);
    }
    const unsigned char* lastCounts = m.counts + 64 * last;
    const auto lastLength = static_cast<unsigned>(m.lastLength);
    if (in.innerLast) found += wordMatchesAvx2(lastCounts, m.area, m.bounds.inner, lastLength);
    if (in.outerLast) found += wordMatchesAvx2(lastCounts, m.area, m.bounds.outer, lastLength);
    return found;
}

// AVX2_EXCL_STOP
END_TARGET_REGION

}  // namespace
