// The NEON kernel set, for arm64: Advanced SIMD, which every ARMv8-A
// processor has, so there is nothing to choose at run time.
#pragma once

#include <arm_neon.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "../../common/bytes.hpp"
#include "../entry_points.hpp"
#include "../kernels.hpp"
#include "../row.hpp"

namespace {

// Advanced SIMD has no movemask. A mask of 64 lanes is made by keeping each
// lane's bit weight and adding neighbouring lanes pairwise: four ANDs and
// four pairwise adds give all 64 bits in one register. A narrowing move
// instead keeps half of each lane, four lanes of 32 bits in one word, which
// is cheaper only where a kernel asks which of a few lanes is set first.
[[gnu::always_inline]] inline uint8x16_t bitWeights() {
    return uint8x16_t{1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
}

// Lanes of 0 / 0xFF as bits: lane k of v0, v1, v2, v3 is bit k, 16 + k,
// 32 + k and 48 + k.
[[gnu::always_inline]] inline std::uint64_t lanesAsWord(uint8x16_t v0, uint8x16_t v1, uint8x16_t v2, uint8x16_t v3) {
    const uint8x16_t weights = bitWeights();
    const uint8x16_t low = vpaddq_u8(vandq_u8(v0, weights), vandq_u8(v1, weights));
    const uint8x16_t high = vpaddq_u8(vandq_u8(v2, weights), vandq_u8(v3, weights));
    const uint8x16_t sums = vpaddq_u8(low, high);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(sums, sums)), 0);
}

// NEON, 16 bytes at a time.
[[gnu::always_inline]] inline ChunkMasks classifyNeon(const unsigned char* bytes) {
    const uint8x16_t v0 = vld1q_u8(bytes);
    const uint8x16_t v1 = vld1q_u8(bytes + 16);
    const uint8x16_t v2 = vld1q_u8(bytes + 32);
    const uint8x16_t v3 = vld1q_u8(bytes + 48);
    const uint8x16_t x = vdupq_n_u8('X');
    return ChunkMasks{lanesAsWord(vceqq_u8(v0, x), vceqq_u8(v1, x), vceqq_u8(v2, x), vceqq_u8(v3, x)),
                      lanesAsWord(spaceLanes(v0), spaceLanes(v1), spaceLanes(v2), spaceLanes(v3))};
}

// NEON, 16 steps at a time: bits to 0 / -1 bytes by testing each lane's
// bit, prefix sums by lanes moved up.
[[gnu::noinline]] std::uint64_t
matchesNeon(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
    const uint8x16_t weights = bitWeights();
    auto lanes = [&weights](std::uint64_t bits16) {  // byte 0 in lanes 0-7, byte 1 in lanes 8-15
        const uint8x16_t v = vcombine_u8(vdup_n_u8(static_cast<std::uint8_t>(bits16)),
                                         vdup_n_u8(static_cast<std::uint8_t>(bits16 >> 8)));
        return vreinterpretq_s8_u8(vtstq_u8(v, weights));
    };
    const int8x16_t zero = vdupq_n_s8(0);
    const int8x16_t targetA = vdupq_n_s8(static_cast<std::int8_t>(a));
    const int8x16_t targetB = vdupq_n_s8(static_cast<std::int8_t>(b));
    int8x16_t before = zero;  // the sum before this quarter, in every lane
    uint8x16_t hits[4];
    for (unsigned q = 0; q < 4; ++q) {
        const int8x16_t step = vsubq_s8(lanes(leaving >> (16 * q)), lanes(entering >> (16 * q)));  // e - l
        int8x16_t sum = vaddq_s8(step, vextq_s8(zero, step, 15));
        sum = vaddq_s8(sum, vextq_s8(zero, sum, 14));
        sum = vaddq_s8(sum, vextq_s8(zero, sum, 12));
        sum = vaddq_s8(sum, vextq_s8(zero, sum, 8));
        const int8x16_t seen = vaddq_s8(before, vsubq_s8(sum, step));  // sums before each step
        hits[q] = vorrq_u8(vceqq_s8(seen, targetA), vceqq_s8(seen, targetB));
        before = vaddq_s8(before, vdupq_laneq_s8(sum, 15));
    }
    return lanesAsWord(hits[0], hits[1], hits[2], hits[3]);
}

