// The AVX-512 kernel set, for processors with AVX-512 BW and VL, VBMI,
// VPOPCNTDQ and DQ (Ice Lake and Zen 4 on): 64 bytes or offsets a compare,
// straight to masks. It takes the whitespace table of common/bytes.hpp,
// and the AVX2 set's block scan.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "../entry_points.hpp"
#include "../kernels.hpp"
#include "../row.hpp"
#include "avx2.hpp"
#include "features.hpp"

namespace {

TARGET_REGION(AVX512_TARGET)
// VBMI_EXCL_START: only a processor with AVX-512, VBMI and VPOPCNTDQ runs this set

// The X counts, modulo 256, of the windows of `area` tiles at the 64
// offsets from `at` of the byte table.
[[gnu::always_inline]] inline __m512i windowCountsAvx512(const unsigned char* at, std::size_t area) {
    return _mm512_sub_epi8(_mm512_loadu_si512(at + area), _mm512_loadu_si512(at));
}

// AVX-512, all 64 bytes straight to masks.
ChunkMasks classifyAvx512(const unsigned char* bytes) {
    const __m512i table = _mm512_broadcast_i32x4(spaceTableLane());
    __m512i v = _mm512_loadu_si512(bytes);
    return ChunkMasks{_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('X')), spaceMaskAvx512(table, v)};
}
// AVX-512BW, all 64 steps at once: prefix sums within each 128-bit lane,
// then the totals of the lanes below added in, one and two lanes up.
[[gnu::always_inline]] inline std::uint64_t
matchMaskAvx512(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
    __m512i step = _mm512_sub_epi8(_mm512_movm_epi8(leaving), _mm512_movm_epi8(entering));
    __m512i sum = _mm512_add_epi8(step, _mm512_bslli_epi128(step, 1));
    sum = _mm512_add_epi8(sum, _mm512_bslli_epi128(sum, 2));
    sum = _mm512_add_epi8(sum, _mm512_bslli_epi128(sum, 4));
    sum = _mm512_add_epi8(sum, _mm512_bslli_epi128(sum, 8));
    const __m512i zero = _mm512_setzero_si512();
    __m512i below = _mm512_alignr_epi64(_mm512_shuffle_epi8(sum, _mm512_set1_epi8(15)), zero, 6);
    below = _mm512_add_epi8(below, _mm512_alignr_epi64(below, zero, 6));
    below = _mm512_add_epi8(below, _mm512_alignr_epi64(below, zero, 4));
    __m512i seen = _mm512_sub_epi8(_mm512_add_epi8(sum, below), step);
    return _mm512_cmpeq_epi8_mask(seen, _mm512_set1_epi8(static_cast<char>(a))) |
           _mm512_cmpeq_epi8_mask(seen, _mm512_set1_epi8(static_cast<char>(b)));
}

[[gnu::noinline]] std::uint64_t
matchesAvx512(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
    return matchMaskAvx512(entering, leaving, a, b);
}

// Lanes of 64 bits moved `by` lanes up, zeros below.
template <int by>
[[gnu::always_inline]] inline __m512i lanesUp(__m512i v) {
    return _mm512_maskz_alignr_epi64(static_cast<__mmask8>(0xFF << by), v, v, 8 - by);
}

