// The AVX2 kernel set, for processors with AVX2, BMI and BMI2: 32 bytes or
// offsets a compare, and its own medium-side kernels (avx2_medium.hpp).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "../entry_points.hpp"
#include "../kernels.hpp"
#include "../row.hpp"
#include "avx2_bounds.hpp"
#include "avx2_medium.hpp"
#include "features.hpp"

namespace {

TARGET_REGION(AVX2_TARGET)
// AVX2_EXCL_START: only a processor with AVX2, BMI and BMI2 runs this set, and only a build that allows it

// AVX2, 32 bytes at a time, whitespace by table lookup.
ChunkMasks classifyAvx2(const unsigned char* bytes) {
    const __m256i table = _mm256_broadcastsi128_si256(spaceTableLane());
    ChunkMasks m{0, 0};
    for (unsigned half = 0; half < 2; ++half) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + std::size_t{32} * half));
        const auto x = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('X'))));
        const auto space = static_cast<std::uint32_t>(_mm256_movemask_epi8(spaceLanesAvx2(table, v)));
        m.x |= std::uint64_t{x} << (32 * half);
        m.space |= std::uint64_t{space} << (32 * half);
    }
    return m;
}

// Bits to 0 / -1 bytes for AVX2: byte j of the 32 bits goes to lanes 8j .. 8j + 7.
__m256i byteLanes(std::uint32_t bits) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                            2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bitOfLane = _mm256_set1_epi64x(static_cast<std::int64_t>(0x8040201008040201));
    __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), spread);
    return _mm256_cmpeq_epi8(_mm256_and_si256(v, bitOfLane), bitOfLane);
}

// AVX2, 32 steps at a time: prefix sums within each 128-bit lane, then the
// low lane's total added to the high lane.
[[gnu::noinline]] std::uint64_t
matchesAvx2(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
    const __m256i targetA = _mm256_set1_epi8(static_cast<char>(a));
    const __m256i targetB = _mm256_set1_epi8(static_cast<char>(b));
    std::uint64_t mask = 0;
    std::int64_t before = 0;
    for (unsigned half = 0; half < 2; ++half) {
        auto e = static_cast<std::uint32_t>(entering >> (32 * half));
        auto l = static_cast<std::uint32_t>(leaving >> (32 * half));
        __m256i step = _mm256_sub_epi8(byteLanes(l), byteLanes(e));
        __m256i sum = _mm256_add_epi8(step, _mm256_slli_si256(step, 1));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 2));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 4));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 8));
        __m256i lowTotal = _mm256_shuffle_epi8(sum, _mm256_set1_epi8(15));
        sum = _mm256_add_epi8(sum, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
        __m256i seen = _mm256_add_epi8(_mm256_set1_epi8(static_cast<char>(before)), _mm256_sub_epi8(sum, step));
        __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(seen, targetA), _mm256_cmpeq_epi8(seen, targetB));
        mask |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hit))} << (32 * half);
        before += std::popcount(e) - std::popcount(l);
    }
    return mask;
}

// AVX2, eight blocks and then sixteen a step, in two halves of eight with
// one test: a medium side's next group on a random row is mostly the
// first block looked at, while the scans of the large sides over a row
// whose mix changes are long.
std::uint64_t firstInReachAvx2(const Bounds& r, std::uint64_t from, std::uint64_t to) {
    if (from >= to) return to;
    const EightBeyond first = eightBeyond(r, from);
    std::uint32_t hit = clearLanes(_mm256_and_si256(first.inner, first.outer));
    if (to - from < 8) hit = _bzhi_u32(hit, static_cast<unsigned>(to - from));
    if (hit != 0) return from + static_cast<std::uint64_t>(std::countr_zero(hit));
    for (std::uint64_t b = from + 8; b < to; b += 16) {
        const EightBeyond low = eightBeyond(r, b);
        const EightBeyond high = eightBeyond(r, b + 8);
        hit = clearLanes(_mm256_and_si256(low.inner, low.outer)) | clearLanes(_mm256_and_si256(high.inner, high.outer))
                                                                       << 8;
        if (to - b < 16) hit = _bzhi_u32(hit, static_cast<unsigned>(to - b));
        if (hit != 0) return b + static_cast<std::uint64_t>(std::countr_zero(hit));
    }
    return to;
}

// AVX2, 32 offsets a compare.
std::uint64_t smallAvx2(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
    const __m256i a = _mm256_set1_epi8(static_cast<char>(inner));
    const __m256i b = _mm256_set1_epi8(static_cast<char>(outer));
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets; t += 32) {
        const __m256i x = windowCountsAvx2(counts + t, area);
        auto hit = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(x, b))));
        if (offsets - t < 32) hit = _bzhi_u32(hit, static_cast<unsigned>(offsets - t));
        found += static_cast<std::uint64_t>(std::popcount(hit));
    }
    return found;
}

