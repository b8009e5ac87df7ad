// The AVX2 set's bounds: the block and word bounds of a side, 8 lanes of
// 32 bits or 16 lanes of 16, and the X counts of 32 windows from the byte
// table, and the sum of a vector's bytes. Part of the AVX2 set (avx2.hpp),
// whose target they share; its block scans and its medium kernels take
// them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../kernels.hpp"
#include "features.hpp"

namespace {

TARGET_REGION(AVX2_TARGET)
// AVX2_EXCL_START: only a processor with AVX2, BMI and BMI2 runs this set, and only a build that allows it

// The X counts, modulo 256, of the windows of `area` tiles at the 32
// offsets from `at` of the byte table.
[[gnu::always_inline]] inline __m256i windowCountsAvx2(const unsigned char* at, std::size_t area) {
    return _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + area)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

// The sum of the 32 bytes of v.
[[gnu::always_inline]] inline std::uint64_t byteSumAvx2(__m256i v) {
    const __m256i sums = _mm256_sad_epu8(v, _mm256_setzero_si256());
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1));
}

// Eight 32-bit lanes from `at`: samples, or the rarer tiles' positions.
__m256i eight32(const std::uint32_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

// Which of the eight blocks from b on the bounds of r leave each target
// out of reach, as lanes of all ones.
struct EightBeyond {
    __m256i inner;
    __m256i outer;
};

// The lanes whose counts in reach, from `least` to `most`, leave out
// `target`.
[[gnu::always_inline]] inline __m256i beyondLanes(__m256i least, __m256i most, std::uint32_t target) {
    const __m256i t = _mm256_set1_epi32(static_cast<int>(target));
    return _mm256_or_si256(_mm256_cmpgt_epi32(least, t), _mm256_cmpgt_epi32(t, most));
}

// A block's bounds reach a target from the greater of upper - upSlack and
// lower to the lesser of upper and lower + downSlack (see Bounds),
// taken once for both targets. Both bounds are X counts, below 2^31;
// lower is at most the area, at most 46340^2, and a slack at most two
// groups' tiles, 2^14: no sum or difference leaves the signed lanes.
[[gnu::always_inline]] inline EightBeyond eightBeyond(const Bounds& r, std::uint64_t b) {
    const __m256i upper = _mm256_sub_epi32(eight32(r.ends + b + 2), eight32(r.starts + b));
    const __m256i lower = _mm256_sub_epi32(eight32(r.ends + b), eight32(r.starts + b + 1));
    const __m256i least =
        _mm256_max_epi32(_mm256_sub_epi32(upper, _mm256_set1_epi32(static_cast<int>(r.upSlack))), lower);
    const __m256i most =
        _mm256_min_epi32(upper, _mm256_add_epi32(lower, _mm256_set1_epi32(static_cast<int>(r.downSlack))));
    return EightBeyond{beyondLanes(least, most, r.inner), beyondLanes(least, most, r.outer)};
}

// The lanes of the eight that are clear, a bit each.
[[gnu::always_inline]] inline std::uint32_t clearLanes(__m256i lanes) {
    return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes))) ^ 0xFFU;
}

[[gnu::always_inline]] inline __m256i sixteenCounts(const std::uint16_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Zero in the lanes of 16 where `target` lies within upSlack below
// `upper` and within downSlack above `lower`, each difference taken as
// unsigned, as `inReach` takes them.
[[gnu::always_inline]] inline __m256i
sixteenBeyond(__m256i upper, __m256i lower, __m256i target, __m256i upSlack, __m256i downSlack) {
    return _mm256_or_si256(_mm256_subs_epu16(_mm256_sub_epi16(upper, target), upSlack),
                           _mm256_subs_epu16(_mm256_sub_epi16(target, lower), downSlack));
}

// A side's bounds over samples modulo 2^16, from `starts`, those of
// Bounds::starts: the ends' samples lie as far past them as the whole
// samples do. The AVX2 and AVX-512 kernels take them 16 bits a lane.
struct Bounds16 {
    const std::uint16_t* starts;
    const std::uint16_t* ends;
};

[[gnu::always_inline]] inline Bounds16 bounds16(const Bounds& r, const std::uint16_t* starts) {
    return Bounds16{.starts = starts, .ends = starts + (r.ends - r.starts)};
}

// A side's targets and slacks in 16 lanes of 16 bits, for sixteenBeyond.
struct Lanes16 {
    __m256i inner;
    __m256i outer;
    __m256i upSlack;
    __m256i downSlack;
};

[[gnu::always_inline]] inline Lanes16 lanes16(const Bounds& r) {
    return Lanes16{.inner = _mm256_set1_epi16(static_cast<short>(r.inner)),
                   .outer = _mm256_set1_epi16(static_cast<short>(r.outer)),
                   .upSlack = _mm256_set1_epi16(static_cast<short>(r.upSlack)),
                   .downSlack = _mm256_set1_epi16(static_cast<short>(r.downSlack))};
}

// Which of 16 lanes of 16 bits are zero, one bit a lane.
[[gnu::always_inline]] inline std::uint32_t sixteenClear(__m256i lanes) {
    const __m256i zero = _mm256_cmpeq_epi16(lanes, _mm256_setzero_si256());
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm256_castsi256_si128(zero), _mm256_extracti128_si256(zero, 1))));
}

// Which of 16 words reach `target` by their word bounds, from `lower` to
// `upper` 16 bits a lane: one bit a word. The bounds are exact modulo 2^16
// (see wordPrefixCounts), and no difference wraps: a target is at most
// 253^2 = 64009, the bounds are at most 65153, and both slacks below 129.
[[gnu::always_inline]] inline std::uint32_t
sixteenInReach(__m256i upper, __m256i lower, __m256i target, __m256i upSlack, __m256i downSlack) {
    return sixteenClear(sixteenBeyond(upper, lower, target, upSlack, downSlack));
}

// AVX2_EXCL_STOP
END_TARGET_REGION

}  // namespace