// AVX-512, eight chunks at once: their 64-bit windows from the two
// streams, their popcounts, the distances at the start of each chunk by a
// prefix sum of the changes, and the reach of each chunk compared at once.
// It passes over whole groups of eight, and stops before the first chunk
// where the nearer target is `within` or more away, the first one too, or
// where fewer than eight are left.
Slide skimAvx512(const std::uint64_t* enteringWords, std::uint64_t enteringShift, const std::uint64_t* leavingWords,
                 std::uint64_t chunks, std::int64_t a, std::int64_t b, std::int64_t within) {
    const __m128i eRight = _mm_cvtsi64_si128(static_cast<std::int64_t>(enteringShift));
    const __m128i eLeft = _mm_cvtsi64_si128(static_cast<std::int64_t>(64 - enteringShift));
    const __m512i full = _mm512_set1_epi64(64);
    const __m512i far = _mm512_set1_epi64(within);
    const __m512i last = _mm512_set1_epi64(7);
    // The distances at the start of the group, in every lane, and the X
    // tiles that entered and left over the groups passed, lane by lane.
    __m512i da = _mm512_set1_epi64(a);
    __m512i db = _mm512_set1_epi64(b);
    __m512i xEntered = _mm512_setzero_si512();
    __m512i xLeft = _mm512_setzero_si512();
    std::uint64_t c = 0;
    std::int64_t found = 0;
    for (; c + 8 <= chunks; c += 8) {
        const std::uint64_t* e = enteringWords + c;
        const std::uint64_t* l = leavingWords + c;
        __m512i entering = _mm512_or_si512(_mm512_srl_epi64(_mm512_loadu_si512(e), eRight),
                                           _mm512_sll_epi64(_mm512_loadu_si512(e + 1), eLeft));
        __m512i leaving = _mm512_loadu_si512(l);
        __m512i in = _mm512_popcnt_epi64(entering);
        __m512i out = _mm512_popcnt_epi64(leaving);
        __m512i change = _mm512_sub_epi64(in, out);
        __m512i sum = _mm512_add_epi64(change, lanesUp<1>(change));
        sum = _mm512_add_epi64(sum, lanesUp<2>(sum));
        sum = _mm512_add_epi64(sum, lanesUp<4>(sum));
        __m512i before = _mm512_sub_epi64(sum, change);
        __m512i ca = _mm512_sub_epi64(da, before);
        __m512i cb = _mm512_sub_epi64(db, before);
        __m512i rise = _mm512_min_epi64(in, _mm512_sub_epi64(full, out));
        __m512i fall = _mm512_sub_epi64(_mm512_setzero_si512(), _mm512_min_epi64(out, _mm512_sub_epi64(full, in)));
        const __mmask8 reachA = _mm512_cmple_epi64_mask(ca, rise) & _mm512_cmpge_epi64_mask(ca, fall);
        const __mmask8 reachB = _mm512_cmple_epi64_mask(cb, rise) & _mm512_cmpge_epi64_mask(cb, fall);
        const __mmask8 stop =
            _mm512_cmpge_epi64_mask(_mm512_min_epi64(_mm512_abs_epi64(ca), _mm512_abs_epi64(cb)), far);
        // Lanes before the first stop are passed over.
        const auto pass = static_cast<__mmask8>(stop == 0 ? 0xFF : (1U << std::countr_zero(unsigned{stop})) - 1);
        if (const unsigned inReach = (reachA | reachB) & pass; inReach != 0) {
            alignas(64) std::uint64_t enteringLanes[8];
            alignas(64) std::uint64_t leavingLanes[8];
            alignas(64) std::int64_t toA[8];
            alignas(64) std::int64_t toB[8];
            _mm512_store_si512(enteringLanes, entering);
            _mm512_store_si512(leavingLanes, leaving);
            _mm512_store_si512(toA, _mm512_mask_blend_epi64(reachA, _mm512_set1_epi64(noTarget), ca));
            _mm512_store_si512(toB, _mm512_mask_blend_epi64(reachB, _mm512_set1_epi64(noTarget), cb));
            for (unsigned lanes = inReach; lanes != 0; lanes &= lanes - 1) {
                const auto j = static_cast<unsigned>(std::countr_zero(lanes));
                found += std::popcount(matchMaskAvx512(enteringLanes[j], leavingLanes[j], toA[j], toB[j]));
            }
        }
        if (stop != 0) {
            xEntered = _mm512_mask_add_epi64(xEntered, pass, xEntered, in);
            xLeft = _mm512_mask_add_epi64(xLeft, pass, xLeft, out);
            c += static_cast<std::uint64_t>(std::popcount(unsigned{pass}));
            return Slide{.chunks = c,
                         .xEntered = _mm512_reduce_add_epi64(xEntered),
                         .xLeft = _mm512_reduce_add_epi64(xLeft),
                         .found = found};
        }
        xEntered = _mm512_add_epi64(xEntered, in);
        xLeft = _mm512_add_epi64(xLeft, out);
        const __m512i total = _mm512_permutexvar_epi64(last, sum);
        da = _mm512_sub_epi64(da, total);
        db = _mm512_sub_epi64(db, total);
    }
    return Slide{.chunks = c,
                 .xEntered = _mm512_reduce_add_epi64(xEntered),
                 .xLeft = _mm512_reduce_add_epi64(xLeft),
                 .found = found};
}
// AVX-512, sixteen tiles of the kind at a time, in 32-bit lanes:
// positions and areas are below 2^31, so a window's bounds are too, and
// the offsets of one tile, fewer than 2^31, are taken only where its
// bounds leave some. A lane's sum holds at most the stretch's offsets.
std::uint64_t rareWindowsAvx512(const RareStretch& r) {
    const auto* starts = reinterpret_cast<const int*>(r.starts);
    const auto* ends = reinterpret_cast<const int*>(r.ends);
    const __m512i area = _mm512_set1_epi32(static_cast<int>(r.area));
    const __m512i last = _mm512_set1_epi32(static_cast<int>(r.stop - 1));
    __m512i found = _mm512_setzero_si512();
    // From the second tile on, where every load is within both runs.
    std::uint64_t k = 1;
    const std::int64_t shift = r.endShift;
    if (shift >= 0)
        for (; k + 16 <= r.startCount && static_cast<std::int64_t>(k + 16) + shift <= r.endCount; k += 16) {
            const std::int64_t e = static_cast<std::int64_t>(k) + shift;
            const __m512i after = _mm512_max_epi32(_mm512_loadu_si512(starts + k - 1),
                                                   _mm512_sub_epi32(_mm512_loadu_si512(ends + e - 1), area));
            const __m512i upTo = _mm512_min_epi32(
                _mm512_min_epi32(_mm512_loadu_si512(starts + k), _mm512_sub_epi32(_mm512_loadu_si512(ends + e), area)),
                last);
            found = _mm512_mask_add_epi32(found, _mm512_cmpgt_epi32_mask(upTo, after), found,
                                          _mm512_sub_epi32(upTo, after));
        }
    std::uint64_t sum = rareWindowsAt(r, 0) + static_cast<std::uint64_t>(_mm512_reduce_add_epi32(found));
    for (; k <= r.startCount; ++k) sum += rareWindowsAt(r, k);
    return sum;
}
// AVX-512, sixteen blocks a step.
std::uint64_t firstInReachAvx512(const Bounds& r, std::uint64_t from, std::uint64_t to) {
    const __m512i inner = _mm512_set1_epi32(static_cast<int>(r.inner));
    const __m512i outer = _mm512_set1_epi32(static_cast<int>(r.outer));
    const __m512i upSlack = _mm512_set1_epi32(static_cast<int>(r.upSlack));
    const __m512i downSlack = _mm512_set1_epi32(static_cast<int>(r.downSlack));
    for (std::uint64_t b = from; b < to; b += 16) {
        const __m512i upper = _mm512_sub_epi32(_mm512_loadu_si512(r.ends + b + 2), _mm512_loadu_si512(r.starts + b));
        const __m512i lower = _mm512_sub_epi32(_mm512_loadu_si512(r.ends + b), _mm512_loadu_si512(r.starts + b + 1));
        std::uint32_t hit = (_mm512_cmple_epu32_mask(_mm512_sub_epi32(upper, inner), upSlack) &
                             _mm512_cmple_epu32_mask(_mm512_sub_epi32(inner, lower), downSlack)) |
                            (_mm512_cmple_epu32_mask(_mm512_sub_epi32(upper, outer), upSlack) &
                             _mm512_cmple_epu32_mask(_mm512_sub_epi32(outer, lower), downSlack));
        if (to - b < 16) hit = _bzhi_u32(hit, static_cast<unsigned>(to - b));
        if (hit != 0) return b + static_cast<std::uint64_t>(std::countr_zero(hit));
    }
    return to;
}
// AVX-512, 64 offsets a compare.
std::uint64_t smallAvx512(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
    const __m512i a = _mm512_set1_epi8(static_cast<char>(inner));
    const __m512i b = _mm512_set1_epi8(static_cast<char>(outer));
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets; t += 64) {
        const __m512i x = windowCountsAvx512(counts + t, area);
        std::uint64_t hit = _mm512_cmpeq_epi8_mask(x, a) | _mm512_cmpeq_epi8_mask(x, b);
        if (offsets - t < 64) hit = _bzhi_u64(hit, static_cast<unsigned>(offsets - t));
        found += static_cast<std::uint64_t>(std::popcount(hit));
    }
    return found;
}