// One small side's matches over 32 offsets, taken from their lanes'
// bytes: a compare sets a lane to -1. No count equals both targets, so
// the two compares add up to the matches. Sides 3 and 4 hold at most 16
// tiles, so one shuffle of a table of their targets' lanes looks them up.
template <int side>
[[gnu::always_inline]] inline __m256i tallySideAvx2(const unsigned char* at, __m256i start, __m256i tally) {
    constexpr auto inner = static_cast<int>(innerSize(side));
    constexpr auto outer = static_cast<int>(outerSize(side));
    const __m256i x = _mm256_sub_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + static_cast<std::size_t>(side * side))), start);
    if constexpr (side * side <= 16) {
        // A count of 16 looks up lane 0, which is no target.
        alignas(32) static constexpr std::array<char, 32> lanes = [] {
            std::array<char, 32> l{};
            for (std::size_t k = 0; k < l.size(); ++k)
                if (k % 16 == inner || k % 16 == outer) l[k] = -1;
            return l;
        }();
        return _mm256_sub_epi8(
            tally, _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.data())), x));
    }
    tally = _mm256_sub_epi8(tally, _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(inner))));
    return _mm256_sub_epi8(tally, _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(outer))));
}

// The sides first to last over `steps` steps of 32 offsets. A group's
// targets and tables stay in registers through the loop: all 13 sides' do
// not fit in 16, and loads of them at every step would be the bound.
template <int first, int... k>
[[gnu::always_inline]] inline __m256i
tallyGroupAvx2(const unsigned char* at, std::size_t steps, __m256i tally, std::integer_sequence<int, k...> /*sides*/) {
    for (std::size_t step = 0; step < steps; ++step, at += 32) {
        const __m256i start = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        ((tally = tallySideAvx2<first + k>(at, start, tally)), ...);
    }
    return tally;
}

template <std::int64_t first, std::int64_t last>
[[gnu::always_inline]] inline __m256i tallySidesAvx2(const unsigned char* at, std::size_t steps, __m256i tally) {
    return tallyGroupAvx2<static_cast<int>(first)>(
        at, steps, tally, std::make_integer_sequence<int, static_cast<int>(last - first + 1)>{});
}

// The AVX2 set's groups of small sides, by their last sides: each group's
// targets fit in the 16 registers at once, and so do the first two
// groups'.
constexpr std::array<std::int64_t, 6> avx2SideGroups{smallestSide - 1, 4, 7, 11, 13, 15};

// AVX2, the small sides to `dense` over 512 offsets at a time, a group of
// sides at a time; the first two groups go together. A lane's byte gains at
// most 13 a step, 208 over the 16 steps before it is emptied into the
// total.
std::uint64_t smallSidesAvx2(const unsigned char* counts, std::size_t offsets, std::int64_t dense) {
    constexpr auto limits = avx2SideGroups;
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets; t += 512) {
        const std::size_t steps = std::min<std::size_t>(16, (offsets - t) / 32);
        const unsigned char* at = counts + t;
        const __m256i none = _mm256_setzero_si256();
        __m256i tally = dense >= limits[2] ? tallySidesAvx2<smallestSide, limits[2]>(at, steps, none)
                                           : tallySidesAvx2<smallestSide, limits[1]>(at, steps, none);
        if (dense >= limits[3]) tally = tallySidesAvx2<limits[2] + 1, limits[3]>(at, steps, tally);
        if (dense >= limits[4]) tally = tallySidesAvx2<limits[3] + 1, limits[4]>(at, steps, tally);
        if (dense >= limits[5]) tally = tallySidesAvx2<limits[4] + 1, limits[5]>(at, steps, tally);
        found += byteSumAvx2(tally);
    }
    return found;
}

// AVX2, eight tiles of the kind at a time, in 32-bit lanes, as
// rareWindowsAvx512 takes sixteen: positions and areas are below 2^31, so
// a window's bounds are too, and a lane's sum holds at most the
// stretch's offsets.
std::uint64_t rareWindowsAvx2(const RareStretch& r) {
    const __m256i area = _mm256_set1_epi32(static_cast<int>(r.area));
    const __m256i last = _mm256_set1_epi32(static_cast<int>(r.stop - 1));
    __m256i found = _mm256_setzero_si256();
    // From the second tile on, where every load is within both runs.
    std::uint64_t k = 1;
    const std::int64_t shift = r.endShift;
    if (shift >= 0)
        for (; k + 8 <= r.startCount && static_cast<std::int64_t>(k + 8) + shift <= r.endCount; k += 8) {
            const auto e = static_cast<std::uint64_t>(static_cast<std::int64_t>(k) + shift);
            const __m256i after =
                _mm256_max_epi32(eight32(r.starts + k - 1), _mm256_sub_epi32(eight32(r.ends + e - 1), area));
            const __m256i upTo = _mm256_min_epi32(
                _mm256_min_epi32(eight32(r.starts + k), _mm256_sub_epi32(eight32(r.ends + e), area)), last);
            found = _mm256_add_epi32(found,
                                     _mm256_and_si256(_mm256_cmpgt_epi32(upTo, after), _mm256_sub_epi32(upTo, after)));
        }
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(found), _mm256_extracti128_si256(found, 1));
    const __m128i pairs = _mm_add_epi32(half, _mm_unpackhi_epi64(half, half));
    std::uint64_t sum = rareWindowsAt(r, 0) + static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                                                  _mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_srli_epi64(pairs, 32)))));
    for (; k <= r.startCount; ++k) sum += rareWindowsAt(r, k);
    return sum;
}

