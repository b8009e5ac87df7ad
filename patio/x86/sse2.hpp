// The SSE2 kernel set, which every x86-64 processor runs. It is compiled
// twice: for the processors without a popcount instruction, and with it,
// which every prefix count leans on.
#pragma once

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "../entry_points.hpp"
#include "../kernels.hpp"
#include "../row.hpp"
#include "features.hpp"

namespace {

// SSE2, 16 bytes at a time.
[[gnu::always_inline]] inline ChunkMasks classifySse2(const unsigned char* bytes) {
    ChunkMasks m{0, 0};
    for (unsigned q = 0; q < 4; ++q) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + std::size_t{16} * q));
        m.x |= laneBits(_mm_cmpeq_epi8(v, _mm_set1_epi8('X')), q);
        m.space |= laneBits(spaceLanes(v), q);
    }
    return m;
}

// SSE2, 16 steps at a time: bits to 0 / -1 bytes, prefix sums by shifts.
[[gnu::noinline]] std::uint64_t
matchesSse2(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
    // Byte i of each half holds only bit i, so the compare in `lanes` turns a set bit into -1 and
    // a clear one into 0.
    const __m128i bitOfLane = _mm_set1_epi64x(static_cast<std::int64_t>(0x8040201008040201));
    auto lanes = [&](std::uint64_t bits16) {
        __m128i v = _mm_cvtsi32_si128(static_cast<int>(bits16));
        v = _mm_unpacklo_epi8(v, v);
        v = _mm_unpacklo_epi16(v, v);
        v = _mm_unpacklo_epi32(v, v);  // byte 0 in lanes 0-7, byte 1 in lanes 8-15
        return _mm_cmpeq_epi8(_mm_and_si128(v, bitOfLane), bitOfLane);
    };
    // Only the low byte of a target is compared, so 200 would match a running sum of -56; a caller
    // must not pass a target that aliases a sum reachable within 64 steps.
    const __m128i targetA = _mm_set1_epi8(static_cast<char>(a));
    const __m128i targetB = _mm_set1_epi8(static_cast<char>(b));
    std::uint64_t mask = 0;
    __m128i before = _mm_setzero_si128();  // the sum before this quarter, in every lane
    for (unsigned q = 0; q < 4; ++q) {
        std::uint64_t e = entering >> (16 * q) & 0xFFFF;
        std::uint64_t l = leaving >> (16 * q) & 0xFFFF;
        __m128i step = _mm_sub_epi8(lanes(l), lanes(e));  // (-l) - (-e) = e - l
        // Each shift doubles the steps summed: after 1, 2, 4 and 8, lane k holds steps 0 to k of
        // this quarter.
        __m128i sum = _mm_add_epi8(step, _mm_slli_si128(step, 1));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 2));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 4));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 8));
        // Taking the lane's own step back out makes the sum exclusive. With only bit 0 of
        // `entering` set, step 0 sees 0 and steps 1 to 63 see 1.
        __m128i seen = _mm_add_epi8(before, _mm_sub_epi8(sum, step));  // sums before each step
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(seen, targetA), _mm_cmpeq_epi8(seen, targetB));
        mask |= laneBits(hit, q);
        // Lane 15 is the quarter's whole change; it is spread to all lanes and carried into the
        // next quarter, so quarters must run in order.
        __m128i last = _mm_shufflehi_epi16(_mm_unpackhi_epi8(sum, sum), 0xFF);  // lane 15 in words 4-7
        before = _mm_add_epi8(before, _mm_shuffle_epi32(last, 0xFF));
    }
    return mask;
}

