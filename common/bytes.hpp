// The bytes of a token, as both programs take them: which are whitespace,
// and the arithmetic on eight bytes in a word that their portable kernels
// share, and the whitespace tests of the vector kernels.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "cpu.hpp"  // and the x86-64 intrinsics

#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace {

// Whitespace is space and tab to carriage return (0x09 .. 0x0D); every
// other byte belongs to a token.
constexpr bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A byte in each of the eight lanes of a word, and the top bit of each.
constexpr std::uint64_t eachByte = 0x0101010101010101;
constexpr std::uint64_t topBits = 0x8080808080808080;

// Eight bytes as a word, byte k in bits 8k .. 8k + 7 on every machine, so
// that a big-endian one gives the same bits.
[[gnu::always_inline]] inline std::uint64_t littleWord(const unsigned char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The top bit of each byte of w that is 0. Adding 0x7F to the low seven
// bits sets the top bit of every other byte, and carries nothing into the
// next byte, so the test is exact.
[[gnu::always_inline]] inline std::uint64_t zeroBytes(std::uint64_t w) {
    return ~(((w & ~topBits) + ~topBits) | w) & topBits;
}

// The top bit of each whitespace byte of w: a space, or a byte below 0x80
// whose low seven bits are 9 to 13, which adding 0x77 carries into the top
// bit and adding 0x72 does not.
[[gnu::always_inline]] inline std::uint64_t spaceBytes(std::uint64_t w) {
    const std::uint64_t low = w & ~topBits;
    const std::uint64_t control = (low + 0x77 * eachByte) & ~(low + 0x72 * eachByte) & ~w;
    return (zeroBytes(w ^ (' ' * eachByte)) | control) & topBits;
}

// The top bits of the eight bytes as bits 0 .. 7. Byte k's bit, moved to
// bit 8k, is multiplied to bit 56 + k, and no two partial products share a
// bit, so nothing carries.
[[gnu::always_inline]] inline std::uint64_t byteFlags(std::uint64_t top) {
    return (top >> 7) * 0x0102040810204080 >> 56;
}

// A byte is whitespace when this table's entry for its low nibble is the
// byte itself: space is the only whitespace byte with nibble 0, and tab to
// carriage return the only ones with nibbles 9 to 13. Every other entry is
// a byte of another nibble, and a byte lookup from 0x80 up gives 0.
alignas(16) constexpr std::array<unsigned char, 16> spaceTable{0x20, 0,    0,    0,    0,    0,    0, 0,
                                                               0,    '\t', '\n', '\v', '\f', '\r', 0, 0};

#if defined(__x86_64__)

// Whitespace bytes of v as 0xFF lanes: tab to carriage return are 0x09 ..
// 0x0D, so v - 9 is then at most 4, unsigned.
[[gnu::always_inline]] inline __m128i spaceLanes(__m128i v) {
    const __m128i control = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
    const __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8(4)), control);
    return _mm_or_si128(isControl, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
}

// AVX2_EXCL_START: only the AVX2 and AVX-512 kernels take it
// The space table in each 128-bit lane.
[[gnu::always_inline]] inline __m128i spaceTableLane() {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(spaceTable.data()));
}
// AVX2_EXCL_STOP

// The top bits of 16 lanes of 0 or 0xFF as 16 bits of a chunk's 64, at
// its quarter `quarter`.
[[gnu::always_inline]] inline std::uint64_t laneBits(__m128i lanes, unsigned quarter) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lanes))} << (16 * quarter);
}

TARGET_REGION("avx2")
// AVX2_EXCL_START: only the AVX2 kernels take it
// Whitespace bytes of v as 0xFF lanes, by the space table in each 128-bit
// lane of `table`.
[[gnu::always_inline]] inline __m256i spaceLanesAvx2(__m256i table, __m256i v) {
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
}
// AVX2_EXCL_STOP
END_TARGET_REGION

TARGET_REGION("avx512bw")
// AVX512_EXCL_START: only the AVX-512 kernels take it
// Whitespace bytes of v as a mask, by the space table in each 128-bit lane
// of `table`.
[[gnu::always_inline]] inline __mmask64 spaceMaskAvx512(__m512i table, __m512i v) {
    return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, v), v);
}
// AVX512_EXCL_STOP
END_TARGET_REGION

#elif defined(__aarch64__)

// Whitespace bytes of v as 0xFF lanes, as on x86-64.
[[gnu::always_inline]] inline uint8x16_t spaceLanes(uint8x16_t v) {
    const uint8x16_t control = vcleq_u8(vsubq_u8(v, vdupq_n_u8('\t')), vdupq_n_u8(4));
    return vorrq_u8(control, vceqq_u8(v, vdupq_n_u8(' ')));
}

#endif

}  // namespace