// The X counts, modulo 256, of a small side's windows at the 64 offsets
// from `at`, whose counts before them are `start`, loaded once for every
// side.
template <int side>
[[gnu::always_inline]] inline __m512i sideCountsAvx512(const unsigned char* at, __m512i start) {
    return _mm512_sub_epi8(_mm512_loadu_si512(at + static_cast<std::size_t>(side * side)), start);
}

// One small side's matches over 64 offsets, added to their lanes' bytes.
template <int side>
[[gnu::always_inline]] inline __m512i tallySide(const unsigned char* at, __m512i start, __m512i tally) {
    const __m512i x = sideCountsAvx512<side>(at, start);
    const __mmask64 hit = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(innerSize(side)))) |
                          _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(outerSize(side))));
    return _mm512_mask_add_epi8(tally, hit, tally, _mm512_set1_epi8(1));
}

// A side whose window counts are below 128 looks its count up in a table
// of 128 lanes, 1 on the two targets: one permute (VBMI), where the two
// compares into masks and the masked add of tallySide each take a port
// that fewer instructions share. Counts of 128 up are looked up by their
// low 7 bits, which for sides 12 and 13 no count that a window can hold
// shares with a target: side 13 holds up to 169 tiles, and 169 - 128 is
// below its targets 48 and 121. Sides 14 and 15 compare.
template <int side, int half>
constexpr std::array<char, 64> targetLanes = [] {
    std::array<char, 64> lanes{};
    for (const auto target : {static_cast<int>(innerSize(side)), static_cast<int>(outerSize(side))})
        if (target / 64 == half) lanes[static_cast<std::size_t>(target % 64)] = 1;
    return lanes;
}();

