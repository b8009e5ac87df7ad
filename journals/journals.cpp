// journals: count the runs of entries that differ from the first.
//
// Standard input holds one token, after any leading whitespace. Its bytes at
// even offsets are the entries, and the entry at offset 0 is the reference.
// The count is the number of maximal runs of consecutive later entries that
// differ from the reference, written as one decimal line.
//
// The token has no length limit, so it is never held: standard input is
// scanned block by block, and only the scan's state crosses a block edge.

// Which chunk kernels this build has: x86-64's, chosen at run time among
// AVX-512, AVX2, SSE2 with a popcount instruction and plain SSE2; arm64's
// Advanced SIMD, which every ARMv8-A processor has; or the portable one, on
// every other machine, and wherever PORTABLE_ONLY asks for it.
#if defined(__x86_64__) && !defined(PORTABLE_ONLY)
#define KERNELS_X86_64
#elif defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !defined(PORTABLE_ONLY)
#define KERNELS_NEON
#endif

#if defined(KERNELS_NEON)
#include <arm_neon.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "../common/bytes.hpp"
#include "../common/cpu.hpp"
#include "../common/process.hpp"

namespace {

constexpr std::string_view programName = "journals";

// ---- count ---------------------------------------------------------------

// All that one block hands to the next.
struct Scan {
    unsigned char reference = 0;
    bool odd = false;        // the next byte is at an odd offset
    bool lastEqual = true;   // the last entry equalled the reference
    std::uint64_t runs = 0;  // a token of a few GB can hold more than 2^31 runs
};

// Each chunk kernel counts the run starts in whole 64-byte chunks, until
// the first chunk that holds whitespace, and returns the bytes done. With
// the entries of a chunk as a bit mask, the entry before each one sits two
// bits lower, so the starts are the differing entries whose bit two below
// is an equal entry; the last entry of a chunk, bit 62 or 63, carries into
// bit 0 or 1 of the next. Chunks are of even length, so the parity of the
// entry bits holds. The kernels differ in how they find the bytes equal
// to the reference and the whitespace; the arm64 one makes no mask, and
// finds and counts the starts in its vector lanes, two lanes apart.

// The entry bits of a chunk for the scan's parity.
[[gnu::always_inline]] inline std::uint64_t entryBits(const Scan& scan) {
    constexpr std::uint64_t evenBits = 0x5555555555555555;
    return scan.odd ? evenBits << 1 : evenBits;
}

// The run starts of one chunk; `carry` holds the last entry's equality.
[[gnu::always_inline]] inline std::uint64_t startsIn(std::uint64_t equal, std::uint64_t entries, std::uint64_t& carry) {
    equal &= entries;
    const std::uint64_t starts = entries & ~equal & (equal << 2 | carry);
    carry = equal >> 62;
    return starts;
}

// One byte at a time, for the bytes that whole chunks leave: the chunk
// where the token ends, and the tail of a block.
std::size_t scanBytes(Scan& scan, const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char c = bytes[i];
        if (isSpace(c)) return i;
        if (!scan.odd) {
            bool equal = c == scan.reference;
            if (!equal && scan.lastEqual) ++scan.runs;
            scan.lastEqual = equal;
        }
        scan.odd = !scan.odd;
    }
    return size;
}

// A chunk kernel: the bytes it took, whole chunks up to the first that
// holds whitespace.
using ChunkKernel = std::size_t (*)(Scan&, const unsigned char*, std::size_t);

// The chunk kernel this processor gets, and its name for --version.
struct Kernels {
    ChunkKernel chunks;
    std::string_view name;
};

#if defined(KERNELS_X86_64)

// ---- chunk kernels: x86-64 ------------------------------------------------

[[gnu::always_inline]] inline std::uint64_t laneBits(__m128i lanes, unsigned quarter) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lanes))} << (16 * quarter);
}

// SSE2, 16 bytes at a time; the whitespace test is one OR and one movemask.
[[gnu::always_inline]] inline std::size_t chunksSse2(Scan& scan, const unsigned char* bytes, std::size_t size) {
    const std::uint64_t entries = entryBits(scan);
    const __m128i reference = _mm_set1_epi8(static_cast<char>(scan.reference));
    std::uint64_t carry = scan.lastEqual ? entries & 3 : 0;
    std::uint64_t runs = 0;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        __m128i spaces = _mm_setzero_si128();
        std::uint64_t equal = 0;
        for (unsigned q = 0; q < 4; ++q) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + std::size_t{16} * q));
            spaces = _mm_or_si128(spaces, spaceLanes(v));
            equal |= laneBits(_mm_cmpeq_epi8(v, reference), q);
        }
        if (_mm_movemask_epi8(spaces) != 0) break;
        runs += static_cast<std::uint64_t>(std::popcount(startsIn(equal, entries, carry)));
    }
    scan.runs += runs;
    scan.lastEqual = carry != 0;
    return at;
}

