// journals' chunk kernels, one by one: every set that this processor runs
// against the portable one, and each against the byte at a time scan, on
// chunks that end at whitespace, at the reference, and at runs that carry
// from one chunk to the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "journals/scan.hpp"
#include "journals/sets.hpp"
#include "sets.hpp"

namespace {

// The kernel tests, once for each set that this processor runs.
template <class S>
class Chunks : public SetTest<S, PortableScan, ScanSets> {};

using Sets = WithReference<PortableScan, ScanSets>::Type;

TYPED_TEST_SUITE(Chunks, Sets, SetName);

std::mt19937_64& rng() {
    static std::mt19937_64 generator(20270102);
    return generator;
}

// What a kernel leaves: the bytes it took and the scan after them.
struct Done {
    std::size_t taken;
    Scan scan;
};

Done chunksOf(ChunkKernel chunks, Scan scan, const std::vector<unsigned char>& bytes) {
    const std::size_t taken = chunks(scan, bytes.data(), bytes.size());
    return Done{taken, scan};
}

// Whole chunks up to the first that holds whitespace, and the scan a byte
// at a time over the same bytes: what the kernel must leave.
Done expected(Scan scan, const std::vector<unsigned char>& bytes) {
    std::size_t chunks = bytes.size() / 64;
    const auto space = std::find_if(bytes.begin(), bytes.end(), isSpace);
    chunks = std::min<std::size_t>(chunks, static_cast<std::size_t>(space - bytes.begin()) / 64);
    const std::size_t taken = 64 * chunks;
    EXPECT_EQ(scanBytes(scan, bytes.data(), taken), taken);
    return Done{taken, scan};
}

void expectSame(const Done& got, const Done& want, const std::string& where) {
    ASSERT_EQ(got.taken, want.taken) << where;
    ASSERT_EQ(got.scan.runs, want.scan.runs) << where;
    ASSERT_EQ(got.scan.lastEqual, want.scan.lastEqual) << where;
    ASSERT_EQ(got.scan.odd, want.scan.odd) << where;
    ASSERT_EQ(got.scan.reference, want.scan.reference) << where;
}

// The starts of a chunk, bit by bit: an entry that differs after an entry
// that equalled the reference, the one before the chunk's first entry
// given by the carry; and the carry the chunk's last entry leaves.
TEST(Starts, AreTheDifferingEntriesAfterAnEqualOne) {
    for (int round = 0; round < 20000; ++round) {
        const bool odd = round % 2 == 1;
        Scan scan;
        scan.odd = odd;
        const std::uint64_t entries = entryBits(scan);
        const std::uint64_t equal = rng()() & rng()();
        const bool equalBefore = round % 4 >= 2;
        std::uint64_t carry = equalBefore ? entries & 3 : 0;
        std::uint64_t want = 0;
        bool lastEqual = equalBefore;
        for (unsigned bit = odd ? 1 : 0; bit < 64; bit += 2) {
            const bool isEqual = (equal >> bit & 1) != 0;
            if (!isEqual && lastEqual) want |= std::uint64_t{1} << bit;
            lastEqual = isEqual;
        }
        ASSERT_EQ(startsIn(equal, entries, carry), want) << round;
        ASSERT_EQ(carry != 0, lastEqual) << round;
    }
}

// Bytes of up to `kinds` values around the reference, none whitespace.
std::vector<unsigned char> entriesAround(unsigned char reference, std::size_t size, unsigned kinds) {
    std::vector<unsigned char> bytes(size);
    for (unsigned char& b : bytes) {
        do b = static_cast<unsigned char>(reference + rng()() % kinds);
        while (isSpace(b));
    }
    return bytes;
}

// Every scan state, random bytes of two to all values, and a block
// length that is a whole number of chunks or leaves a tail.
TYPED_TEST(Chunks, MatchThePortableScanAndTheByteScan) {
    for (int round = 0; round < 3000; ++round) {
        Scan scan;
        scan.reference = static_cast<unsigned char>(rng()());
        if (isSpace(scan.reference)) scan.reference = 'a';
        scan.odd = rng()() % 2 == 1;
        scan.lastEqual = rng()() % 2 == 1;
        scan.runs = rng()() % 1000;
        const unsigned kinds = round % 3 == 0 ? 256 : 2 + static_cast<unsigned>(round % 3);
        const std::size_t size = 64 * (rng()() % 6) + (round % 2 == 0 ? 0 : rng()() % 64);
        std::vector<unsigned char> bytes = entriesAround(scan.reference, size, kinds);
        const std::string where = "round " + std::to_string(round);
        expectSame(chunksOf(TypeParam::chunks, scan, bytes), chunksOf(chunksPortable, scan, bytes), where);
        expectSame(chunksOf(TypeParam::chunks, scan, bytes), expected(scan, bytes), where);
    }
}

// Each whitespace byte at every position of the first four chunks: the
// kernel stops at the start of the chunk that holds it.
TYPED_TEST(Chunks, StopAtTheChunkThatHoldsWhitespace) {
    for (const char space : std::string_view(" \t\n\v\f\r")) {
        for (std::size_t at = 0; at < 256; ++at) {
            Scan scan;
            scan.reference = 'r';
            std::vector<unsigned char> bytes = entriesAround('r', 320, 2);
            bytes[at] = static_cast<unsigned char>(space);
            const std::string where = "byte " + std::to_string(static_cast<int>(space)) + " at " + std::to_string(at);
            expectSame(chunksOf(TypeParam::chunks, scan, bytes), expected(scan, bytes), where);
            EXPECT_EQ(chunksOf(TypeParam::chunks, scan, bytes).taken, at / 64 * 64) << where;
        }
    }
}

// Runs that cross a chunk's edge, at both parities: an equal entry last in
// a chunk and a differing one first in the next start a run there; and
// rows of the reference alone, or of no reference, across chunks.
TYPED_TEST(Chunks, CarryRunsAcrossChunks) {
    for (const bool odd : {false, true}) {
        for (const bool lastEqual : {false, true}) {
            for (std::size_t edge = 62; edge < std::size_t{64} * 4; edge += 64) {
                Scan scan;
                scan.reference = 'r';
                scan.odd = odd;
                scan.lastEqual = lastEqual;
                for (const char fill : {'r', 's'}) {
                    std::vector<unsigned char> bytes(320, static_cast<unsigned char>(fill));
                    bytes[edge] = 'r';
                    bytes[edge + 1] = 'r';
                    bytes[edge + 2] = 's';
                    bytes[edge + 3] = 's';
                    const std::string where = std::string(odd ? "odd" : "even") +
                                              (lastEqual ? " after an equal entry" : " after a differing one") +
                                              " edge " + std::to_string(edge) + " fill " + fill;
                    expectSame(chunksOf(TypeParam::chunks, scan, bytes), expected(scan, bytes), where);
                }
            }
        }
    }
}

}  // namespace