template <int side>
[[gnu::always_inline]] inline __m512i tallySideVbmi(const unsigned char* at, __m512i start, __m512i tally) {
    const __m512i x = sideCountsAvx512<side>(at, start);
    const __m512i low = _mm512_loadu_si512(targetLanes<side, 0>.data());
    if constexpr (side * side < 64) return _mm512_add_epi8(tally, _mm512_permutexvar_epi8(x, low));
    if constexpr (side <= 13)
        return _mm512_add_epi8(tally,
                               _mm512_permutex2var_epi8(low, x, _mm512_loadu_si512(targetLanes<side, 1>.data())));
    return tallySide<side>(at, start, tally);
}

template <int... fromSmallest>
[[gnu::always_inline]] inline __m512i
tallySidesVbmi(const unsigned char* at, __m512i tally, std::integer_sequence<int, fromSmallest...> /*sides*/) {
    const __m512i start = _mm512_loadu_si512(at);
    ((tally = tallySideVbmi<fromSmallest + static_cast<int>(smallestSide)>(at, start, tally)), ...);
    return tally;
}

// Every small side over 64 offsets a step. A match adds 1 to its lane's
// byte, at most 13 a step, so the bytes are emptied into the total every
// 16 steps, before they could pass 255. The set asks for every small side
// at every offset (see leastMedium), so `dense` is always the largest.
std::uint64_t smallSidesAvx512(const unsigned char* counts, std::size_t offsets) {
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets;) {
        __m512i tally = _mm512_setzero_si512();
        for (const std::size_t end = std::min(offsets, t + std::size_t{16} * 64); t < end; t += 64)
            tally = tallySidesVbmi(counts + t, tally,
                                   std::make_integer_sequence<int, largestSmallSide - smallestSide + 1>{});
        found += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(_mm512_sad_epu8(tally, _mm512_setzero_si512())));
    }
    return found;
}
// The matches of the words of `inReach`, bit k for word k from `counts`,
// each compared with the one target that its bounds reach (no word reaches
// both; see mediumAvx2): inner where its bit of `innerWords` is set.
[[gnu::always_inline]] inline std::uint64_t matchingWords(const unsigned char* counts, std::size_t area,
                                                          std::uint64_t inReach, std::uint64_t innerWords,
                                                          std::uint32_t inner, std::uint32_t outer) {
    std::uint64_t found = 0;
    for (std::uint64_t bits = inReach; bits != 0; bits &= bits - 1) {
        const auto k = static_cast<unsigned>(std::countr_zero(bits));
        const std::uint32_t target = (innerWords >> k & 1) != 0 ? inner : outer;
        const __m512i x = windowCountsAvx512(counts + std::size_t{64} * k, area);
        found += static_cast<std::uint64_t>(
            std::popcount(_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(target)))));
    }
    return found;
}

