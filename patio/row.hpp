// The row as bits, with the X count sampled before every block and group,
// and how a chunk of input becomes its bits.
//
// The includer defines `tile` (an X count and an other count) and
// `outOfMemory()`, as patio.cpp does.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "../common/bytes.hpp"
#include "sizes.hpp"

namespace {

// Both arrays come straight from the system: the bits grow in place
// (mremap) without a second copy at the peak, and a failure is seen as
// ENOMEM rather than a throw.
struct Row {
    std::uint64_t* words = nullptr;
    std::size_t wordCapacity = 0;
    std::uint32_t* xBefore = nullptr;       // per block, and one past the last
    std::uint32_t* xBeforeGroup = nullptr;  // per group of blocks, in the same mapping
    std::size_t blocks = 0;
};

// The pages are asked for in large ones, and the new ones filled in one
// call: page by page, a fault each, the faults cost more than reading the
// row itself, most of all in a virtual machine. Both are hints, which an
// older kernel may refuse; the pages then come on first use.
void* mapPages(void* old, std::size_t oldBytes, std::size_t bytes) {
    void* at = old == nullptr ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                              : ::mremap(old, oldBytes, bytes, MREMAP_MAYMOVE);
    if (at == MAP_FAILED) outOfMemory();
    return at;
}

// A short row's start is most of its run, so a mapping below a large page
// goes without the huge-page hint's call.
void* mapBytes(void* old, std::size_t oldBytes, std::size_t bytes) {
    void* at = mapPages(old, oldBytes, bytes);
    if (bytes >= largePage) ::madvise(at, bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t filled = oldBytes / page * page;
    ::madvise(static_cast<char*>(at) + filled, bytes - filled, MADV_POPULATE_WRITE);
#endif
    return at;
}

// Room for `need` words: doubling, but never past `most`, which covers the
// whole row. Only words that tiles have reached are ever asked for.
void reserveWords(Row& row, std::size_t need, std::size_t most) {
    if (need <= row.wordCapacity) return;
    std::size_t grown = std::min(std::max({need, row.wordCapacity * 2, std::size_t{1} << 14}), most);
    row.words = static_cast<std::uint64_t*>(mapBytes(row.words, row.wordCapacity * 8, grown * 8));
    row.wordCapacity = grown;
}

// A row of up to shortRowTiles tiles has static room for its bits and
// samples: two mappings, each filled at once, cost more than the few pages
// of these that it touches, and the zeros past them are read only where a
// page of them is. Each starts a page, so that the shortest rows touch one
// of each.
alignas(4096) std::array<std::uint64_t, blocksFor(shortRowTiles) * wordsPerBlock> shortRowWords;
alignas(4096) std::array<std::uint32_t, sampleBytes(blocksFor(shortRowTiles)) / sizeof(std::uint32_t)> shortRowSamples;

// A row as its tiles arrive, a chunk at a time: whole words are stored as
// they fill.
struct RowBuilder {
    Row row;
    std::size_t blocks = 0;
    std::size_t most = 0;       // words, for the whole row and its padding
    std::uint64_t tiles = 0;    // tiles stored or pending
    std::uint64_t pending = 0;  // bits of the word being filled
};

RowBuilder startRow(std::int64_t n) {
    RowBuilder b;
    b.blocks = blocksFor(n);
    b.most = b.blocks * wordsPerBlock;
    if (b.most <= shortRowWords.size()) {
        b.row.words = shortRowWords.data();
        b.row.wordCapacity = b.most;
    }
    reserveWords(b.row, 1, b.most);
    return b;
}

[[gnu::always_inline]] inline void packBits(RowBuilder& b, std::uint64_t xBits, unsigned count) {
    unsigned used = b.tiles % 64;
    b.pending |= xBits << used;
    if (used + count >= 64) {
        if (b.tiles / 64 >= b.row.wordCapacity) reserveWords(b.row, b.tiles / 64 + 1, b.most);
        b.row.words[b.tiles / 64] = b.pending;
        b.pending = used == 0 ? 0 : xBits >> (64 - used);
    }
    b.tiles += count;
}

// What a classify kernel finds in a chunk of 64 bytes.
struct ChunkMasks {
    std::uint64_t x;      // bit k: byte k is "X"
    std::uint64_t space;  // bit k: byte k is whitespace
};

ChunkMasks classifyShort(const unsigned char* bytes, std::size_t size) {
    ChunkMasks m{0, 0};
    for (std::size_t k = 0; k < size; ++k) {
        m.x |= static_cast<std::uint64_t>(bytes[k] == 'X') << k;
        m.space |= static_cast<std::uint64_t>(isSpace(bytes[k])) << k;
    }
    return m;
}

// Packs the row bytes up to the first whitespace, by the kernel set's
// classify; returns how many were tiles.
template <class K>
[[gnu::always_inline]] inline std::size_t packTiles(RowBuilder& b, const unsigned char* bytes, std::size_t size) {
    // Whole chunks without whitespace each fill one word: the bits pending
    // below it, then the chunk's, whose top `used` bits wait for the next.
    // The state is kept in locals, which the stores to the words could
    // otherwise alias, and the room for the whole block is made first.
    const unsigned used = b.tiles % 64;
    reserveWords(b.row, (b.tiles + size) / 64 + 1, b.most);
    std::uint64_t* const words = b.row.words;
    std::uint64_t word = b.tiles / 64;
    std::uint64_t pending = b.pending;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64, ++word) {
        const ChunkMasks m = K::classify(bytes + at);
        if (m.space != 0) break;
        words[word] = pending | m.x << used;
        pending = used == 0 ? 0 : m.x >> (64 - used);
    }
    b.tiles += at;
    b.pending = pending;
    for (; at < size; at += 64) {
        std::size_t remaining = size - at;
        ChunkMasks m = remaining >= 64 ? K::classify(bytes + at) : classifyShort(bytes + at, remaining);
        auto take = static_cast<unsigned>(std::min<std::size_t>(remaining, 64));
        if (m.space != 0) take = std::min(take, static_cast<unsigned>(std::countr_zero(m.space)));
        std::uint64_t keep = take == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << take) - 1;
        packBits(b, m.x & keep, take);
        if (take < std::min<std::size_t>(remaining, 64)) return at + take;
    }
    return size;
}