// SSE2, four blocks a step; unsigned compares as signed ones of the values
// with the top bit flipped.
std::uint64_t firstInReachSse2(const Bounds& r, std::uint64_t from, std::uint64_t to) {
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i inner = _mm_set1_epi32(static_cast<int>(r.inner));
    const __m128i outer = _mm_set1_epi32(static_cast<int>(r.outer));
    const __m128i upSlack = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(r.upSlack)), flip);
    const __m128i downSlack = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(r.downSlack)), flip);
    // One unsigned compare checks both ends of a range: if `upper` is 7 and `inner` 9, the
    // difference wraps to 4294967294 and lies beyond any small slack.
    auto beyond = [&](__m128i difference, __m128i slack) {
        return _mm_cmpgt_epi32(_mm_xor_si128(difference, flip), slack);
    };
    for (std::uint64_t b = from; b < to; b += 4) {
        auto load = [](const std::uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
        // Four lanes are loaded even when fewer blocks remain, so `ends` must be readable to b + 5
        // and `starts` to b + 4.
        const __m128i upper = _mm_sub_epi32(load(r.ends + b + 2), load(r.starts + b));
        const __m128i lower = _mm_sub_epi32(load(r.ends + b), load(r.starts + b + 1));
        // A block is ruled out only when both targets fail, each by either of its two bounds.
        const __m128i outOfReach = _mm_and_si128(
            _mm_or_si128(beyond(_mm_sub_epi32(upper, inner), upSlack), beyond(_mm_sub_epi32(inner, lower), downSlack)),
            _mm_or_si128(beyond(_mm_sub_epi32(upper, outer), upSlack), beyond(_mm_sub_epi32(outer, lower), downSlack)));
        auto hit = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(outOfReach))) ^ 0xFU;
        // Drops lanes at or past `to`: with 3 blocks left the mask is 7. Without it a block
        // outside the range could be returned.
        if (to - b < 4) hit &= (1U << (to - b)) - 1;
        if (hit != 0) return b + static_cast<std::uint64_t>(std::countr_zero(hit));
    }
    return to;
}

// SSE2, 16 offsets a compare.
std::uint64_t smallSse2(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
    const __m128i a = _mm_set1_epi8(static_cast<char>(inner));
    const __m128i b = _mm_set1_epi8(static_cast<char>(outer));
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets; t += 16) {
        // The difference is exact despite the wrap while `area` is below 256. The last step may
        // read up to 15 bytes past the final offset's entries.
        const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + t + area)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + t)));
        auto hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b))));
        // With 20 offsets, the second step has 4 left and keeps the low 4 bits.
        if (offsets - t < 16) hit &= (1U << (offsets - t)) - 1;
        found += static_cast<std::uint64_t>(std::popcount(hit));
    }
    return found;
}

// SSE2, 16 offsets at a time, from the bytes of the words.
void tableSse2(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start) {
    tableBy16(row, from, size, counts, start,
              [](unsigned char* at, std::uint64_t low, std::uint64_t high, unsigned char before) {
                  // The intrinsic takes the high half first, so `low` lands in the first 8 bytes
                  // at `at`.
                  const __m128i within =
                      _mm_set_epi64x(static_cast<std::int64_t>(high), static_cast<std::int64_t>(low));
                  _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                                   _mm_add_epi8(within, _mm_set1_epi8(static_cast<char>(before))));
              });
}

// Kernels not defined here, such as `slide`, come from the base. Everything is static, so a
// definition here hides the base's by name, with no virtual dispatch.
struct Sse2Kernels : DefaultKernels<Sse2Kernels> {
    static constexpr std::string_view name = "x86-64 SSE2";
    static constexpr std::string_view key = "sse2";
    // SSE2 is part of the x86-64 baseline, so there is nothing to check.
    static bool runs() { return true; }

    static ChunkMasks classify(const unsigned char* bytes) { return classifySse2(bytes); }
    static std::uint64_t match(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
        return matchesSse2(entering, leaving, a, b);
    }
    static std::uint64_t firstInReach(const Bounds& r, std::uint64_t from, std::uint64_t to) {
        return firstInReachSse2(r, from, to);
    }
    static std::uint64_t
    small(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
        return smallSse2(counts, offsets, area, inner, outer);
    }
    static void
    table(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start) {
        tableSse2(row, from, size, counts, start);
    }

    KERNEL_SET_ENTRY_POINTS(Sse2Kernels)
};

// The same kernels with a popcount instruction.
TARGET_REGION(POPCOUNT_TARGET)
// POPCOUNT_EXCL_START: only a processor with popcount runs this set, and only a build that allows it
struct Sse2PopcountKernels : Sse2Kernels {
    static constexpr std::string_view name = "x86-64 SSE2 with popcount";
    static constexpr std::string_view key = "sse2-popcount";
    static constexpr auto runs = runsPopcount;

    KERNEL_SET_ENTRY_POINTS(Sse2PopcountKernels)
};
// POPCOUNT_EXCL_STOP
END_TARGET_REGION

}  // namespace