// AVX2_EXCL_START: only a processor with AVX2 runs the AVX2 kernels, and only a build that allows them
// AVX2, 32 bytes at a time, whitespace by table lookup.
__attribute__((target("avx2,popcnt"))) std::size_t
chunksAvx2(Scan& scan, const unsigned char* bytes, std::size_t size) {
    const std::uint64_t entries = entryBits(scan);
    const __m256i reference = _mm256_set1_epi8(static_cast<char>(scan.reference));
    const __m256i table = _mm256_broadcastsi128_si256(spaceTableLane());
    std::uint64_t carry = scan.lastEqual ? entries & 3 : 0;
    std::uint64_t runs = 0;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 32));
        __m256i spaces = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, low), low),
                                         _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, high), high));
        if (_mm256_testz_si256(spaces, spaces) == 0) break;
        std::uint64_t equal =
            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, reference)))} |
            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, reference)))} << 32;
        runs += static_cast<std::uint64_t>(std::popcount(startsIn(equal, entries, carry)));
    }
    scan.runs += runs;
    scan.lastEqual = carry != 0;
    return at;
}
// AVX2_EXCL_STOP

// AVX512_EXCL_START: only a processor with AVX-512 runs the AVX-512 kernels
// AVX-512, the whole chunk in one register, both tests straight to masks.
// After the first chunk the entry two bytes before each one is loaded from
// two bytes back, so a start is one masked compare of two loads and needs
// no carry.
__attribute__((target("avx512bw,avx512vl,avx2,popcnt"))) std::size_t
chunksAvx512(Scan& scan, const unsigned char* bytes, std::size_t size) {
    const std::uint64_t entries = entryBits(scan);
    const __m512i reference = _mm512_set1_epi8(static_cast<char>(scan.reference));
    const __m512i table = _mm512_broadcast_i32x4(spaceTableLane());
    if (size < 64) return 0;
    __m512i v = _mm512_loadu_si512(bytes);
    if (_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, v), v) != 0) return 0;
    std::uint64_t carry = scan.lastEqual ? entries & 3 : 0;
    auto runs =
        static_cast<std::uint64_t>(std::popcount(startsIn(_mm512_cmpeq_epi8_mask(v, reference), entries, carry)));
    std::size_t at = 64;
    for (; at + 64 <= size; at += 64) {
        v = _mm512_loadu_si512(bytes + at);
        if (_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, v), v) != 0) break;
        __mmask64 before = _mm512_mask_cmpeq_epi8_mask(entries, _mm512_loadu_si512(bytes + at - 2), reference);
        runs += static_cast<std::uint64_t>(std::popcount(_mm512_mask_cmpneq_epi8_mask(before, v, reference)));
    }
    scan.runs += runs;
    // The last entry of the last chunk done, for what follows.
    scan.lastEqual = (_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(bytes + at - 64), reference) & entries) >> 62 != 0;
    return at;
}
// AVX512_EXCL_STOP

// The SSE2 kernel compiled again with a popcount instruction.
// POPCOUNT_EXCL_START: only a processor with popcount runs it, and only a build that allows it
__attribute__((target("popcnt"))) std::size_t chunksPopcount(Scan& scan, const unsigned char* bytes, std::size_t size) {
    return chunksSse2(scan, bytes, size);
}
// POPCOUNT_EXCL_STOP

// The scans' keys, highest first, as HIGHEST_SET names them.
constexpr std::array<std::string_view, 4> scanKeys{"avx512", "avx2", "sse2-popcount", "sse2"};
static_assert(highestSet.empty() || std::find(scanKeys.begin(), scanKeys.end(), highestSet) != scanKeys.end(),
              "HIGHEST_SET names no scan of this machine");

// Whether the scan of `key` is at or below the cap.
constexpr bool belowCap(std::string_view key) {
    return highestSet.empty() ||
           std::find(scanKeys.begin(), scanKeys.end(), key) >= std::find(scanKeys.begin(), scanKeys.end(), highestSet);
}