// NEON, four blocks a step. The lanes narrowed to 16 bits make one word,
// whose lowest set bit over 16 is the first block in reach.
std::uint64_t firstInReachNeon(const Bounds& r, std::uint64_t from, std::uint64_t to) {
    const uint32x4_t inner = vdupq_n_u32(r.inner);
    const uint32x4_t outer = vdupq_n_u32(r.outer);
    const uint32x4_t upSlack = vdupq_n_u32(r.upSlack);
    const uint32x4_t downSlack = vdupq_n_u32(r.downSlack);
    for (std::uint64_t b = from; b < to; b += 4) {
        const uint32x4_t upper = vsubq_u32(vld1q_u32(r.ends + b + 2), vld1q_u32(r.starts + b));
        const uint32x4_t lower = vsubq_u32(vld1q_u32(r.ends + b), vld1q_u32(r.starts + b + 1));
        const uint32x4_t inReach = vorrq_u32(
            vandq_u32(vcleq_u32(vsubq_u32(upper, inner), upSlack), vcleq_u32(vsubq_u32(inner, lower), downSlack)),
            vandq_u32(vcleq_u32(vsubq_u32(upper, outer), upSlack), vcleq_u32(vsubq_u32(outer, lower), downSlack)));
        std::uint64_t hit = vget_lane_u64(vreinterpret_u64_u16(vmovn_u32(inReach)), 0);
        if (to - b < 4) hit &= (std::uint64_t{1} << (16 * (to - b))) - 1;
        if (hit != 0) return b + static_cast<std::uint64_t>(std::countr_zero(hit)) / 16;
    }
    return to;
}

// NEON, 16 offsets a compare, four compares a step. A match takes 1 from
// its lane's byte, which is emptied into the total before 63 steps could
// overflow it.
std::uint64_t smallNeon(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
    const uint8x16_t a = vdupq_n_u8(static_cast<std::uint8_t>(inner));
    const uint8x16_t b = vdupq_n_u8(static_cast<std::uint8_t>(outer));
    auto hits = [&](std::size_t t) {
        const uint8x16_t x = vsubq_u8(vld1q_u8(counts + t + area), vld1q_u8(counts + t));
        return vorrq_u8(vceqq_u8(x, a), vceqq_u8(x, b));
    };
    const std::size_t whole = offsets / 64 * 64;
    std::uint64_t found = 0;
    std::size_t t = 0;
    while (t < whole) {
        uint8x16_t tally = vdupq_n_u8(0);
        for (const std::size_t end = std::min(whole, t + std::size_t{63} * 64); t < end; t += 64) {
            const uint8x16_t low = vaddq_u8(hits(t), hits(t + 16));
            const uint8x16_t high = vaddq_u8(hits(t + 32), hits(t + 48));
            tally = vsubq_u8(tally, vaddq_u8(low, high));
        }
        found += vaddlvq_u8(tally);
    }
    // The last offsets, fewer than 64: lanes past them are cleared.
    const uint8x16_t lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (; t < offsets; t += 16) {
        const uint8x16_t remaining = vdupq_n_u8(static_cast<std::uint8_t>(std::min<std::size_t>(offsets - t, 16)));
        found += vaddlvq_u8(vandq_u8(vandq_u8(hits(t), vcltq_u8(lane, remaining)), vdupq_n_u8(1)));
    }
    return found;
}

// NEON, 16 offsets at a time, from the bytes of the words.
void tableNeon(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start) {
    tableBy16(row, from, size, counts, start,
              [](unsigned char* at, std::uint64_t low, std::uint64_t high, unsigned char before) {
                  const uint8x16_t within = vreinterpretq_u8_u64(vcombine_u64(vcreate_u64(low), vcreate_u64(high)));
                  vst1q_u8(at, vaddq_u8(within, vdupq_n_u8(before)));
              });
}

struct NeonKernels : DefaultKernels<NeonKernels> {
    static constexpr std::string_view name = "arm64 NEON";
    static constexpr std::string_view key = "neon";
    static bool runs() { return true; }

    static ChunkMasks classify(const unsigned char* bytes) { return classifyNeon(bytes); }
    static std::uint64_t match(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
        return matchesNeon(entering, leaving, a, b);
    }
    static std::uint64_t firstInReach(const Bounds& r, std::uint64_t from, std::uint64_t to) {
        return firstInReachNeon(r, from, to);
    }
    static std::uint64_t
    small(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
        return smallNeon(counts, offsets, area, inner, outer);
    }
    static void
    table(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start) {
        tableNeon(row, from, size, counts, start);
    }

    KERNEL_SET_ENTRY_POINTS(NeonKernels)
};

}  // namespace