// AVX-512, a medium side over a group: the word bounds of 32 words a
// compare, 16 bits a lane as mediumAvx2 takes them, gathered into masks of
// the words in reach, then the 64 offsets of each word in reach compared
// at once with the target it reaches. Gathering first makes two loops a
// group, where a loop for each target and 16 words would make up to 16 of
// a few words each, whose branches cost most on rows where a few words of
// most groups are in reach. The last word of a side's last group in the
// row, which may have fewer offsets, is counted apart.
// One mask of the words in either target's reach, not WordsInReach: fewer
// steps a visit, which this set's visits feel (docs/design.md).
std::uint64_t mediumAvx512(const SideInGroup& m) {
    const Bounds& r = m.bounds;
    const __m512i inner = _mm512_set1_epi16(static_cast<short>(r.inner));
    const __m512i outer = _mm512_set1_epi16(static_cast<short>(r.outer));
    const __m512i upSlack = _mm512_set1_epi16(static_cast<short>(r.upSlack));
    const __m512i downSlack = _mm512_set1_epi16(static_cast<short>(r.downSlack));
    const Bounds16 samples = bounds16(r, m.starts16);
    const std::uint16_t* starts = samples.starts;
    const std::uint16_t* ends = samples.ends;
    // Bit k % 64 of [k / 64] for word k of the group.
    std::array<std::uint64_t, 2> inReach{};
    std::array<std::uint64_t, 2> innerWords{};
    for (std::uint64_t b = 0; b < m.wordCount; b += 32) {
        const __m512i upper = _mm512_sub_epi16(_mm512_loadu_si512(ends + b + 2), _mm512_loadu_si512(starts + b));
        const __m512i lower = _mm512_sub_epi16(_mm512_loadu_si512(ends + b), _mm512_loadu_si512(starts + b + 1));
        const std::uint64_t toInner = _mm512_cmple_epu16_mask(_mm512_sub_epi16(upper, inner), upSlack) &
                                      _mm512_cmple_epu16_mask(_mm512_sub_epi16(inner, lower), downSlack);
        const std::uint64_t toOuter = _mm512_cmple_epu16_mask(_mm512_sub_epi16(upper, outer), upSlack) &
                                      _mm512_cmple_epu16_mask(_mm512_sub_epi16(outer, lower), downSlack);
        inReach[b / 64] |= (toInner | toOuter) << (b % 64);
        innerWords[b / 64] |= toInner << (b % 64);
    }
    // Only the group's words; bzhi keeps all 64 bits from an index of 64 on.
    inReach[0] = _bzhi_u64(inReach[0], static_cast<unsigned>(m.wordCount));
    inReach[1] = _bzhi_u64(inReach[1], static_cast<unsigned>(m.wordCount > 64 ? m.wordCount - 64 : 0));
    // Nothing is apart in a whole group, as splitLast takes it.
    const std::uint64_t last = m.wordCount - 1;
    const bool whole = m.wordCount == groupWords && m.lastLength == 64;
    const std::uint64_t lastBit = whole ? 0 : std::uint64_t{1} << (last % 64);
    const bool lastIn = (inReach[last / 64] & lastBit) != 0;
    inReach[last / 64] &= ~lastBit;
    // A call a half, not a loop over the halves: GCC keeps such a loop,
    // and both halves then share one copy of the word loop and its exit.
    std::uint64_t found = matchingWords(m.counts, m.area, inReach[0], innerWords[0], r.inner, r.outer) +
                          matchingWords(m.counts + halfGroupBytes, m.area, inReach[1], innerWords[1], r.inner, r.outer);
    if (lastIn) {
        const __m512i x = windowCountsAvx512(m.counts + 64 * last, m.area);
        const auto target = static_cast<char>((innerWords[last / 64] & lastBit) != 0 ? r.inner : r.outer);
        const std::uint64_t hit = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(target));
        found += static_cast<std::uint64_t>(std::popcount(_bzhi_u64(hit, static_cast<unsigned>(m.lastLength))));
    }
    return found;
}