// How many of the bytes are a token's, up to the first whitespace, by the
// kernel set's classify, 64 bytes at a time.
template <class K>
[[gnu::always_inline]] inline std::size_t tokenBytes(const unsigned char* bytes, std::size_t size) {
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64)
        if (const std::uint64_t space = K::classify(bytes + at).space; space != 0)
            return at + static_cast<std::size_t>(std::countr_zero(space));
    const std::uint64_t space = classifyShort(bytes + at, size - at).space;
    return space != 0 ? at + static_cast<std::size_t>(std::countr_zero(space)) : size;
}

// Samples the X count before every block once the n tiles are stored; the
// padding repeats the total, as if more blocks without X followed. The
// blocks past the tiles' own hold none, and are not read.
Row finishRow(RowBuilder& b) {
    Row& row = b.row;
    reserveWords(row, b.most, b.most);
    row.words[b.tiles / 64] = b.pending;
    const std::size_t blocks = b.blocks;
    row.xBefore = sampleBytes(blocks) <= sizeof shortRowSamples
                      ? shortRowSamples.data()
                      : static_cast<std::uint32_t*>(mapBytes(nullptr, 0, sampleBytes(blocks)));
    row.blocks = blocks;
    std::uint32_t total = 0;
    for (std::size_t block = 0; block <= blocks + samplePad; ++block) {
        row.xBefore[block] = total;
        if (block > b.tiles / tilesPerBlock) continue;
        for (std::uint64_t w = 0; w < wordsPerBlock; ++w)
            total += static_cast<std::uint32_t>(std::popcount(row.words[block * wordsPerBlock + w]));
    }
    row.xBeforeGroup = row.xBefore + blocks + 1 + samplePad;
    for (std::size_t g = 0; g < groupSampleCount(blocks); ++g)
        row.xBeforeGroup[g] = row.xBefore[std::min<std::size_t>(g * blocksPerGroup, blocks)];
    return row;
}

// The counts over the first i tiles. The words between i and the nearer
// sample are counted, so never more than four.
[[gnu::always_inline]] inline tile prefixAt(const Row& row, std::uint64_t i) {
    std::uint64_t block = i / tilesPerBlock;
    std::uint64_t word = i / 64;
    std::uint64_t bit = i % 64;
    std::int64_t x;
    if (word % wordsPerBlock < wordsPerBlock / 2) {
        x = row.xBefore[block];
        for (std::uint64_t w = block * wordsPerBlock; w < word; ++w) x += std::popcount(row.words[w]);
        x += std::popcount(row.words[word] & ((std::uint64_t{1} << bit) - 1));
    } else {
        x = row.xBefore[block + 1];
        for (std::uint64_t w = word + 1; w < (block + 1) * wordsPerBlock; ++w) x -= std::popcount(row.words[w]);
        x -= std::popcount(row.words[word] & ~((std::uint64_t{1} << bit) - 1));
    }
    return tile{static_cast<std::int32_t>(x), static_cast<std::int32_t>(static_cast<std::int64_t>(i) - x)};
}

// Asks for the memory that prefixAt(i) will read, for an i that may be past
// the row.
[[gnu::always_inline]] inline void prefetchPrefix(const Row& row, std::uint64_t i) {
    __builtin_prefetch(row.words + std::min<std::uint64_t>(i / 64, row.wordCapacity - 1));
    __builtin_prefetch(row.xBefore + std::min<std::uint64_t>(i / tilesPerBlock, row.blocks));
}

// The 64 bits from bit k of w[0] on. Shifting the upper word by 63 - k and
// then by 1 keeps both shifts below 64 when k is 0.
[[gnu::always_inline]] inline std::uint64_t joinWords(const std::uint64_t* w, std::uint64_t k) {
    return w[0] >> k | (w[1] << (63 - k)) << 1;
}

// The 64 tiles from i on, as bits.
[[gnu::always_inline]] inline std::uint64_t bitsFrom(const Row& row, std::uint64_t i) {
    return joinWords(row.words + i / 64, i % 64);
}

}  // namespace
