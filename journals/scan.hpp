// The scan of a token: the state that crosses from one block of input to
// the next, the count of a block's whole chunks written once over a set's
// classify kernel, and the byte at a time scan of what they leave.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "../common/bytes.hpp"

namespace {

// All that one block hands to the next.
struct Scan {
    unsigned char reference = 0;
    bool odd = false;        // the next byte is at an odd offset
    bool lastEqual = true;   // the last entry equalled the reference
    std::uint64_t runs = 0;  // a token of a few GB can hold more than 2^31 runs
};

// A chunk kernel counts the run starts in whole 64-byte chunks, until the
// first chunk that holds whitespace, and returns the bytes done. With the
// entries of a chunk as a bit mask, the entry before each one sits two
// bits lower, so the starts are the differing entries whose bit two below
// is an equal entry; the last entry of a chunk, bit 62 or 63, carries into
// bit 0 or 1 of the next. Chunks are of even length, so the parity of the
// entry bits holds.
using ChunkKernel = std::size_t (*)(Scan&, const unsigned char*, std::size_t);

// The entry bits of a chunk for the scan's parity.
[[gnu::always_inline]] inline std::uint64_t entryBits(const Scan& scan) {
    constexpr std::uint64_t evenBits = 0x5555555555555555;
    return scan.odd ? evenBits << 1 : evenBits;
}

// The run starts of one chunk; `carry` holds the last entry's equality.
[[gnu::always_inline]] inline std::uint64_t startsIn(std::uint64_t equal, std::uint64_t entries, std::uint64_t& carry) {
    equal &= entries;
    const std::uint64_t before = equal << 2 | std::exchange(carry, equal >> 62);
    return entries & ~equal & before;
}

// What a classify kernel makes of a chunk: bit k of `equal` where byte k
// equals the reference, and whether any byte is whitespace. The byte scan
// finds which: a vector test of the whole chunk costs less than its mask.
struct ChunkBits {
    std::uint64_t equal;
    bool spaced;
};

// The chunk kernel over a set's classify: `Classify` is built from the
// reference, once a call, and classifies one chunk. Inlined into each
// set's kernel, so that it takes that set's instructions.
template <class Classify>
[[gnu::always_inline]] inline std::size_t chunksBy(Scan& scan, const unsigned char* bytes, std::size_t size) {
    const Classify classify(scan.reference);
    const std::uint64_t entries = entryBits(scan);
    std::uint64_t carry = scan.lastEqual ? entries & 3 : 0;
    std::uint64_t runs = 0;
    std::size_t at = 0;
    for (ChunkBits bits{}; at + 64 <= size && !(bits = classify(bytes + at)).spaced; at += 64)
        runs += static_cast<std::uint64_t>(std::popcount(startsIn(bits.equal, entries, carry)));
    scan.runs += runs;
    scan.lastEqual = carry != 0;
    return at;
}

// One byte at a time, for the bytes that whole chunks leave: the chunk
// where the token ends, and the tail of a block.
inline std::size_t scanBytes(Scan& scan, const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = bytes[i];
        if (isSpace(c)) return i;
        if (!scan.odd) {
            const bool equal = c == scan.reference;
            if (!equal && scan.lastEqual) ++scan.runs;
            scan.lastEqual = equal;
        }
        scan.odd = !scan.odd;
    }
    return size;
}

// Portable: plain C++ on words of eight bytes read so that byte k is bits
// 8k .. 8k + 7 on every machine (littleWord), so that a big-endian one
// gives the same bits. The reference the kernel tests hold the others to.
struct ClassifyPortable {
    std::uint64_t reference;
    explicit ClassifyPortable(unsigned char r) : reference(r * eachByte) {}
    ChunkBits operator()(const unsigned char* bytes) const {
        std::uint64_t spaces = 0;
        std::uint64_t equal = 0;
        for (unsigned q = 0; q < 8; ++q) {
            const std::uint64_t w = littleWord(bytes + std::size_t{8} * q);
            spaces |= spaceBytes(w);
            equal |= byteFlags(zeroBytes(w ^ reference)) << (8 * q);
        }
        return ChunkBits{equal, spaces != 0};
    }
};

inline std::size_t chunksPortable(Scan& scan, const unsigned char* bytes, std::size_t size) {
    return chunksBy<ClassifyPortable>(scan, bytes, size);
}
}  // namespace