// 64 offsets at a time, with no shuffle across lanes and nothing moved
// from the integer registers: the offsets of each byte of a word counted
// by a multiply within its 64-bit lane (DQ), and the X tiles before the
// byte, the word's low bytes, by a popcount in the lane (VPOPCNTDQ), to
// which the tiles before the word are added. Their low byte is spread over
// the lane's 8 bytes.
void tableAvx512(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start) {
    const std::uint64_t* words = row.words + from / 64;
    const __m512i lowBytes =
        _mm512_set_epi64(0x00FFFFFFFFFFFFFF, 0x0000FFFFFFFFFFFF, 0x000000FFFFFFFFFF, 0x00000000FFFFFFFF,
                         0x0000000000FFFFFF, 0x000000000000FFFF, 0x00000000000000FF, 0);
    // The low byte of each 64-bit lane, as pshufb numbers the bytes of a 128-bit lane.
    const __m512i lowByte =
        _mm512_set_epi64(0x0808080808080808, 0, 0x0808080808080808, 0, 0x0808080808080808, 0, 0x0808080808080808, 0);
    const __m512i eachByteLane = _mm512_set1_epi64(static_cast<std::int64_t>(eachByte));
    const __m512i one = _mm512_set1_epi8(1);
    // The X tiles before the word, in every 64-bit lane.
    __m512i before = _mm512_set1_epi64(start);
    for (std::size_t t = 0; t < size; t += 64, ++words) {
        const __m512i word = _mm512_set1_epi64(static_cast<std::int64_t>(*words));
        const __m512i bit = _mm512_maskz_mov_epi8(_cvtu64_mask64(*words), one);
        // No byte of the product passes 8, so nothing carries between bytes.
        const __m512i inByte = _mm512_sub_epi8(_mm512_mullo_epi64(bit, eachByteLane), bit);
        const __m512i beforeByte = _mm512_add_epi64(_mm512_popcnt_epi64(_mm512_and_si512(word, lowBytes)), before);
        _mm512_storeu_si512(counts + t, _mm512_add_epi8(inByte, _mm512_shuffle_epi8(beforeByte, lowByte)));
        before = _mm512_add_epi64(before, _mm512_popcnt_epi64(word));
    }
}

struct Avx512Kernels : DefaultKernels<Avx512Kernels> {
    static constexpr std::string_view name = "x86-64 AVX-512 with VBMI and VPOPCNTDQ";
    static constexpr std::string_view key = "avx512";
    static constexpr auto runs = runsAvx512;

    static ChunkMasks classify(const unsigned char* bytes) { return classifyAvx512(bytes); }
    static std::uint64_t match(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
        return matchesAvx512(entering, leaving, a, b);
    }
    // Groups of eight chunks by the skim, and what it leaves a chunk a step.
    static Slide slide(const std::uint64_t* enteringWords, std::uint64_t enteringShift,
                       const std::uint64_t* leavingWords, std::uint64_t chunks, std::int64_t a, std::int64_t b,
                       std::int64_t within) {
        const Slide s = skimAvx512(enteringWords, enteringShift, leavingWords, chunks, a, b, within);
        const std::int64_t change = s.xEntered - s.xLeft;
        if (s.chunks == chunks || (s.chunks > 0 && std::min(std::abs(a - change), std::abs(b - change)) >= within))
            return s;
        const Slide rest = DefaultKernels::slide(enteringWords + s.chunks, enteringShift, leavingWords + s.chunks,
                                                 chunks - s.chunks, a - change, b - change, within);
        return Slide{.chunks = s.chunks + rest.chunks,
                     .xEntered = s.xEntered + rest.xEntered,
                     .xLeft = s.xLeft + rest.xLeft,
                     .found = s.found + rest.found};
    }
    static std::uint64_t rareWindows(const RareStretch& r) { return rareWindowsAvx512(r); }
    // Sixteen tiles a step: a stretch costs less by its tiles than by its
    // slide's chunks where they are one in 128 or fewer (docs/design.md).
    static constexpr std::int64_t rareShare = 128;
    static std::uint64_t firstInReach(const Bounds& r, std::uint64_t from, std::uint64_t to) {
        return firstInReachAvx512(r, from, to);
    }
    static std::uint64_t
    small(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
        return smallAvx512(counts, offsets, area, inner, outer);
    }
    static std::uint64_t smallSides(const unsigned char* counts, std::size_t offsets, std::int64_t /*dense*/) {
        return smallSidesAvx512(counts, offsets);
    }
    static void
    table(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start) {
        tableAvx512(row, from, size, counts, start);
    }
    // The AVX2 set's block scan, 16 blocks a compare from the piece's
    // samples modulo 2^16.
    static std::uint64_t
    blockScan(const SideInPiece& p, const Blocks16& blocks16, std::uint64_t b, BlocksInReach& scanned) {
        return scanBlocksAvx2(p, blocks16, b, scanned);
    }
    static constexpr bool scansBlocks16 = true;
    // No piece's walk: a visit of this set's costs less than the walk's
    // question and the walk's making (docs/design.md).
    static constexpr bool walksPieces = false;
    static std::uint64_t medium(const SideInGroup& m) { return mediumAvx512(m); }
    // Every small side is counted at every offset: mediumAvx512 compares a
    // word with one target, which holds for the medium sides only.
    static constexpr std::int64_t leastMedium = largestSmallSide + 1;

    KERNEL_SET_ENTRY_POINTS(Avx512Kernels)
};

// VBMI_EXCL_STOP
END_TARGET_REGION

}  // namespace
