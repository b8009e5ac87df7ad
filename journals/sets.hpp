// journals' chunk kernels of this machine, in priority order
// (common/sets.hpp takes the first that the cap allows and the processor
// runs): x86-64's, chosen at run time among AVX-512, AVX2, SSE2 with a
// popcount instruction and plain SSE2; arm64's Advanced SIMD, which every
// ARMv8-A processor has; or the portable one, on every other machine, and
// wherever PORTABLE_ONLY asks for it.
//
// Each set is a struct naming its chunk kernel. A kernel over scan.hpp's
// loop in a target region (SSE2 with popcount, AVX2) is flatten, so that
// the loop and the classify are inlined into it and take the set's
// instructions; plain SSE2 is flattened the same way. The portable kernel
// needs no target, and the AVX-512 and NEON kernels are loops of their
// own. The struct stands outside the set's target region,
// so that its runs(), which asks the processor, runs on any. What a set
// needs of the processor differs from patio's set of the same key on
// purpose: the AVX2 scan needs no BMI, and the AVX-512 scan only BW and
// VL, so each runs on more processors than patio's does.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../common/bytes.hpp"
#include "../common/cpu.hpp"
#include "../common/sets.hpp"
#include "scan.hpp"

namespace {

struct PortableScan {
    static constexpr std::string_view name = "portable";
    static constexpr std::string_view key = "portable";
    static bool runs() { return true; }
    static constexpr ChunkKernel chunks = chunksPortable;
};

}  // namespace

#if defined(__x86_64__) && !defined(PORTABLE_ONLY)

namespace {

// SSE2, 16 bytes a compare; the whitespace test is one OR and one movemask.
struct ClassifySse2 {
    __m128i reference;
    explicit ClassifySse2(unsigned char r) : reference(_mm_set1_epi8(static_cast<char>(r))) {}
    ChunkBits operator()(const unsigned char* bytes) const {
        __m128i spaces = _mm_setzero_si128();
        std::uint64_t equal = 0;
        for (unsigned q = 0; q < 4; ++q) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + std::size_t{16} * q));
            spaces = _mm_or_si128(spaces, spaceLanes(v));
            equal |= laneBits(_mm_cmpeq_epi8(v, reference), q);
        }
        return ChunkBits{equal, _mm_movemask_epi8(spaces) != 0};
    }
};

[[gnu::flatten]] std::size_t chunksSse2(Scan& scan, const unsigned char* bytes, std::size_t size) {
    return chunksBy<ClassifySse2>(scan, bytes, size);
}

struct Sse2Scan {
    static constexpr std::string_view name = "x86-64 SSE2";
    static constexpr std::string_view key = "sse2";
    static bool runs() { return true; }
    static constexpr ChunkKernel chunks = chunksSse2;
};

TARGET_REGION("popcnt")
// POPCOUNT_EXCL_START: only a processor with popcount runs it, and only a build that allows it
// The SSE2 kernel compiled again with a popcount instruction.
[[gnu::flatten]] std::size_t chunksPopcount(Scan& scan, const unsigned char* bytes, std::size_t size) {
    return chunksBy<ClassifySse2>(scan, bytes, size);
}
END_TARGET_REGION

struct Sse2PopcountScan {
    static constexpr std::string_view name = "x86-64 SSE2 with popcount";
    static constexpr std::string_view key = "sse2-popcount";
    static bool runs() { return processorFeatures().popcount; }
    static constexpr ChunkKernel chunks = chunksPopcount;
};
// POPCOUNT_EXCL_STOP

TARGET_REGION("avx2,popcnt")
// AVX2_EXCL_START: only a processor with AVX2 runs the AVX2 kernels, and only a build that allows them
// AVX2, 32 bytes a compare, whitespace by table lookup.
struct ClassifyAvx2 {
    __m256i reference;
    __m256i table;
    explicit ClassifyAvx2(unsigned char r)
        : reference(_mm256_set1_epi8(static_cast<char>(r))), table(_mm256_broadcastsi128_si256(spaceTableLane())) {}
    ChunkBits operator()(const unsigned char* bytes) const {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        const __m256i spaces = _mm256_or_si256(spaceLanesAvx2(table, low), spaceLanesAvx2(table, high));
        const std::uint64_t equal =
            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, reference)))} |
            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, reference)))} << 32;
        return ChunkBits{equal, _mm256_testz_si256(spaces, spaces) == 0};
    }
};

[[gnu::flatten]] std::size_t chunksAvx2(Scan& scan, const unsigned char* bytes, std::size_t size) {
    return chunksBy<ClassifyAvx2>(scan, bytes, size);
}
END_TARGET_REGION

struct Avx2Scan {
    static constexpr std::string_view name = "x86-64 AVX2";
    static constexpr std::string_view key = "avx2";
    static bool runs() { return processorFeatures().avx2; }
    static constexpr ChunkKernel chunks = chunksAvx2;
};
// AVX2_EXCL_STOP