// The highest scan that the processor runs and the cap allows.
Kernels pickKernels() {
    const Features& has = processorFeatures();
    if (has.avx512 && belowCap("avx512"))
        return {chunksAvx512, "x86-64 AVX-512"};  // AVX512_EXCL_LINE: only a processor with AVX-512 takes it
    if (has.avx2 && belowCap("avx2")) return {chunksAvx2, "x86-64 AVX2"};  // AVX2_EXCL_LINE: as chunksAvx2
    if (has.popcount && belowCap("sse2-popcount"))
        return {chunksPopcount, "x86-64 SSE2 with popcount"};  // POPCOUNT_EXCL_LINE: as chunksPopcount
    return {chunksSse2, "x86-64 SSE2"};
}

#elif defined(KERNELS_NEON)

// ---- chunk kernel: arm64 ---------------------------------------------------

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

Kernels pickKernels() { return {chunksNeon, "arm64 NEON"}; }

#else

// ---- chunk kernel: portable ------------------------------------------------

// Plain C++ for every other machine, on words of eight bytes read so that
// byte k is bits 8k .. 8k + 7 on every machine (littleWord), so that a
// big-endian one gives the same bits.
// Portable, eight bytes at a time.
std::size_t chunksPortable(Scan& scan, const unsigned char* bytes, std::size_t size) {
    const std::uint64_t entries = entryBits(scan);
    const std::uint64_t reference = scan.reference * eachByte;
    std::uint64_t carry = scan.lastEqual ? entries & 3 : 0;
    std::uint64_t runs = 0;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        std::uint64_t spaces = 0;
        std::uint64_t equal = 0;
        for (unsigned q = 0; q < 8; ++q) {
            const std::uint64_t w = littleWord(bytes + at + std::size_t{8} * q);
            spaces |= spaceBytes(w);
            equal |= byteFlags(zeroBytes(w ^ reference)) << (8 * q);
        }
        if (spaces != 0) break;
        runs += static_cast<std::uint64_t>(std::popcount(startsIn(equal, entries, carry)));
    }
    scan.runs += runs;
    scan.lastEqual = carry != 0;
    return at;
}

Kernels pickKernels() { return {chunksPortable, "portable"}; }

#endif

// ---- the scan of standard input --------------------------------------------

// The scan of standard input as it goes: the scan state, whether the
// reference has been seen, and the kernel for this processor.
struct Reader {
    Scan scan;
    bool started = false;
    ChunkKernel chunks = pickKernels().chunks;
};

// Feeds the next bytes of standard input: leading whitespace, the
// reference, then the entries. Returns how many bytes were the token's, or
// fewer than size when whitespace ended it there.
std::size_t feed(Reader& reader, const unsigned char* bytes, std::size_t size) {
    std::size_t at = 0;
    if (!reader.started) {
        while (at < size && isSpace(bytes[at])) ++at;
        if (at == size) return size;
        reader.scan.reference = bytes[at++];
        reader.scan.odd = true;
        reader.started = true;
    }
    // A run is counted where it starts: at an entry that differs from the
    // reference after one that equalled it. The chunk kernel takes whole
    // chunks, the byte scan the rest up to the whitespace.
    at += reader.chunks(reader.scan, bytes + at, size - at);
    return at + scanBytes(reader.scan, bytes + at, size - at);
}

// Streams standard input up to the whitespace or end of input that ends
// the token.
std::uint64_t countRuns() {
    Reader reader;
    // Static, as the run allocates nothing whatever the token's length, and
    // out of the stack, whose limit may be small.
    alignas(4096) static std::array<unsigned char, readSize> buf;
    for (std::size_t size; (size = readBlock(programName, buf.data())) > 0;) {
        const std::size_t taken = feed(reader, buf.data(), size);
        if (taken < size) {
            handBack(size - taken);
            break;
        }
    }
    return reader.scan.runs;
}

// ---- arguments -----------------------------------------------------------

constexpr std::string_view usage = "Usage: journals [--help | --version] < INPUT\n"
                                   "Read one token from standard input, take its bytes at even offsets as\n"
                                   "entries, and print how many maximal runs of later entries differ from\n"
                                   "the first.\n"
                                   "\n"
                                   "  --help     print this help and exit\n"
                                   "  --version  print the version and the kernels this processor runs, and exit\n"
                                   "\n"
                                   "Exit status: 0 when the count is written, 1 on a failed read or write,\n"
                                   "2 on a bad argument.\n";

}  // namespace

int main(int argc, char** argv) {
    if (answerArguments(
            programName, usage, [] { return pickKernels().name; }, argc, argv))
        return 0;
    writeCount(programName, countRuns());
    return 0;
}
