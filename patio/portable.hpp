// The portable kernel set, in plain C++, for every machine without kernels
// of its own; the reference that the kernel tests hold the others to.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../common/bytes.hpp"
#include "entry_points.hpp"
#include "kernels.hpp"
#include "row.hpp"

namespace {

// Plain C++ for every other machine. The kernels work on words of eight
// bytes read so that byte k is bits 8k .. 8k + 7 on every machine
// (littleWord), so they give the same bits on a big-endian one.

// Portable, eight bytes at a time.
[[gnu::always_inline]] inline ChunkMasks classifyPortable(const unsigned char* bytes) {
    ChunkMasks m{0, 0};
    for (unsigned q = 0; q < 8; ++q) {
        const std::uint64_t w = littleWord(bytes + std::size_t{8} * q);
        m.x |= byteFlags(zeroBytes(w ^ ('X' * eachByte))) << (8 * q);
        m.space |= byteFlags(spaceBytes(w)) << (8 * q);
    }
    return m;
}

// Portable, eight steps at a time: byte k of bytePrefixes[e] less that of
// bytePrefixes[l] is the sum before step k within the eight. Every byte
// carries 64 more than its sum, so that none goes below 1 or past 127 and
// none borrows from the next; the targets, -64 .. 64 or noTarget, move up
// with them.
[[gnu::noinline]] std::uint64_t
matchesPortable(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
    const std::uint64_t targetA = static_cast<std::uint64_t>(a + 64) * eachByte;
    const std::uint64_t targetB = static_cast<std::uint64_t>(b + 64) * eachByte;
    std::uint64_t mask = 0;
    std::int64_t before = 64;  // the sum before these eight steps, and the 64
    for (unsigned g = 0; g < 8; ++g) {
        const std::uint64_t e = entering >> (8 * g) & 0xFF;
        const std::uint64_t l = leaving >> (8 * g) & 0xFF;
        const std::uint64_t seen = static_cast<std::uint64_t>(before) * eachByte + bytePrefixes[e] - bytePrefixes[l];
        mask |= byteFlags(zeroBytes(seen ^ targetA) | zeroBytes(seen ^ targetB)) << (8 * g);
        before += std::popcount(e) - std::popcount(l);
    }
    return mask;
}

// Portable, one block a step.
std::uint64_t firstInReachPortable(const Bounds& r, std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t b = from; b < to; ++b)
        if (inReach(r, b, r.inner) || inReach(r, b, r.outer)) return b;
    return to;
}

// Portable, eight offsets at a time. The bytes are subtracted with the top
// bits set in one and cleared in the other, so that no byte borrows from
// the next, and the top bits are put right after.
std::uint64_t smallPortable(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
    const std::uint64_t a = static_cast<std::uint64_t>(inner) * eachByte;
    const std::uint64_t b = static_cast<std::uint64_t>(outer) * eachByte;
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets; t += 8) {
        const std::uint64_t end = littleWord(counts + t + area);
        const std::uint64_t start = littleWord(counts + t);
        const std::uint64_t x = ((end | topBits) - (start & ~topBits)) ^ ((end ^ ~start) & topBits);
        std::uint64_t hit = zeroBytes(x ^ a) | zeroBytes(x ^ b);
        if (offsets - t < 8) hit &= (std::uint64_t{1} << (8 * (offsets - t))) - 1;
        found += static_cast<std::uint64_t>(std::popcount(hit));
    }
    return found;
}

// Portable, 8 offsets at a time; the bits are read a byte, 8 tiles, at a time. A byte of
// bytePrefixes is at most 7, so adding the low seven bits of the count
// before carries nothing between bytes, and its top bit is put in after.
void tablePortable(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start) {
    std::uint64_t before = start;
    for (std::size_t t = 0; t < size; t += 8) {
        const std::uint64_t at = from + t;
        const std::uint64_t bits = row.words[at / 64] >> (at % 64) & 0xFF;
        const std::uint64_t spread = (before & 0xFF) * eachByte;
        const std::uint64_t within = (bytePrefixes[bits] + (spread & ~topBits)) ^ (spread & topBits);
        for (unsigned k = 0; k < 8; ++k) counts[t + k] = static_cast<unsigned char>(within >> (8 * k));
        before += static_cast<std::uint64_t>(std::popcount(bits));
    }
}

struct PortableKernels : DefaultKernels<PortableKernels> {
    static constexpr std::string_view name = "portable";
    static constexpr std::string_view key = "portable";
    static bool runs() { return true; }

    static ChunkMasks classify(const unsigned char* bytes) { return classifyPortable(bytes); }
    static std::uint64_t match(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
        return matchesPortable(entering, leaving, a, b);
    }
    static std::uint64_t firstInReach(const Bounds& r, std::uint64_t from, std::uint64_t to) {
        return firstInReachPortable(r, from, to);
    }
    static std::uint64_t
    small(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
        return smallPortable(counts, offsets, area, inner, outer);
    }
    static void
    table(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start) {
        tablePortable(row, from, size, counts, start);
    }

    KERNEL_SET_ENTRY_POINTS(PortableKernels)
};

}  // namespace