TARGET_REGION("avx512bw,avx512vl,avx2,popcnt")
// AVX512_EXCL_START: only a processor with AVX-512 runs the AVX-512 kernels
// AVX-512, the whole chunk in one register, both tests straight to masks.
// It keeps its own loop: after the first chunk the entry two bytes before
// each one is loaded from two bytes back, so a start is one masked compare
// of two loads and needs no carry.
std::size_t chunksAvx512(Scan& scan, const unsigned char* bytes, std::size_t size) {
    const std::uint64_t entries = entryBits(scan);
    const __m512i reference = _mm512_set1_epi8(static_cast<char>(scan.reference));
    const __m512i table = _mm512_broadcast_i32x4(spaceTableLane());
    if (size < 64) return 0;
    __m512i v = _mm512_loadu_si512(bytes);
    if (spaceMaskAvx512(table, v) != 0) return 0;
    std::uint64_t carry = scan.lastEqual ? entries & 3 : 0;
    auto runs =
        static_cast<std::uint64_t>(std::popcount(startsIn(_mm512_cmpeq_epi8_mask(v, reference), entries, carry)));
    std::size_t at = 64;
    for (; at + 64 <= size; at += 64) {
        v = _mm512_loadu_si512(bytes + at);
        if (spaceMaskAvx512(table, v) != 0) break;
        const __mmask64 before = _mm512_mask_cmpeq_epi8_mask(entries, _mm512_loadu_si512(bytes + at - 2), reference);
        runs += static_cast<std::uint64_t>(std::popcount(_mm512_mask_cmpneq_epi8_mask(before, v, reference)));
    }
    scan.runs += runs;
    // The last entry of the last chunk done, for what follows.
    scan.lastEqual = (_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(bytes + at - 64), reference) & entries) >> 62 != 0;
    return at;
}
END_TARGET_REGION

struct Avx512Scan {
    static constexpr std::string_view name = "x86-64 AVX-512";
    static constexpr std::string_view key = "avx512";
    static bool runs() { return processorFeatures().avx512; }
    static constexpr ChunkKernel chunks = chunksAvx512;
};
// AVX512_EXCL_STOP

using ScanSets = PriorityList<Avx512Scan, Avx2Scan, Sse2PopcountScan, Sse2Scan>;

}  // namespace

#elif defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !defined(PORTABLE_ONLY)

namespace {

// Advanced SIMD has no movemask, and this kernel needs none: the lanes of
// the entries equal to the reference, moved up two lanes across the four
// vectors of a chunk and from the chunk before, are the equal entries
// before each entry, and the run starts are counted in the lanes. Whether
// a chunk holds whitespace is asked of the four bits a lane that a
// narrowing shift leaves, one instruction and one move.
[[gnu::always_inline]] inline bool anyLane(uint8x16_t v) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(v), 4)), 0) != 0;
}

// The starts among the entries `equal` of one vector, given those of the
// vector before: differing entries two lanes after an equal one. Equal
// lanes are entries only, and an entry's lane two below is an entry's.
[[gnu::always_inline]] inline uint8x16_t startLanes(uint8x16_t before, uint8x16_t equal) {
    return vbicq_u8(vextq_u8(before, equal, 14), equal);
}

// NEON, 16 bytes at a time. A start is -1 in its lane; the four vectors'
// starts, taken from a byte tally, add at most four a chunk to each byte,
// which is emptied into the count before 64 chunks could overflow it.
std::size_t chunksNeon(Scan& scan, const unsigned char* bytes, std::size_t size) {
    const uint8x16_t reference = vdupq_n_u8(scan.reference);
    const uint8x16_t entries = vreinterpretq_u8_u16(vdupq_n_u16(scan.odd ? 0xFF00 : 0x00FF));
    // Lanes 14 and 15 hold the two bytes before the chunk, of which the
    // entry's lane counts.
    uint8x16_t before = scan.lastEqual ? entries : vdupq_n_u8(0);
    uint8x16_t tally = vdupq_n_u8(0);
    std::uint64_t runs = 0;
    unsigned tallied = 0;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        const uint8x16_t v0 = vld1q_u8(bytes + at);
        const uint8x16_t v1 = vld1q_u8(bytes + at + 16);
        const uint8x16_t v2 = vld1q_u8(bytes + at + 32);
        const uint8x16_t v3 = vld1q_u8(bytes + at + 48);
        if (anyLane(vorrq_u8(vorrq_u8(spaceLanes(v0), spaceLanes(v1)), vorrq_u8(spaceLanes(v2), spaceLanes(v3)))))
            break;
        const uint8x16_t e0 = vandq_u8(vceqq_u8(v0, reference), entries);
        const uint8x16_t e1 = vandq_u8(vceqq_u8(v1, reference), entries);
        const uint8x16_t e2 = vandq_u8(vceqq_u8(v2, reference), entries);
        const uint8x16_t e3 = vandq_u8(vceqq_u8(v3, reference), entries);
        const uint8x16_t starts = vaddq_u8(vaddq_u8(startLanes(before, e0), startLanes(e0, e1)),
                                           vaddq_u8(startLanes(e1, e2), startLanes(e2, e3)));
        tally = vsubq_u8(tally, starts);
        before = e3;
        if (++tallied == 63) {
            runs += vaddlvq_u8(tally);
            tally = vdupq_n_u8(0);
            tallied = 0;
        }
    }
    scan.runs += runs + vaddlvq_u8(tally);
    scan.lastEqual = (vgetq_lane_u8(before, 14) | vgetq_lane_u8(before, 15)) != 0;
    return at;
}

struct NeonScan {
    static constexpr std::string_view name = "arm64 NEON";
    static constexpr std::string_view key = "neon";
    static bool runs() { return true; }
    static constexpr ChunkKernel chunks = chunksNeon;
};

using ScanSets = PriorityList<NeonScan>;

}  // namespace

#else

namespace {
using ScanSets = PriorityList<PortableScan>;
}  // namespace

#endif

namespace {

static_assert(highestSet.empty() || namesASet(ScanSets{}, highestSet), "HIGHEST_SET names no scan of this machine");

}  // namespace