// Minus the X tiles below each bit within its 64-bit lane, from `bits`, a
// byte of 0 or -1 a bit.
[[gnu::always_inline]] inline __m256i minusBelow(__m256i bits) {
    __m256i sum = _mm256_slli_epi64(bits, 8);
    sum = _mm256_add_epi8(sum, _mm256_slli_epi64(sum, 8));
    sum = _mm256_add_epi8(sum, _mm256_slli_epi64(sum, 16));
    return _mm256_add_epi8(sum, _mm256_slli_epi64(sum, 32));
}

// AVX2, 64 offsets at a time: each bit of a word spread to a byte of 0
// or -1, summed within its tile byte's 64-bit lane, and each lane started
// from the X tiles before its tile byte, whose popcounts are summed in the
// integer registers.
void tableAvx2(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start) {
    const std::uint64_t* words = row.words + from / 64;
    const __m256i lowBytes = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                              3, 3, 3, 3, 3, 3, 3);
    const __m256i highBytes = _mm256_add_epi8(lowBytes, _mm256_set1_epi8(4));
    const __m256i eachBit = _mm256_set1_epi64x(static_cast<std::int64_t>(0x8040201008040201));
    unsigned before = start;
    for (std::size_t t = 0; t < size; t += 64, ++words) {
        const std::uint64_t w = *words;
        // Each byte's popcount, at most 8, in its byte; the sums of those
        // below each byte, at most 56, carry nothing.
        std::uint64_t v = w - (w >> 1 & 0x5555555555555555);
        v = (v & 0x3333333333333333) + (v >> 2 & 0x3333333333333333);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0F;
        const __m256i starts = _mm256_add_epi8(_mm256_set1_epi64x(static_cast<std::int64_t>(v * eachByte << 8)),
                                               _mm256_set1_epi8(static_cast<char>(before)));
        const __m256i all = _mm256_set1_epi64x(static_cast<std::int64_t>(w));
        const __m256i low = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(all, lowBytes), eachBit), eachBit);
        const __m256i high = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(all, highBytes), eachBit), eachBit);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts + t),
                            _mm256_sub_epi8(_mm256_shuffle_epi8(starts, lowBytes), minusBelow(low)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts + t + 32),
                            _mm256_sub_epi8(_mm256_shuffle_epi8(starts, highBytes), minusBelow(high)));
        before += static_cast<unsigned>(std::popcount(w));
    }
}

struct Avx2Kernels : DefaultKernels<Avx2Kernels> {
    static constexpr std::string_view name = "x86-64 AVX2";
    static constexpr std::string_view key = "avx2";
    static constexpr auto runs = runsAvx2;

    static ChunkMasks classify(const unsigned char* bytes) { return classifyAvx2(bytes); }
    static std::uint64_t match(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
        return matchesAvx2(entering, leaving, a, b);
    }
    static std::uint64_t rareWindows(const RareStretch& r) { return rareWindowsAvx2(r); }
    // Eight tiles a step, as the AVX-512 set takes sixteen: see its rareShare.
    static constexpr std::int64_t rareShare = 128;
    static std::uint64_t firstInReach(const Bounds& r, std::uint64_t from, std::uint64_t to) {
        return firstInReachAvx2(r, from, to);
    }
    static std::uint64_t
    small(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
        return smallAvx2(counts, offsets, area, inner, outer);
    }
    static std::uint64_t smallSides(const unsigned char* counts, std::size_t offsets, std::int64_t dense) {
        return smallSidesAvx2(counts, offsets, dense);
    }
    static constexpr auto denseLimits = avx2SideGroups;
    static void
    table(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start) {
        tableAvx2(row, from, size, counts, start);
    }
    static std::uint64_t
    blockScan(const SideInPiece& p, const Blocks16& blocks16, std::uint64_t b, BlocksInReach& scanned) {
        return scanBlocksAvx2(p, blocks16, b, scanned);
    }
    static constexpr bool scansBlocks16 = true;
    static std::uint64_t medium(const SideInGroup& m) { return mediumAvx2(m); }
    // What the medium kernel compares, for the kernel tests.
    static WordsInReach wordsInReach(const SideInGroup& m) { return wordsInReachAvx2(m); }
    static std::uint32_t
    walkReach(const PieceWalk& walk, const SideInPiece& p, std::uint64_t g, std::uint64_t inGroup) {
        return walkReachAvx2(walk, p, g, inGroup);
    }

    KERNEL_SET_ENTRY_POINTS(Avx2Kernels)
};

// AVX2_EXCL_STOP
END_TARGET_REGION

}  // namespace
