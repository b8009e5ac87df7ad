// patio: count the stretches of a tile row that could be laid out as a square
// patio of side 3 or more, framed in one kind of tile.
//
// Standard input holds n and a row of tiles; "X" is one kind, every other byte
// the other. Only the first n tiles are used. A stretch of side * side tiles
// qualifies when one kind fills the interior, (side - 2)^2 cells, and the
// other the border ring, 4 * side - 4 cells. Only how many tiles of each kind
// a stretch holds matters. The count, over every side and every offset, is
// written as one decimal line.

// Which kernels this build has: x86-64's, chosen at run time among AVX-512,
// AVX2, SSE2 with a popcount instruction and plain SSE2; arm64's Advanced
// SIMD, which every ARMv8-A processor has; or the portable ones, on every
// other machine, and wherever PORTABLE_ONLY asks for them.
#if defined(__x86_64__) && !defined(PORTABLE_ONLY)
#define KERNELS_X86_64
#elif defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !defined(PORTABLE_ONLY)
#define KERNELS_NEON
#endif

#if defined(KERNELS_X86_64)
// GCC 12's AVX-512 header fills lanes from _mm512_undefined_epi32(), and
// its uninitialized-use warnings then fire inside the header (GCC bug
// 105593); they are silenced for the header's own lines only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#include <cpuid.h>
#elif defined(KERNELS_NEON)
#include <arm_neon.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string_view>

namespace {

// The tile counts of a prefix of the row. n is at most 2^31 - 1, so both
// fields fit in 32 bits.
struct tile {
    std::int32_t xCount;
    std::int32_t otherCount;
};

constexpr std::int64_t maxN = 2147483647;
// Reads of 256 KiB: on the largest rows, reads of 64 KiB took half again
// as long, most of it in the system calls.
constexpr std::size_t blockSize = std::size_t{1} << 18;

// ---- failure -------------------------------------------------------------

#ifdef COVERAGE_BUILD
// The coverage runtime writes its counters from exit hooks, which _exit
// skips; a coverage build writes them before it.
extern "C" void __gcov_dump();  // NOLINT(bugprone-reserved-identifier): the compiler's own
#endif

// A number's digits, for a message.
struct Decimal {
    std::array<char, 24> digits{};
    std::size_t size = 0;
    [[nodiscard]] std::string_view text() const { return {digits.data(), size}; }
};

Decimal decimal(std::int64_t value) {
    Decimal d;
    d.size = static_cast<std::size_t>(std::to_chars(d.digits.begin(), d.digits.end(), value).ptr - d.digits.begin());
    return d;
}

// Writes "patio: " and the parts to stderr as one line and exits with
// `status`. Nothing here allocates, so the out-of-memory handler can use
// it, and nothing in the program needs a heap.
template <typename... Parts>
[[noreturn]] void exitWith(int status, const Parts&... parts) {
    char line[512];
    std::size_t size = 0;
    auto put = [&](std::string_view part) {
        std::size_t room = sizeof line - 1 - size;
        std::size_t take = part.size() < room ? part.size() : room;
        std::memcpy(line + size, part.data(), take);
        size += take;
    };
    put("patio: ");
    (put(parts), ...);
    line[size++] = '\n';
    for (std::size_t done = 0; done < size;) {
        ssize_t wrote = ::write(STDERR_FILENO, line + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
#ifdef COVERAGE_BUILD
    __gcov_dump();
#endif
    ::_exit(status);  // GCOVR_EXCL_LINE: a coverage build has written its counters just before
}

// A failure of the run: exit status 1.
template <typename... Parts>
[[noreturn]] void fail(const Parts&... parts) {
    exitWith(1, parts...);
}

[[noreturn]] void failWithErrno(std::string_view what, int error) { fail(what, ": ", std::strerror(error)); }

void outOfMemory() { fail("out of memory"); }

// ---- input ---------------------------------------------------------------

// The buffer is left unfilled until read, as clearing it would cost as
// much as a short run; see scratch.
struct Input {
    int fd = STDIN_FILENO;
    std::size_t pos = 0;
    std::size_t len = 0;
    unsigned char* buf;
};

// Reads the next block. False at end of input; a short read is a normal
// block.
bool refill(Input& in) {
    for (;;) {
        ssize_t got = ::read(in.fd, in.buf, blockSize);
        if (got > 0) {
            in.pos = 0;
            in.len = static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) return false;
        if (errno != EINTR) failWithErrno("cannot read standard input", errno);
    }
}

// The next byte without consuming it, or -1 at end of input.
int peek(Input& in) {
    if (in.pos == in.len && !refill(in)) return -1;
    return in.buf[in.pos];
}

bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

void skipSpace(Input& in) {
    while (isSpace(peek(in))) ++in.pos;
}

// Reads n as formatted integer extraction does: leading whitespace, an
// optional sign, then digits, ending at the first byte that cannot continue
// it. Input that cannot begin an integer, and empty input, give no n, and
// the row token is then not read. A negative n or one beyond 32 bits is
// reported, never computed on.
std::optional<std::int64_t> readN(Input& in) {
    skipSpace(in);
    bool negative = false;
    if (peek(in) == '+' || peek(in) == '-') {
        negative = peek(in) == '-';
        ++in.pos;
    }
    if (!isDigit(peek(in))) return std::nullopt;

    // The value saturates just past maxN; the text keeps the leading
    // significant digits for the message.
    std::int64_t value = 0;
    std::array<char, 27> text{};
    std::size_t size = 0;
    for (int c; isDigit(c = peek(in)); ++in.pos) {
        if (value <= maxN) value = value * 10 + (c - '0');
        if ((value != 0 || c != '0') && size < 24) text[size++] = static_cast<char>(c);
        else if (size == 24) size += std::string_view("...").copy(text.data() + size, 3);
    }
    const std::string_view digits(text.data(), size);
    if (negative && value != 0) fail("n = -", digits, " is negative");
    if (value > maxN) fail("n = ", digits, " is larger than ", decimal(maxN).text());
    return value;
}

// Moves past the rest of the row token, to the whitespace byte that ends
// it or to the end of input.
void skipToken(Input& in) {
    for (int c; (c = peek(in)) >= 0 && !isSpace(c);) ++in.pos;
}

// Whether standard input can be handed back what was read past the token:
// a regular file can, a pipe or a terminal cannot (ESPIPE).
bool canHandBack(const Input& in) { return ::lseek(in.fd, 0, SEEK_CUR) >= 0; }

// Leaves a seekable input's offset at the first byte not consumed, as a
// reader that takes one byte at a time would, so that the next reader of
// the file starts there.
void handBack(const Input& in) { ::lseek(in.fd, -static_cast<off_t>(in.len - in.pos), SEEK_CUR); }

// ---- the row as bits, with sampled prefix counts ----------------------------

// Tile k of the row is bit k % 64 of word k / 64, set for "X". Every block of
// 512 tiles, one cache line of bits, has the X count before it sampled, so a
// prefix count costs one sample and at most four popcounts.
constexpr std::uint64_t tilesPerBlock = 512;
constexpr std::uint64_t wordsPerBlock = tilesPerBlock / 64;

// Both arrays come straight from the system: the bits grow in place (mremap)
// without a second copy at the peak, and a failure is seen as ENOMEM rather
// than a throw.
struct Row {
    std::uint64_t* words = nullptr;
    std::size_t wordCapacity = 0;
    std::uint32_t* xBefore = nullptr;       // per block, and one past the last
    std::uint32_t* xBeforeGroup = nullptr;  // per group of blocks, in the same mapping
    std::size_t blocks = 0;
};

// Blocks for n tiles. Prefix counts are asked for at indexes up to n, which
// reads the block that holds n and the sample after it; a window of 64 bits
// read from index n needs one word past that, inside the next block. The
// tables of the small and medium sides read up to tablePad tiles past n.
constexpr std::size_t tablePad = 65536 + 128;
constexpr std::size_t blocksFor(std::int64_t n) {
    return static_cast<std::size_t>(n) / tilesPerBlock + 2 + tablePad / tilesPerBlock + 1;
}

// The pages are asked for in large ones, and the new ones filled in one
// call: page by page, a fault each, the faults cost more than reading the
// row itself, most of all in a virtual machine. Both are hints, which an
// older kernel may refuse; the pages then come on first use as before.
void* mapPages(void* old, std::size_t oldBytes, std::size_t bytes) {
    void* at = old == nullptr ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                              : ::mremap(old, oldBytes, bytes, MREMAP_MAYMOVE);
    if (at == MAP_FAILED) outOfMemory();
    return at;
}

// No mapping below a large page can hold one, and a short row's start is
// most of its run, so those go without the first hint's call.
constexpr std::size_t largePage = std::size_t{1} << 21;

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

// Tiles arrive a chunk at a time; whole words are stored as they fill.
struct Packer {
    std::uint64_t tiles = 0;    // tiles stored or pending
    std::uint64_t pending = 0;  // bits of the word being filled
};

[[gnu::always_inline]] inline void
packBits(Row& row, Packer& packer, std::uint64_t xBits, unsigned count, std::size_t most) {
    unsigned used = packer.tiles % 64;
    packer.pending |= xBits << used;
    if (used + count >= 64) {
        if (packer.tiles / 64 >= row.wordCapacity) reserveWords(row, packer.tiles / 64 + 1, most);
        row.words[packer.tiles / 64] = packer.pending;
        packer.pending = used == 0 ? 0 : xBits >> (64 - used);
    }
    packer.tiles += count;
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

// ---- what the kernels compute ----------------------------------------------

// The work done for every tile falls to kernels of six kinds: the read's
// classify, and the count's match, skim, block reach, small sides and the
// small sides' table. Each machine's forms of them stand together at the
// end of the file; the read and the count are written once and take them
// as template arguments.

struct ChunkMasks {
    std::uint64_t x;      // bit k: byte k is "X"
    std::uint64_t space;  // bit k: byte k is whitespace
};

// The read kernels classify 64 bytes at a time: which are "X" and which
// are whitespace.
using ClassifyKernel = ChunkMasks (*)(const unsigned char*);

// Each match kernel takes the 64 tiles entering a stretch (from its end on) and
// the 64 leaving it (from its start on), and two targets relative to the
// stretch's X count. Bit k of the result is set when the X count after k
// steps, the sum of entering minus leaving over the first k, equals a
// target. The sums lie in -63 .. 63, so a target outside that is given as
// noTarget, which no sum reaches, and every lane fits in a signed byte.
// They are kept out of line: most chunks need none, and the slide loop
// around them then keeps its state in registers.
constexpr std::int64_t noTarget = 127;

using MatchKernel = std::uint64_t (*)(std::uint64_t, std::uint64_t, std::int64_t, std::int64_t);

// A skim passes over whole chunks of 64 offsets, eight at a time,
// counting the matches in those where a target is in reach, and stops
// before the first chunk where the nearer target is `within` or more away,
// so that the block bounds or a jump pay, or where fewer than eight are
// left. Its arguments are those of the slide: the words of the two
// streams of tiles and the shift of the entering one (the leaving one
// starts on a word), the chunks left, and the distances a and b.
struct Skim {
    std::uint64_t chunks;
    std::int64_t entered;  // X tiles that entered over them
    std::int64_t left;     // X tiles that left
    std::int64_t found;    // matches among them
    bool far;              // it stopped at a chunk from which sliding no longer pays
};

using SkimKernel = Skim (*)(const std::uint64_t*, std::uint64_t, const std::uint64_t*, std::uint64_t, std::int64_t,
                            std::int64_t, std::int64_t);

// Without wide vectors the slide steps every chunk itself.
Skim skimNone(const std::uint64_t* /*enteringWords*/, std::uint64_t /*enteringShift*/,
              const std::uint64_t* /*leavingWords*/, std::uint64_t /*chunks*/, std::int64_t /*a*/, std::int64_t /*b*/,
              std::int64_t /*within*/) {
    return Skim{0, 0, 0, 0, false};
}

// For the offsets i of block b, from 512b to 512b + 511, and a stretch of
// area 512q + r: the X count before i lies between the samples S[b] and
// S[b + 1], and the X count before i + area between S[b + q] and
// S[b + q + 2]. So the stretch holds from L = S[b + q] - S[b + 1] to
// U = S[b + q + 2] - S[b] X tiles, and, the other kind bounded the same
// way, from U - (1024 - r) to L + 512 + r. A target t is in reach of the
// block only when L <= t <= U, U - t <= 1024 - r and t - L <= 512 + r:
// two unsigned compares of differences. Samples are below 2^31, so every
// difference fits in 32 bits.
struct BlockReach {
    const std::uint32_t* starts;  // S[b] at b
    const std::uint32_t* ends;    // S[b + q] at b
    std::uint32_t upSlack;        // 1024 - r
    std::uint32_t downSlack;      // 512 + r
    std::uint32_t inner;
    std::uint32_t outer;
};

// The first block from `from` on, and before `to`, with a target in reach,
// or `to`. The samples are read up to 15 blocks past `to`.
using ReachKernel = std::uint64_t (*)(const BlockReach&, std::uint64_t, std::uint64_t);

// A side of at most 15 has an area below 256, so the X count of its window
// at offset t is counts[t + area] - counts[t] modulo 256, where counts[t] is
// the X count before t modulo 256, one byte an offset. The small sides are
// counted together from such a table of one piece of the row at a time.
constexpr std::int64_t largestSmallSide = 15;
constexpr std::size_t pieceSize = 131072;

// A small side is counted at every offset of a piece where its window
// counts keep near a target; where they keep far from both, as they do
// for most small sides on most rows, it is counted as the medium sides
// are below, only where bounds reach a target (see denseSides). The sides
// counted at every offset run from 3 to one of these limits, chosen for
// each piece, so that they stay in groups whose targets the kernels hold
// in registers; 2 is none of them.
constexpr std::array<std::int64_t, 6> denseLimits{2, 4, 7, 11, 13, 15};

// The medium sides, up to largestMediumSide, are counted from the same
// table. Their windows hold more than 255 tiles, so the table gives their
// X counts modulo 256 only; but bounds at the grain of a word, from the X
// counts before every word of the piece, hold the count of every offset
// of a word within fewer than 256 values. Where such bounds reach a
// target, a count equal to it modulo 256 is the target itself; elsewhere
// no offset of the word matches it. On a random row these bounds leave
// out nearly every word, where the block bounds are too wide to leave out
// any.
constexpr std::int64_t largestMediumSide = 255;
constexpr std::size_t pieceWords = pieceSize / 64;

// Past a piece's last offset, the table reaches the largest medium area
// and one more chunk of 64; the word counts reach as far, and what a
// block reach reads past the last word it looks at.
constexpr std::size_t piecePad = (largestMediumSide * largestMediumSide + 64 + 63) / 64 * 64;
constexpr std::size_t wordPad = piecePad / 64 + 2 + 16;
static_assert(piecePad + 64 <= tablePad);

// Byte k of bytePrefixes[b] is the number of bits of b below bit k.
constexpr std::array<std::uint64_t, 256> bytePrefixes = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned k = 0; k < 8; ++k)
            table[b] |= static_cast<std::uint64_t>(std::popcount(b & ((1U << k) - 1))) << (8 * k);
    return table;
}();

// A byte in each of the eight lanes of a word.
constexpr std::uint64_t eachByte = 0x0101010101010101;

// How many of the offsets t < offsets have a window of `area` holding
// `inner` or `outer` X tiles, from the table.
using SmallKernel = std::uint64_t (*)(const unsigned char*, std::size_t, std::size_t, int, int);

// How many of the offsets t < offsets, a multiple of 64, match for any
// side from 3 to `dense`, one of denseLimits from 4 up, from the table of
// a piece where each of those sides has them all.
using SmallSidesKernel = std::uint64_t (*)(const unsigned char*, std::size_t, std::int64_t);

// The table: counts[t], for t < size, a multiple of 64, is the X count
// before tile from + t modulo 256, from tile `from`, a multiple of 64, on;
// `start` is the one before `from`.
using TableKernel = void (*)(const Row&, std::uint64_t, std::size_t, unsigned char*, unsigned char);

// Which blocks of a group have bounds that reach each target, bit j for
// block j, as a block scan that stops at the group may leave them.
struct GroupReach {
    std::uint32_t inner = 0;
    std::uint32_t outer = 0;
};

// One medium side over the words of a piece: the table, the word bounds
// (a block reach over the word counts, with the slacks of 64-tile
// blocks), and how many words have offsets of the side, the last of them
// lastLength, 1 to 64.
struct MediumSide {
    const unsigned char* counts;
    BlockReach bounds;
    // The block bounds from the first block of the words on: a word whose
    // block they leave out of reach is out of reach itself.
    BlockReach blocks;
    // The word counts of bounds.starts modulo 2^16, for kernels that take
    // the word bounds 16 bits a lane; see wordPrefixCounts.
    const std::uint16_t* lowStarts;
    std::size_t area;
    std::uint64_t words;
    std::uint64_t lastLength;
    // Bit j for block j of the group where the piece's walk (see PieceMix)
    // leaves a target in reach; a kernel may leave the others out, or
    // take every block.
    std::uint32_t mixReach;
    // The group's blocks in reach, where the block scan of the kernel's
    // own set leaves them; the other kernels ignore it.
    GroupReach blocksReach;
};

// How many offsets of those words match.
using MediumKernel = std::uint64_t (*)(const MediumSide&);

// Whether the bounds of block b reach `target`; see BlockReach.
[[gnu::always_inline]] inline bool reaches(const BlockReach& r, std::uint64_t b, std::uint32_t target) {
    const std::uint32_t upper = r.ends[b + 2] - r.starts[b];
    const std::uint32_t lower = r.ends[b] - r.starts[b + 1];
    // Both compares, without a branch between them.
    return static_cast<bool>(static_cast<unsigned>(upper - target <= r.upSlack) &
                             static_cast<unsigned>(target - lower <= r.downSlack));
}

// The bounds of a stretch of `area` tiles over blocks of `grain` tiles,
// whose X counts before them are `samples`.
BlockReach boundsOver(const std::uint32_t* samples, std::uint64_t grain, std::uint64_t area, std::int64_t inner,
                      std::int64_t outer) {
    const std::uint64_t r = area % grain;
    return BlockReach{samples,
                      samples + area / grain,
                      static_cast<std::uint32_t>(2 * grain - r),
                      static_cast<std::uint32_t>(grain + r),
                      static_cast<std::uint32_t>(inner),
                      static_cast<std::uint32_t>(outer)};
}

// Machines without a kernel of their own for it count a medium side from
// their block reach and small kernel, word by word. A target out of reach
// is given as the other one, whose matches are those that count.
template <ReachKernel reach, SmallKernel small>
std::uint64_t mediumWords(const MediumSide& m) {
    std::uint64_t found = 0;
    for (std::uint64_t k = reach(m.bounds, 0, m.words); k < m.words; k = reach(m.bounds, k + 1, m.words)) {
        const bool inner = reaches(m.bounds, k, m.bounds.inner);
        const bool outer = reaches(m.bounds, k, m.bounds.outer);
        const auto first = static_cast<int>((inner ? m.bounds.inner : m.bounds.outer) % 256);
        const auto second = static_cast<int>((outer ? m.bounds.outer : m.bounds.inner) % 256);
        found += small(m.counts + 64 * k, k + 1 == m.words ? m.lastLength : 64, m.area, first, second);
    }
    return found;
}

// Machines without a kernel for all small sides at once count them side
// by side.
template <SmallKernel small>
std::uint64_t eachSmallSide(const unsigned char* counts, std::size_t offsets, std::int64_t dense) {
    std::uint64_t found = 0;
    for (std::int64_t side = 3; side <= dense; ++side)
        found += small(counts, offsets, static_cast<std::size_t>(side * side),
                       static_cast<int>((side - 2) * (side - 2)), static_cast<int>(4 * side - 4));
    return found;
}

// ---- the read ------------------------------------------------------------

ChunkMasks classifyShort(const unsigned char* bytes, std::size_t size) {
    ChunkMasks m{0, 0};
    for (std::size_t k = 0; k < size; ++k) {
        m.x |= static_cast<std::uint64_t>(bytes[k] == 'X') << k;
        m.space |= static_cast<std::uint64_t>(isSpace(bytes[k])) << k;
    }
    return m;
}

// Packs the row bytes up to the first whitespace; returns how many were
// tiles.
template <ClassifyKernel classify64>
[[gnu::always_inline]] inline std::size_t
packTiles(Row& row, Packer& packer, const unsigned char* bytes, std::size_t size, std::size_t most) {
    // Whole chunks without whitespace each fill one word: the bits pending
    // below it, then the chunk's, whose top `used` bits wait for the next.
    // The state is kept in locals, which the stores to the words could
    // otherwise alias, and the room for the whole block is made first.
    const unsigned used = packer.tiles % 64;
    reserveWords(row, (packer.tiles + size) / 64 + 1, most);
    std::uint64_t* const words = row.words;
    std::uint64_t word = packer.tiles / 64;
    std::uint64_t pending = packer.pending;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64, ++word) {
        const ChunkMasks m = classify64(bytes + at);
        if (m.space != 0) break;
        words[word] = pending | m.x << used;
        pending = used == 0 ? 0 : m.x >> (64 - used);
    }
    packer.tiles += at;
    packer.pending = pending;
    for (; at < size; at += 64) {
        std::size_t left = size - at;
        ChunkMasks m = left >= 64 ? classify64(bytes + at) : classifyShort(bytes + at, left);
        auto take = static_cast<unsigned>(std::min<std::size_t>(left, 64));
        if (m.space != 0) take = std::min(take, static_cast<unsigned>(std::countr_zero(m.space)));
        std::uint64_t keep = take == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << take) - 1;
        packBits(row, packer, m.x & keep, take, most);
        if (take < std::min<std::size_t>(left, 64)) return at + take;
    }
    return size;
}

// The block scans read the samples 16 at a time, up to 15 past the last.
constexpr std::size_t samplePad = 16;

// The X count before every group of 16 blocks is sampled too: the bounds
// of a group, found from these as a block's are from its samples, leave a
// target out of reach of every block in it, so that a large side far from
// its targets passes over 16 blocks a lane. A scan of groups reads as far
// past the last one as a scan of blocks, and a group more.
constexpr std::uint64_t blocksPerGroup = 16;
constexpr std::size_t groupSampleCount(std::size_t blocks) { return blocks / blocksPerGroup + 2 + 2 * samplePad; }

constexpr std::size_t sampleBytes(std::size_t blocks) {
    return (blocks + 1 + samplePad + groupSampleCount(blocks)) * sizeof(std::uint32_t);
}

// A row of up to 2^16 tiles has static room for its bits and samples. Its
// start is most of its run, and two mappings, each filled at once, cost
// more than the few pages of these that it touches; the room past them,
// zeros, is only read where a page of it is. Each starts a page, so that
// the shortest rows touch one of each.
constexpr std::int64_t shortRowTiles = std::int64_t{1} << 16;
alignas(4096) std::array<std::uint64_t, blocksFor(shortRowTiles) * wordsPerBlock> shortRowWords;
alignas(4096) std::array<std::uint32_t, sampleBytes(blocksFor(shortRowTiles)) / sizeof(std::uint32_t)> shortRowSamples;

// Samples the X count before every block once the n tiles are stored; the
// padding repeats the total, as if more blocks without X followed. The
// blocks past the tiles' own hold none, and are not read.
[[gnu::always_inline]] inline void sampleCounts(Row& row, std::size_t blocks, std::uint64_t n) {
    row.xBefore = sampleBytes(blocks) <= sizeof shortRowSamples
                      ? shortRowSamples.data()
                      : static_cast<std::uint32_t*>(mapBytes(nullptr, 0, sampleBytes(blocks)));
    row.blocks = blocks;
    std::uint32_t total = 0;
    for (std::size_t b = 0; b <= blocks + samplePad; ++b) {
        row.xBefore[b] = total;
        if (b > n / tilesPerBlock) continue;
        for (std::uint64_t w = 0; w < wordsPerBlock; ++w)
            total += static_cast<std::uint32_t>(std::popcount(row.words[b * wordsPerBlock + w]));
    }
    row.xBeforeGroup = row.xBefore + blocks + 1 + samplePad;
    for (std::size_t g = 0; g < groupSampleCount(blocks); ++g)
        row.xBeforeGroup[g] = row.xBefore[std::min<std::size_t>(g * blocksPerGroup, blocks)];
}

// Reads the first n tiles of the row token straight into bits; the bytes
// themselves are never kept. Memory grows only with the tiles that have
// arrived, so a short row after a large n is reported as short.
template <ClassifyKernel classify64>
[[gnu::always_inline]] inline Row readRowWith(Input& in, std::int64_t n) {
    Row row;
    std::size_t blocks = blocksFor(n);
    std::size_t most = blocks * wordsPerBlock;
    if (most <= shortRowWords.size()) {
        row.words = shortRowWords.data();
        row.wordCapacity = most;
    }
    reserveWords(row, 1, most);
    Packer packer;
    auto wanted = static_cast<std::uint64_t>(n);
    while (packer.tiles < wanted && peek(in) >= 0) {
        std::size_t avail = std::min<std::uint64_t>(in.len - in.pos, wanted - packer.tiles);
        std::size_t taken = packTiles<classify64>(row, packer, in.buf + in.pos, avail, most);
        in.pos += taken;
        if (taken < avail) break;  // whitespace ended the token
    }
    if (packer.tiles < wanted)
        fail("the row has ", decimal(static_cast<std::int64_t>(packer.tiles)).text(),
             " tiles, fewer than n = ", decimal(n).text());
    reserveWords(row, most, most);
    row.words[packer.tiles / 64] = packer.pending;
    sampleCounts(row, blocks, wanted);
    return row;
}

// ---- count ---------------------------------------------------------------

constexpr std::int64_t innerSize(std::int64_t side) { return (side - 2) * (side - 2); }
constexpr std::int64_t outerSize(std::int64_t side) { return side * side - (side - 2) * (side - 2); }

// The X counts before the words of the piece from word `from` on, whole
// and modulo 2^16: count k is the count before word from + k. The row has
// words past its tiles, without X, further than these reach (see
// wordCountsFor), so past the tiles the total repeats. A medium side's
// window holds at most 255^2 = 65025 tiles, so a word bound, the X count
// of at most 65025 + 128 tiles, is the difference of two of the low
// counts modulo 2^16; see mediumAvx2. Inlined into each processor's
// count, so that it takes that processor's popcount: the compiler's clone
// of it was not, and took the generic one.
[[gnu::always_inline]] inline void
wordPrefixCounts(const Row& row, std::uint64_t from, std::uint64_t size, std::uint32_t* counts, std::uint16_t* low) {
    auto x = static_cast<std::uint32_t>(prefixAt(row, from * 64).xCount);
    for (std::uint64_t k = 0; k < size; ++k) {
        counts[k] = x;
        low[k] = static_cast<std::uint16_t>(x);
        x += static_cast<std::uint32_t>(std::popcount(row.words[from + k]));
    }
}

// The block samples of a piece modulo 2^16, from its first block on, for
// kernels that scan a medium side's block bounds 16 bits a lane (see
// lowBoundsExact). A scan reads up to 15 blocks past the piece's last one
// and the side's windows' ends, and two more, as the scan of the row's
// samples does, so it reads no sample that is not copied.
constexpr std::size_t lowBlockCount = pieceSize / tilesPerBlock +
                                      static_cast<std::size_t>(largestMediumSide * largestMediumSide) / tilesPerBlock +
                                      2 + 16;

struct PieceBlocks {
    const std::uint16_t* low;  // the samples from the block `first` on
    std::uint64_t first;
};

PieceBlocks lowBlockCounts(const Row& row, std::uint64_t first, std::uint16_t* low) {
    const std::uint64_t size = std::min<std::uint64_t>(lowBlockCount, row.blocks + samplePad + 1 - first);
    for (std::uint64_t k = 0; k < size; ++k) low[k] = static_cast<std::uint16_t>(row.xBefore[first + k]);
    return PieceBlocks{low, first};
}

// The small sides from 3 to `dense` of one piece, from `from` to `end`.
template <SmallKernel small, SmallSidesKernel smallSides>
[[gnu::always_inline]] inline std::uint64_t
countSmallSides(const unsigned char* counts, std::uint64_t from, std::uint64_t end, std::uint64_t tiles,
                std::int64_t dense) {
    if (dense < 3) return 0;
    const auto largestArea = static_cast<std::uint64_t>(dense * dense);
    if (end == from + pieceSize && end + largestArea <= tiles + 1) return smallSides(counts, pieceSize, dense);
    std::uint64_t count = 0;
    for (std::int64_t side = 3; side <= dense && static_cast<std::uint64_t>(side * side) <= tiles; ++side) {
        const auto area = static_cast<std::uint64_t>(side * side);
        const std::uint64_t stop = std::min(end, tiles - area + 1);
        if (stop <= from) break;
        count += small(counts, stop - from, area, static_cast<int>(innerSize(side)), static_cast<int>(outerSize(side)));
    }
    return count;
}

// ---- the walk of the row against its own mix --------------------------------

// A node of L tiles has a slope D, the X tiles of its length, and over its
// offsets j the walk E(j) = L·C(j) - D·j of the prefix counts C: where the
// row keeps the node's mix, E stays near a line of slope 0, wandering about
// sqrt(L) tiles' worth from it on a random row. A window of `area` tiles at
// offset i, starting in node A and ending in node B, holds c X tiles with
//   L·c = E_B(i + area) - E_A(i) + D_B·area + (D_B - D_A)·i,
// so the least and the most of each node's walk, with the line in i, bound
// the count of every window of a span of starts in one node whose ends lie
// in one node. A large side's targets sit about half its area from a random
// row's counts, and a few nodes leave out the whole row, where jumps would
// take about n / area. As each node has a slope of its own, a row whose mix
// changes from node to node, as one that drifts, keeps narrow walks; only
// the change of the mix within a node widens them. With one slope for the
// whole row, drift's large sides at 2^31 tiles took 2.6 million walks and
// 870 to 960 million cycles, and now take 85 thousand and 240 to 290.
//
// Each node also has the walk against the row's mix, with X of the n
// tiles X: w(j) = n·C(j) - X·j, for which the bounds of a window are
// n·c = X·area + w(i + area) - w(i). Its test is cheaper, as the targets
// in its terms are the side's own, and on a row of even mix it leaves out
// as much; the node's own walk is tried where it fails. Taking only the
// own walk, random-0.5's large sides took twice as long at 10^8.
//
// The nodes are of 2^16 tiles, 128 blocks, and at each level above of 8
// nodes of the one below. Between two samples s and s + 512, E steps by -D
// or by L - D a tile, so it stays within 512·min(D, L - D) of the lesser
// and the greater of E(s) and E(s + 512), and w the same way within
// 512·min(X, n - X); a node's walks are taken over its samples, the one
// after its last block included. A node above has E_P(j) = 8·E_K(j) +
// (8·D_K - D_P)·j over each of its nodes K, and the least and the most w
// of its nodes.
constexpr unsigned walkShift = 16;
constexpr unsigned walkFanShift = 3;
// With L at most 2^28, C(j) below 2^31 and j below 2^32 (the samples reach
// a little past n), L·C(j), D·j and each term above are below 2^60, and
// the sums of a few stay within 64 bits; a row of 2^31 tiles then has 8
// nodes at the top. |w| <= n·min(X, n - X) <= 2^61, so differences of two
// fit.
constexpr unsigned mostWalkLevels = 5;
static_assert(walkShift + walkFanShift * (mostWalkLevels - 1) <= 28);

struct WalkRange {
    std::int64_t least;
    std::int64_t most;
};

// The node's own walk; the row's walk is kept apart, so that its test,
// the one most nodes take, reads as few lines as it did alone.
struct WalkNode {
    WalkRange own;       // of E over the node's offsets
    std::int64_t slope;  // D, 0 to L
};

// Nodes at `level` for the offsets 0 to n: every window ends by n.
constexpr std::uint64_t walkNodes(std::int64_t n, unsigned level) {
    return (static_cast<std::uint64_t>(n) >> (walkShift + walkFanShift * level)) + 1;
}

// The levels of a row, up to its first of one node or the last allowed,
// and the nodes of the longest row. A row touches only the pages of its own.
constexpr unsigned walkLevelsFor(std::int64_t n) {
    unsigned levels = 1;
    while (levels < mostWalkLevels && walkNodes(n, levels - 1) > 1) ++levels;
    return levels;
}
constexpr unsigned maxWalkLevels = walkLevelsFor(maxN);
constexpr std::size_t maxWalkNodes = [] {
    std::size_t nodes = 0;
    for (unsigned level = 0; level < maxWalkLevels; ++level) nodes += walkNodes(maxN, level);
    return nodes;
}();

struct Walk {
    const WalkRange* even = nullptr;  // of w, level by level, level 0 first
    const WalkNode* nodes = nullptr;  // the same way
    std::array<std::size_t, maxWalkLevels> levelAt{};
    unsigned levels = 0;
    std::int64_t n = 0;
    std::int64_t x = 0;
};

// The slope of a node of `blocks` blocks from block `first`, whose samples
// reach block `last`: the last node of a row may have fewer, and its slope
// is scaled to the node's length. Any slope from 0 to L gives sound bounds;
// the node's own mix gives the narrowest. A node starts at an offset up to
// n, and the samples reach past n, so it has at least one block.
std::int64_t slopeOf(const Row& row, std::uint64_t first, std::uint64_t last, std::uint64_t blocks) {
    const std::uint64_t rise = row.xBefore[last] - row.xBefore[first];
    return static_cast<std::int64_t>(rise * blocks / (last - first));
}

Walk walkOf(const Row& row, std::int64_t n) {
    // A page's start, so that a short row touches one page of it.
    alignas(4096) static std::array<WalkRange, maxWalkNodes> evens;
    alignas(4096) static std::array<WalkNode, maxWalkNodes> nodes;
    Walk walk;
    walk.even = evens.data();
    walk.nodes = nodes.data();
    walk.levels = walkLevelsFor(n);
    walk.n = n;
    walk.x = prefixAt(row, static_cast<std::uint64_t>(n)).xCount;
    for (unsigned level = 1; level < walk.levels; ++level)
        walk.levelAt[level] = walk.levelAt[level - 1] + walkNodes(n, level - 1);
    const auto evenSlack = static_cast<std::int64_t>(tilesPerBlock) * std::min(walk.x, n - walk.x);
    constexpr std::uint64_t blocksPerNode = (std::uint64_t{1} << walkShift) / tilesPerBlock;
    constexpr std::int64_t length = std::int64_t{1} << walkShift;
    constexpr WalkRange none{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    for (std::uint64_t k = 0; k < walkNodes(n, 0); ++k) {
        const std::uint64_t first = k * blocksPerNode;
        const std::uint64_t last = std::min(first + blocksPerNode, row.blocks);
        const std::int64_t slope = slopeOf(row, first, last, blocksPerNode);
        WalkRange even = none;
        WalkRange own = none;
        for (std::uint64_t b = first; b <= last; ++b) {
            const auto j = static_cast<std::int64_t>(b * tilesPerBlock);
            const std::int64_t w = n * std::int64_t{row.xBefore[b]} - walk.x * j;
            const std::int64_t e = length * std::int64_t{row.xBefore[b]} - slope * j;
            even = WalkRange{std::min(even.least, w), std::max(even.most, w)};
            own = WalkRange{std::min(own.least, e), std::max(own.most, e)};
        }
        const std::int64_t slack = static_cast<std::int64_t>(tilesPerBlock) * std::min(slope, length - slope);
        evens[k] = WalkRange{even.least - evenSlack, even.most + evenSlack};
        nodes[k] = WalkNode{{own.least - slack, own.most + slack}, slope};
    }
    for (unsigned level = 1; level < walk.levels; ++level) {
        const WalkRange* evensBelow = evens.data() + walk.levelAt[level - 1];
        const WalkNode* below = nodes.data() + walk.levelAt[level - 1];
        const std::uint64_t belowNodes = walkNodes(n, level - 1);
        const std::int64_t childLength = std::int64_t{1} << (walkShift + walkFanShift * (level - 1));
        constexpr std::int64_t fan = std::int64_t{1} << walkFanShift;
        const std::uint64_t blocks = static_cast<std::uint64_t>(fan * childLength) / tilesPerBlock;
        for (std::uint64_t k = 0; k < walkNodes(n, level); ++k) {
            const std::int64_t slope = slopeOf(row, k * blocks, std::min((k + 1) * blocks, row.blocks), blocks);
            WalkRange even = none;
            WalkRange own = none;
            for (std::uint64_t c = k << walkFanShift; c < std::min((k + 1) << walkFanShift, belowNodes); ++c) {
                const WalkNode& child = below[c];
                const std::int64_t turn = fan * child.slope - slope;
                const std::int64_t atStart = turn * static_cast<std::int64_t>(c) * childLength;
                const std::int64_t atEnd = atStart + turn * childLength;
                even = WalkRange{std::min(even.least, evensBelow[c].least), std::max(even.most, evensBelow[c].most)};
                own = WalkRange{std::min(own.least, fan * child.own.least + std::min(atStart, atEnd)),
                                std::max(own.most, fan * child.own.most + std::max(atStart, atEnd))};
            }
            evens[walk.levelAt[level] + k] = even;
            nodes[walk.levelAt[level] + k] = WalkNode{own, slope};
        }
    }
    return walk;
}

// Whether the nodes `starts` and `ends` at `shift` leave out both targets
// for every window of `area` starting at lo .. hi, all in `starts`, whose
// ends all lie in `ends`.
[[gnu::always_inline]] inline bool spanLeavesOut(const WalkNode& starts, const WalkNode& ends, unsigned shift,
                                                 std::uint64_t area, std::uint64_t lo, std::uint64_t hi,
                                                 std::int64_t inner, std::int64_t outer) {
    const std::int64_t along = ends.slope * static_cast<std::int64_t>(area);
    const std::int64_t turn = ends.slope - starts.slope;
    const std::int64_t atLo = turn * static_cast<std::int64_t>(lo);
    const std::int64_t atHi = turn * static_cast<std::int64_t>(hi);
    const std::int64_t least = ends.own.least - starts.own.most + along + std::min(atLo, atHi);
    const std::int64_t most = ends.own.most - starts.own.least + along + std::max(atLo, atHi);
    const std::int64_t toInner = inner << shift;
    const std::int64_t toOuter = outer << shift;
    return (toInner < least || toInner > most) && (toOuter < least || toOuter > most);
}

// Whether the walk's nodes at `level` leave out every window of `area`
// that starts at from .. to - 1, all in one node.
bool walkLeavesOut(const Walk& walk, std::uint64_t area, std::int64_t inner, std::int64_t outer, unsigned level,
                   std::uint64_t from, std::uint64_t to) {
    const unsigned shift = walkShift + walkFanShift * level;
    const WalkRange* evens = walk.even + walk.levelAt[level];
    const WalkNode* nodes = walk.nodes + walk.levelAt[level];
    // The ends span as many tiles as the starts, so at most two nodes.
    const std::uint64_t endsFrom = (from + area) >> shift;
    const std::uint64_t endsTo = (to - 1 + area) >> shift;
    const WalkRange& evenStarts = evens[from >> shift];
    const std::int64_t least = std::min(evens[endsFrom].least, evens[endsTo].least) - evenStarts.most;
    const std::int64_t most = std::max(evens[endsFrom].most, evens[endsTo].most) - evenStarts.least;
    const std::int64_t fromArea = walk.x * static_cast<std::int64_t>(area);
    const std::int64_t toInner = walk.n * inner - fromArea;
    const std::int64_t toOuter = walk.n * outer - fromArea;
    if ((toInner < least || toInner > most) && (toOuter < least || toOuter > most)) return true;
    const WalkNode& starts = nodes[from >> shift];
    if (endsFrom == endsTo) return spanLeavesOut(starts, nodes[endsFrom], shift, area, from, to - 1, inner, outer);
    const std::uint64_t split = (endsTo << shift) - area;  // the first start that ends in endsTo
    return spanLeavesOut(starts, nodes[endsFrom], shift, area, from, split - 1, inner, outer) &&
           spanLeavesOut(starts, nodes[endsTo], shift, area, split, to - 1, inner, outer);
}

// One medium side's sizes, and where its offsets in one piece end.
struct MediumPiece {
    std::uint64_t area;
    std::int64_t inner;
    std::int64_t outer;
    std::uint64_t offsets;    // in the piece, 1 to pieceSize
    std::uint64_t wordCount;  // the words that hold them
    std::uint64_t endBlock;   // one past the block of the last of them
    BlockReach blocks;        // the block bounds, over the whole row
};

constexpr std::uint64_t groupWords = blocksPerGroup * wordsPerBlock;
// Pieces start on groups, so a group's blocks are its own.
static_assert(pieceSize % (64 * groupWords) == 0);
constexpr std::uint64_t noGroup = ~std::uint64_t{0};

// The offsets of a side of `area` in the piece from `from`, 1 to
// pieceSize, for a side with an offset there.
constexpr std::uint64_t pieceOffsets(std::uint64_t area, std::uint64_t from, std::uint64_t tiles) {
    return std::min(tiles - area + 1 - from, std::uint64_t{pieceSize});
}

MediumPiece mediumPiece(const Row& row, std::int64_t side, std::uint64_t from, std::uint64_t tiles) {
    const auto area = static_cast<std::uint64_t>(side * side);
    const std::uint64_t offsets = pieceOffsets(area, from, tiles);
    const std::uint64_t wordCount = (offsets + 63) / 64;
    return MediumPiece{area,
                       innerSize(side),
                       outerSize(side),
                       offsets,
                       wordCount,
                       (from / 64 + wordCount - 1) / wordsPerBlock + 1,
                       boundsOver(row.xBefore, tilesPerBlock, area, innerSize(side), outerSize(side))};
}

// The walk of a piece against its own mix, at the grain of words: with D X
// tiles in its first K = pieceWords words and W the X counts before its
// words, u(i) = K·(C(i) - W[0]) - D·i/64, from the piece's first tile, and
// a window of `area` at offset i holds c X tiles with 64K·c = D·area +
// 64·(u(i + area) - u(i)). Between the counts before two words k and k + 1,
// u stays within min(D, 64K - D) of the lesser and the greater of u_k =
// K·(W[k] - W[0]) - D·k and u_{k+1}, as the walk of the whole row does
// between samples. The least and the most of u over a run of words then
// bound the count of every window of a group of a medium side, and on a row
// of even mix they leave out the sides from about 20 to 40, which the block
// bounds, three blocks wide, leave in. The slope is the piece's own, so a
// row whose mix changes from piece to piece loses little. A piece's words
// hold fewer than 2^18 X tiles and K = 2^11, so |u_k| < 2^29. Larger sides
// than largestMixSide are left out of reach by the block bounds on such a
// row, and on others the walk of a group leaves out few of them, so the
// walk is only taken as far as this side's windows reach.
constexpr std::int64_t largestMixSide = 40;
constexpr unsigned mixLevels = 5;  // runs up to 31 blocks of 8 samples
constexpr std::size_t mixWords =
    (pieceWords + largestMixSide * largestMixSide / 64 + 2 + 2 * wordsPerBlock - 1) / wordsPerBlock * wordsPerBlock;
constexpr std::size_t mixBlocks = mixWords / wordsPerBlock;
static_assert(mixWords <= pieceWords + wordPad);
// A kernel that takes the walk a block at a time reads, for a piece's
// last block, the runs of two blocks from it and from area / 512 and one
// more blocks past it.
static_assert(pieceWords / wordsPerBlock - 1 + largestMixSide * largestMixSide / 64 / wordsPerBlock + 3 <= mixBlocks);

struct PieceMix {
    std::int64_t d = 0;
    std::int64_t slack = 0;
    // least[l][j]: the least u_k over the samples 8j to 8(j + 2^l) - 1.
    // Set, so that the static one is zeros from the start, with no guard
    // to test and no page touched before it is built.
    std::array<std::array<std::int32_t, mixBlocks>, mixLevels> least{};
    std::array<std::array<std::int32_t, mixBlocks>, mixLevels> most{};
};

constexpr std::int64_t mixK = pieceWords;

// From the word counts of a piece, of which `filled` are set; null where
// they are too few. Only a piece with all of the words is worth it, and a
// short row, whose start is most of its run, then touches none of this.
const PieceMix* pieceMix(const std::uint32_t* words, std::uint64_t filled, PieceMix& mix) {
    if (filled < mixWords) return nullptr;
    const auto d = static_cast<std::int32_t>(words[mixK] - words[0]);
    mix.d = d;
    mix.slack = std::min<std::int64_t>(d, 64 * mixK - d);
    // The walk at every word first, a loop that vectorizes, and then each
    // block's least and most: in one loop the walk took a fifth more.
    std::array<std::int32_t, mixWords> u;
    for (std::uint64_t w = 0; w < mixWords; ++w)
        u[w] = static_cast<std::int32_t>((words[w] - words[0]) * mixK) - d * static_cast<std::int32_t>(w);
    for (std::uint64_t j = 0; j < mixBlocks; ++j) {
        const auto* block = u.data() + wordsPerBlock * j;
        const auto [least, most] = std::minmax_element(block, block + wordsPerBlock);
        mix.least[0][j] = *least;
        mix.most[0][j] = *most;
    }
    for (unsigned l = 1; l < mixLevels; ++l) {
        const std::uint64_t half = std::uint64_t{1} << (l - 1);
        for (std::uint64_t j = 0; j + 2 * half <= mixBlocks; ++j) {
            mix.least[l][j] = std::min(mix.least[l - 1][j], mix.least[l - 1][j + half]);
            mix.most[l][j] = std::max(mix.most[l - 1][j], mix.most[l - 1][j + half]);
        }
    }
    return &mix;
}

// The least and the most of u over the samples a to b, both in, by two
// runs of 2^l blocks that cover them.
WalkRange mixOver(const PieceMix& mix, std::uint64_t a, std::uint64_t b) {
    const std::uint64_t first = a / wordsPerBlock;
    const std::uint64_t last = b / wordsPerBlock;
    const std::uint64_t run = std::bit_floor(last - first + 1);
    const auto l = static_cast<unsigned>(std::countr_zero(run));
    const std::uint64_t second = last + 1 - run;
    return WalkRange{std::min(mix.least[l][first], mix.least[l][second]),
                     std::max(mix.most[l][first], mix.most[l][second])};
}

// The windows of offsets whose starts' walk lies from S_l to S_m and whose
// ends' from E_l to E_m hold c X tiles with d·area + 64·(E_l - S_m -
// 2·slack) <= 64K·c <= d·area + 64·(E_m - S_l + 2·slack). So with
// tau = 64K·T - d·area, a target T is in reach only where E_l - S_m <=
// floor(tau / 64) + 2·slack, `below`, and E_m - S_l >= ceil(tau / 64) -
// 2·slack, `above`. Both fit 32 bits: |tau| / 64 < 2^22 for these sides,
// and the slack is at most 2^16.
struct MixLimits {
    std::int32_t innerBelow;
    std::int32_t innerAbove;
    std::int32_t outerBelow;
    std::int32_t outerAbove;
};

MixLimits mixLimits(const PieceMix& mix, const MediumPiece& p) {
    const std::int64_t fromArea = mix.d * static_cast<std::int64_t>(p.area);
    // >> rounds down, of a negative tau too.
    const auto below = [&](std::int64_t target) {
        return static_cast<std::int32_t>(((64 * mixK * target - fromArea) >> 6) + 2 * mix.slack);
    };
    const auto above = [&](std::int64_t target) {
        return static_cast<std::int32_t>(-((fromArea - 64 * mixK * target) >> 6) - 2 * mix.slack);
    };
    return MixLimits{below(p.inner), above(p.inner), below(p.outer), above(p.outer)};
}

// Whether the piece's walk leaves a target in reach of some offset of the
// words a to b - 1 of a side: the offsets lie between the samples a and b,
// their windows' ends between a + q and b + q + 1.
bool mixReaches(const PieceMix& mix, const MediumPiece& p, std::uint64_t a, std::uint64_t b) {
    const std::uint64_t q = p.area / 64;
    const WalkRange starts = mixOver(mix, a, b);
    const WalkRange ends = mixOver(mix, a + q, b + q + 1);
    const std::int64_t lowGap = ends.least - starts.most;
    const std::int64_t highGap = ends.most - starts.least;
    const MixLimits limits = mixLimits(mix, p);
    return (lowGap <= limits.innerBelow && highGap >= limits.innerAbove) ||
           (lowGap <= limits.outerBelow && highGap >= limits.outerAbove);
}

// The blocks of the group of `inGroup` words from word g of a side that
// the piece's walk leaves in reach, bit j for block j; 0 where it leaves
// out the whole group.
using MixKernel = std::uint32_t (*)(const PieceMix&, const MediumPiece&, std::uint64_t, std::uint64_t);

constexpr std::uint32_t everyBlock = 0xFFFF;

// Machines without a kernel of their own take the walk over the whole
// group at once.
std::uint32_t mixByGroup(const PieceMix& mix, const MediumPiece& p, std::uint64_t g, std::uint64_t inGroup) {
    return mixReaches(mix, p, g, g + inGroup) ? everyBlock : 0;
}

// The first block of a medium side from block b on, in the row's
// numbering, whose bounds reach a target, or p.endBlock. b starts a group;
// a kernel may leave in `reach` the blocks of the group it stops in that
// reach each target, for the medium kernel of its set, which then need not
// test them again.
using BlockScanKernel = std::uint64_t (*)(const MediumPiece&, const PieceBlocks&, std::uint64_t, GroupReach&);

// Machines without a kernel of their own scan the row's samples.
template <ReachKernel reach>
std::uint64_t
scanRowBlocks(const MediumPiece& p, const PieceBlocks& /*piece*/, std::uint64_t b, GroupReach& /*reach*/) {
    return reach(p.blocks, b, p.endBlock);
}

// Whether the test of `reaches` gives the same for a side when its
// differences are taken modulo 2^16, from samples modulo 2^16: a
// difference then wraps to one at most its slack only if it is one, as
// long as it stays above the slack less 2^16 and below 2^16. An upper
// bound counts the X tiles of area - r + 1024 tiles, with r = area mod
// 512, and a lower bound those of area - r - 512 tiles, or minus those of
// a block when the area is below one. Only the targets' distance from the
// ends of that range then matters, not the area itself: every medium side
// passes, side 255 too, whose upper bounds reach 66048.
constexpr bool lowBoundsExact(std::int64_t side) {
    constexpr std::int64_t wrap = 65536;
    constexpr auto block = static_cast<std::int64_t>(tilesPerBlock);
    const std::int64_t area = side * side;
    const std::int64_t r = area % block;
    const std::int64_t upperMost = area - r + 2 * block;
    const std::int64_t lowerLeast = area < block ? -block : 0;
    const std::int64_t lowerMost = std::max<std::int64_t>(0, area - r - block);
    const auto exact = [&](std::int64_t target) {
        return -target > 2 * block - r - wrap && upperMost - target < wrap && target - lowerMost > block + r - wrap &&
               target - lowerLeast < wrap;
    };
    return exact(innerSize(side)) && exact(outerSize(side));
}
static_assert([] {
    for (std::int64_t side = denseLimits.front() + 1; side <= largestMediumSide; ++side)
        if (!lowBoundsExact(side)) return false;
    return true;
}());

// The first group from word g on with a block whose bounds reach a
// target, or noGroup.
template <BlockScanKernel blockScan>
[[gnu::always_inline]] inline std::uint64_t
nextGroup(const MediumPiece& p, const PieceBlocks& piece, std::uint64_t from, std::uint64_t g, GroupReach& reach) {
    if (g >= p.wordCount) return noGroup;
    const std::uint64_t found = blockScan(p, piece, (from / 64 + g) / wordsPerBlock, reach);
    if (found == p.endBlock) return noGroup;
    return (found * wordsPerBlock - from / 64) / groupWords * groupWords;
}

// The first group of a piece in reach, after the level-0 walk nodes that
// leave out the piece's offsets in them: on a random row, every one for
// the sides whose block bounds leave out every block, so that these need
// no block scan.
template <BlockScanKernel blockScan>
[[gnu::always_inline]] inline std::uint64_t
firstGroup(const Walk& walk, const MediumPiece& p, const PieceBlocks& piece, std::uint64_t from, GroupReach& reach) {
    constexpr std::uint64_t nodeWords = (std::uint64_t{1} << walkShift) / 64;
    static_assert(pieceSize % (std::uint64_t{1} << walkShift) == 0);
    std::uint64_t g = 0;
    while (g < p.wordCount && walkLeavesOut(walk, p.area, p.inner, p.outer, 0, from + 64 * g,
                                            std::min(from + 64 * (g + nodeWords), from + p.offsets)))
        g += nodeWords;
    return nextGroup<blockScan>(p, piece, from, g, reach);
}

// The medium sides of the piece from `from`, and the small ones past
// `dense`, whose X counts before words are `words`, a group of 16 blocks
// at a time, every side in reach through the group before the next: the
// table of a group and of the windows of the smaller sides stays in the
// first-level cache. Each side's block bounds are scanned over the whole
// piece to its next group in reach: for the larger of these sides they
// leave out every block of a random row, and the word bounds are then not
// needed.
template <BlockScanKernel blockScan, MediumKernel medium, MixKernel mixed>
[[gnu::always_inline]] inline std::uint64_t
countMediumSides(const Row& row, const Walk& walk, const unsigned char* counts, const std::uint32_t* words,
                 const std::uint16_t* lowWords, const PieceMix* mix, const PieceBlocks& piece, std::uint64_t from,
                 std::uint64_t tiles, std::int64_t dense) {
    // The sides past `dense` with an offset in the piece; from is below tiles.
    std::int64_t lastSide = dense;
    while (lastSide < largestMediumSide && static_cast<std::uint64_t>((lastSide + 1) * (lastSide + 1)) <= tiles - from)
        ++lastSide;
    std::array<MediumPiece, largestMediumSide + 1> pieces;
    // Each side's blocks in reach in the group it is due at.
    std::array<GroupReach, largestMediumSide + 1> reach;
    // The sides due at each group, as lists threaded through `after`, each
    // ended by 0, which is no side. A side is always due at a later group
    // than the one that sends it on, so no list grows while it is walked;
    // every group then takes only its own sides, where a pass over all of
    // them took a compare for every side and group.
    constexpr std::size_t groupsPerPiece = pieceWords / groupWords;
    std::array<std::uint8_t, groupsPerPiece> due{};
    std::array<std::uint8_t, largestMediumSide + 1> after{};
    const auto schedule = [&due, &after](std::int64_t side, std::uint64_t g) {
        if (g == noGroup) return;
        const auto at = static_cast<std::size_t>(side);
        after[at] = due[g / groupWords];
        due[g / groupWords] = static_cast<std::uint8_t>(side);
    };
    for (std::int64_t side = lastSide; side > dense; --side) {
        const auto at = static_cast<std::size_t>(side);
        pieces[at] = mediumPiece(row, side, from, tiles);
        schedule(side, firstGroup<blockScan>(walk, pieces[at], piece, from, reach[at]));
    }
    std::uint64_t count = 0;
    for (std::size_t k = 0; k < groupsPerPiece; ++k) {
        const std::uint64_t g = groupWords * k;
        // Each side's link is read before schedule sends it on.
        for (std::size_t at = due[k], following = 0; at != 0; at = following) {
            following = after[at];
            const auto side = static_cast<std::int64_t>(at);
            const MediumPiece& p = pieces[at];
            const std::uint64_t inGroup = std::min(groupWords, p.wordCount - g);
            // Taken before the scan to the next group leaves that one's.
            const GroupReach blocksReach = reach[at];
            schedule(side, nextGroup<blockScan>(p, piece, from, g + groupWords, reach[at]));
            const std::uint32_t mixReach =
                side <= largestMixSide && mix != nullptr ? mixed(*mix, p, g, inGroup) : everyBlock;
            if (mixReach == 0) continue;
            BlockReach bounds = boundsOver(words, 64, p.area, p.inner, p.outer);
            bounds.starts += g;
            bounds.ends += g;
            BlockReach blocks = p.blocks;
            blocks.starts += (from / 64 + g) / wordsPerBlock;
            blocks.ends += (from / 64 + g) / wordsPerBlock;
            count +=
                medium(MediumSide{counts + 64 * g, bounds, blocks, lowWords + g, p.area, inGroup,
                                  g + inGroup == p.wordCount ? (p.offsets - 1) % 64 + 1 : 64, mixReach, blocksReach});
        }
    }
    return count;
}

// The sides to count at every offset of the piece from `from`, by its word
// counts: up to the first of denseLimits that holds every small side, from
// leastMedium up, whose word bounds reach a target at a quarter or more of
// the piece's words, every 64th taken. Where the bounds reach few words,
// the medium count costs a side little more than their tests; at every
// offset it costs the same on any row. Every choice counts exactly, so
// the samples need only guess well: a half or all of them gave the same
// choices on every bench row. A side with no offset in the piece needs
// neither count.
constexpr std::uint64_t denseStride = 64;

std::int64_t denseSides(const std::uint32_t* words, std::uint64_t from, std::uint64_t tiles, std::int64_t leastMedium) {
    for (std::int64_t side = largestSmallSide; side >= leastMedium; --side) {
        const auto area = static_cast<std::uint64_t>(side * side);
        if (area > tiles - from) continue;
        const std::uint64_t wordCount = (pieceOffsets(area, from, tiles) + 63) / 64;
        const BlockReach bounds = boundsOver(words, 64, area, innerSize(side), outerSize(side));
        const std::uint64_t samples = (wordCount + denseStride - 1) / denseStride;
        // Only as long as the quarter may still be reached.
        std::uint64_t near = 0;
        for (std::uint64_t j = 0; 4 * (near + samples - j) >= samples; ++j) {
            const std::uint64_t k = denseStride * j;
            near += static_cast<std::uint64_t>(reaches(bounds, k, bounds.inner) || reaches(bounds, k, bounds.outer));
            if (4 * near >= samples)
                return *std::find_if(denseLimits.begin(), denseLimits.end(),
                                     [side](std::int64_t l) { return l >= side; });
        }
    }
    return leastMedium - 1;
}

// The largest tables of a piece for a row of n tiles, in bytes, each a
// whole number of cache lines: the byte table, and the word counts, whole
// and modulo 2^16. A short row needs them only a little past its end, where
// every read of them stops.
constexpr std::uint64_t tableBytes(std::uint64_t tiles) {
    return std::min<std::uint64_t>(pieceSize + piecePad, (tiles + 63) / 64 * 64 + 64);
}
constexpr std::uint64_t wordCountsFor(std::uint64_t tiles) {
    return std::min<std::uint64_t>(pieceWords + wordPad, tiles / 64 + 40);
}
// The word counts reach at most 40 words past the row's last tile, within
// the words that a row has past it.
static_assert(std::size_t{40} * 64 <= tablePad);
constexpr std::uint64_t lowBlocksFor(std::uint64_t tiles) {
    return std::min<std::uint64_t>(lowBlockCount, blocksFor(static_cast<std::int64_t>(tiles)) + samplePad + 1);
}
constexpr std::uint64_t lineBytes(std::uint64_t bytes) { return (bytes + 63) / 64 * 64; }
constexpr std::uint64_t pieceTablesBytes(std::uint64_t tiles) {
    return tableBytes(tiles) + lineBytes(wordCountsFor(tiles) * 4) + lineBytes(wordCountsFor(tiles) * 2) +
           lineBytes(lowBlocksFor(tiles) * 2);
}

// One static area serves the read and then the count: it is the input's
// buffer until the row is read, and then holds the tables of a piece. A
// short row's tables lie in the pages that its input filled, and a long
// row's in those that its reads did, the rest given back. Kept out of the
// stack, whose limit may be small. It starts a page, so that a short
// input fills as few as it can. The largest tables fit, so that a long
// row keeps fewer bytes than the buffer holds.
static_assert(pieceTablesBytes(maxN) <= blockSize);
alignas(4096) std::array<unsigned char, blockSize> scratch;

// Every stretch of the sides from 3 to largestMediumSide, a piece of the
// row at a time. The table of a piece is read up to piecePad tiles past
// its last offset, which stays within the words a row has past n.
// Sides from leastMedium up may be counted as medium ones.
template <SmallKernel small, SmallSidesKernel smallSides, BlockScanKernel blockScan, MediumKernel medium,
          MixKernel mixed, TableKernel table, std::int64_t leastMedium>
[[gnu::always_inline]] inline std::int64_t countPieces(const Row& row, const Walk& walk, std::int64_t n) {
    constexpr std::uint64_t smallestArea = 9;  // side 3, the one with the most offsets
    const auto tiles = static_cast<std::uint64_t>(n);
    unsigned char* counts = scratch.data();
    // All at whole cache lines, as they hold no bytes.
    auto* words = reinterpret_cast<std::uint32_t*>(counts + tableBytes(tiles));
    auto* lowWords = reinterpret_cast<std::uint16_t*>(counts + tableBytes(tiles) + lineBytes(wordCountsFor(tiles) * 4));
    auto* lowBlocks = lowWords + lineBytes(wordCountsFor(tiles) * 2) / 2;
    static PieceMix mix;
    std::uint64_t count = 0;
    // A table reaches piecePad tiles into the next piece, whose table then
    // starts with those bytes: they are moved, not counted again, as the
    // counts are the row's own; they were a third of the bytes counted. The
    // word counts reach as far, and are moved the same way. Every piece but
    // the last has tables longer than its offsets, so the one after it
    // starts within them.
    std::uint64_t tableEnd = 0;
    std::uint64_t wordsEnd = 0;
    for (std::uint64_t from = 0; from + smallestArea <= tiles; from += pieceSize) {
        const std::uint64_t end = std::min<std::uint64_t>(from + pieceSize, tiles - smallestArea + 1);
        const std::uint64_t size = tableBytes(tiles - from);
        const std::uint64_t moved = std::min(size, tableEnd - from);
        std::memcpy(counts, counts + pieceSize, moved);
        table(row, from + moved, size - moved, counts + moved,
              static_cast<unsigned char>(prefixAt(row, from + moved).xCount));
        tableEnd = from + size;
        const std::uint64_t filled = wordCountsFor(tiles - from);
        const std::uint64_t kept = std::min(filled, wordsEnd - from / 64);
        std::memcpy(words, words + pieceWords, kept * sizeof *words);
        std::memcpy(lowWords, lowWords + pieceWords, kept * sizeof *lowWords);
        wordPrefixCounts(row, from / 64 + kept, filled - kept, words + kept, lowWords + kept);
        wordsEnd = from / 64 + filled;
        const std::int64_t dense = denseSides(words, from, tiles, leastMedium);
        count += countSmallSides<small, smallSides>(counts, from, end, tiles, dense);
        if (from + static_cast<std::uint64_t>((dense + 1) * (dense + 1)) > tiles) continue;
        count += countMediumSides<blockScan, medium, mixed>(
            row, walk, counts, words, lowWords, pieceMix(words, filled, mix),
            lowBlockCounts(row, from / tilesPerBlock, lowBlocks), from, tiles, dense);
    }
    return static_cast<std::int64_t>(count);
}

// A distance beyond any count, for a direction with no target.
constexpr std::int64_t noLimit = std::int64_t{1} << 40;

// A jump expected to go at least this far is worth its two prefix counts;
// nearer, passing over whole blocks by their bounds is cheaper.
constexpr double jumpFrom = 65536;

// The block bounds are about three blocks of the rarer kind wide: with the
// nearer target closer than that, a block scan would stop at every block.
constexpr double boundWidth = 3 * tilesPerBlock;

// How many of `len` <= 64 offsets match, given the tiles entering and
// leaving over them, `in` and `out` of them X, and the distances a and b
// from the window's X count to the two targets. The count rises only as X
// tiles enter and other tiles leave, and falls the other way, so a target
// beyond that reach needs no kernel; -1 says so.
template <MatchKernel matches>
[[gnu::always_inline]] inline std::int64_t
matchesAlong(std::uint64_t entering, std::uint64_t leaving, std::int64_t len, std::int64_t a, std::int64_t b,
             std::int64_t in, std::int64_t out) {
    const std::int64_t rise = std::min(in, len - out);
    const std::int64_t fall = std::min(out, len - in);
    // -fall <= a <= rise, as one unsigned compare of a + fall.
    const bool reachA = static_cast<std::uint64_t>(a + fall) <= static_cast<std::uint64_t>(rise + fall);
    const bool reachB = static_cast<std::uint64_t>(b + fall) <= static_cast<std::uint64_t>(rise + fall);
    if (!reachA && !reachB) return -1;
    const std::uint64_t keep = ~std::uint64_t{0} >> (64 - len);  // len is 1 to 64
    const std::int64_t toA = noTarget + static_cast<std::int64_t>(reachA) * (a - noTarget);
    const std::int64_t toB = noTarget + static_cast<std::int64_t>(reachB) * (b - noTarget);
    return std::popcount(matches(entering, leaving, toA, toB) & keep);
}

// The share of the way to where the rarer kind could close the distance
// that a jump goes. It starts at 3/4, grows a little with every jump that
// holds, and falls back to 3/4 at the first that fails. Where the row's mix
// stays even, as in a random row, a jump then goes nearly all the way, and
// at 2^31 tiles the sides take a fifth fewer jumps; where the mix changes,
// as in rows of blocks or runs, it stays short enough to hold.
constexpr double firstJumpShare = 0.75;
constexpr double mostJumpShare = 0.95;
constexpr double jumpShareStep = 0.002;

// One side's scan over its offsets. A stretch of `area` tiles at offset i
// holds xEnd - xStart X tiles, the prefix counts at i + area and at i; as
// inner + outer = area, matching the X count against one size matches the
// other count against the other size.
struct SideScan {
    std::uint64_t area = 0;
    // Below the area, so below 2^31; narrow, as every side has a scan.
    std::int32_t inner = 0;
    std::int32_t outer = 0;
    std::uint64_t last = 0;  // the last offset
    std::uint64_t i = 0;
    // X counts, at most n, below 2^31; narrow as inner and outer are.
    std::int32_t xStart = 0;
    std::int32_t xEnd = 0;
    std::int64_t count = 0;
    // Narrow too: these only choose between ways of going on, each exact.
    float jumpScale = 0;   // jumpDistance per tile of the rarer kind
    float boundScale = 0;  // boundDistance per tile of the rarer kind
    // Narrow, so that the scan keeps its size: no share needs more digits.
    float jumpShare = firstJumpShare;
    // The level-0 walk node from which the walk is tried again; the one
    // before it was in reach.
    std::uint32_t walkNode = 0;
};

SideScan startSide(const Row& row, std::int64_t n, std::int64_t side) {
    SideScan scan;
    scan.area = static_cast<std::uint64_t>(side * side);
    scan.inner = static_cast<std::int32_t>(innerSize(side));
    scan.outer = static_cast<std::int32_t>(outerSize(side));
    scan.last = static_cast<std::uint64_t>(n) - scan.area;
    scan.xEnd = prefixAt(row, scan.area).xCount;
    scan.jumpScale = static_cast<float>(jumpFrom / (firstJumpShare * static_cast<double>(scan.area)));
    scan.boundScale = static_cast<float>(boundWidth / static_cast<double>(scan.area));
    return scan;
}

bool finished(const SideScan& scan) { return scan.i > scan.last; }

// The window's tiles of the rarer kind, one more so that it is never 0.
double rarerPlusOne(const SideScan& scan) {
    const std::int64_t x = scan.xEnd - scan.xStart;
    return static_cast<double>(std::min(x, static_cast<std::int64_t>(scan.area) - x) + 1);
}

// The distance from the nearer target from which a jump pays: where a
// jump of the first share reaches jumpFrom offsets. It is at least 1.
std::int64_t jumpDistance(const SideScan& scan) {
    return static_cast<std::int64_t>(rarerPlusOne(scan) * double{scan.jumpScale}) + 1;
}

// The distance from the nearer target from which the block bounds likely
// leave it out of reach.
std::int64_t boundDistance(const SideScan& scan) {
    return static_cast<std::int64_t>(rarerPlusOne(scan) * double{scan.boundScale}) + 8;
}

// How far the window's X count is from the targets: `up` to the nearer one
// above, `down` to the nearer one below (noLimit where there is none), and
// `nearest`, 0 on a target.
struct Distances {
    std::int64_t up;
    std::int64_t down;
    std::int64_t nearest;
};

Distances distances(const SideScan& scan) {
    const std::int64_t x = scan.xEnd - scan.xStart;
    const std::int64_t lo = std::min(scan.inner, scan.outer);
    const std::int64_t hi = std::max(scan.inner, scan.outer);
    const std::int64_t up = x < lo ? lo - x : x < hi ? hi - x : noLimit;
    const std::int64_t down = x > hi ? x - hi : x > lo ? x - lo : noLimit;
    return Distances{up, down, x == lo || x == hi ? 0 : std::min(up, down)};
}

// Jumps past offsets that cannot match, when the nearer target is at least
// `from` away; false when it is nearer, or when the one guess fails, which
// leaves the side to the block bounds.
//
// Moving k offsets on, the X count rises by the X tiles that entered minus
// those that left, so by at most the X tiles entering and at most the other
// tiles leaving; it falls by at most the X tiles leaving and the other tiles
// entering. Both counts grow with k, so when after k offsets one of each
// pair is still short of the distance to the target in its direction, no
// offset up to k can match. The k tried is the scan's jump share of the way
// to where the rarer kind, arriving at the window's own rate, could close
// the distance.
[[gnu::always_inline]] inline bool jumpSide(const Row& row, SideScan& scan, const Distances& to, std::int64_t from) {
    if (to.nearest < from) return false;
    // In doubles, which divide in a fraction of the time of 64-bit integers.
    const auto reach = static_cast<std::uint64_t>(double{scan.jumpShare} * static_cast<double>(to.nearest) *
                                                  static_cast<double>(scan.area) / rarerPlusOne(scan));
    // A shorter jump is checked the same way, so it may land on the edge of
    // a block, where the prefix count is a sample: every scan then stays on
    // words, and the tiles leaving a window are whole words. The reach is
    // about jumpFrom or more, so the edge is past the scan's offset; at
    // least a word is taken all the same, or the jump stops at the last
    // offset.
    std::uint64_t k = std::min(reach, scan.last - scan.i);
    if (scan.i + k < scan.last) {
        const std::uint64_t edge = std::max((scan.i + k) / tilesPerBlock * tilesPerBlock, scan.i + 64);
        k = std::min(edge, scan.last) - scan.i;
    }
    const std::uint64_t landing = scan.i + k;
    const std::int64_t xs = landing % tilesPerBlock == 0 ? std::int64_t{row.xBefore[landing / tilesPerBlock]}
                                                         : std::int64_t{prefixAt(row, landing).xCount};
    const std::int64_t xe = prefixAt(row, scan.i + scan.area + k).xCount;
    const auto steps = static_cast<std::int64_t>(k);
    const std::int64_t xEntered = xe - scan.xEnd;
    const std::int64_t xLeft = xs - scan.xStart;
    const std::int64_t couldRise = std::min(xEntered, steps - xLeft);
    const std::int64_t couldFall = std::min(xLeft, steps - xEntered);
    if (couldRise >= to.up || couldFall >= to.down) {
        scan.jumpShare = firstJumpShare;
        return false;
    }
    scan.jumpShare = static_cast<float>(std::min(mostJumpShare, double{scan.jumpShare} + jumpShareStep));
    // Offsets i .. i + k cannot match; i + k is the next to look at, or past the last.
    scan.i += scan.i + k == scan.last ? k + 1 : k;
    scan.xStart = static_cast<std::int32_t>(xs);
    scan.xEnd = static_cast<std::int32_t>(xe);
    // The next jump is likely as long: fetch where it would land, so that it does not
    // wait on memory.
    prefetchPrefix(row, scan.i + k);
    prefetchPrefix(row, scan.i + scan.area + k);
    return true;
}

// Passes over the offsets whose windows the walk leaves out: from the
// scan's offset, node by node, up a level wherever a node of the one above
// begins and down one wherever a node is in reach, to the first level-0
// node in reach. False when that is the scan's own.
bool walkSide(const Row& row, const Walk& walk, SideScan& scan) {
    const unsigned levels = walk.levels;
    unsigned level = 0;
    std::uint64_t at = scan.i;
    for (;;) {
        const unsigned shift = walkShift + walkFanShift * level;
        const std::uint64_t end = std::min(((at >> shift) + 1) << shift, scan.last + 1);
        if (walkLeavesOut(walk, scan.area, scan.inner, scan.outer, level, at, end)) {
            at = end;
            if (at > scan.last) break;
            while (level + 1 < levels && at % (std::uint64_t{1} << (walkShift + walkFanShift * (level + 1))) == 0)
                ++level;
        } else if (level == 0) {
            break;
        } else {
            --level;
        }
    }
    scan.walkNode = static_cast<std::uint32_t>((at >> walkShift) + 1);
    if (at == scan.i) return false;
    scan.i = at;
    if (finished(scan)) return true;
    // Nodes begin on blocks, where the prefix count is a sample.
    scan.xStart = static_cast<std::int32_t>(row.xBefore[at / tilesPerBlock]);
    scan.xEnd = prefixAt(row, at + scan.area).xCount;
    return true;
}

// Steps the window 64 offsets at a time, counting the matches, for as long
// as the nearer target stays within `slideWithin`, the distance from which
// the block bounds or a jump pay, and the offsets before `stop`, or over
// the shorter last chunk; the first chunk is always stepped. Every scan
// moves by whole words, so the tiles leaving are whole words, and those
// entering are streamed from the words at one fixed shift; a and b, the
// distances from the window's X count to the targets, move with the count.
template <MatchKernel matches, SkimKernel skim>
[[gnu::always_inline]] inline void
slideSide(const Row& row, SideScan& scan, std::int64_t slideWithin, std::uint64_t stop) {
    const std::uint64_t left = scan.last - scan.i + 1;
    std::int64_t a = scan.inner - (scan.xEnd - scan.xStart);
    std::int64_t b = scan.outer - (scan.xEnd - scan.xStart);
    if (left < 64) {
        const std::uint64_t keep = (std::uint64_t{1} << left) - 1;
        const std::uint64_t entering = bitsFrom(row, scan.i + scan.area) & keep;
        const std::uint64_t leaving = bitsFrom(row, scan.i) & keep;
        scan.count +=
            std::max<std::int64_t>(matchesAlong<matches>(entering, leaving, static_cast<std::int64_t>(left), a, b,
                                                         std::popcount(entering), std::popcount(leaving)),
                                   0);
        scan.i += left;
        return;
    }
    const std::uint64_t chunks = std::min(left, std::max<std::uint64_t>(stop - scan.i, 64)) / 64;
    const std::uint64_t* enteringWords = row.words + (scan.i + scan.area) / 64;
    const std::uint64_t* leavingWords = row.words + scan.i / 64;
    const std::uint64_t enteringShift = (scan.i + scan.area) % 64;
    // AVX512_EXCL_START: only AVX-512 has a skim; the others' are empty and leave this line no code
    const Skim skimmed = skim(enteringWords, enteringShift, leavingWords, chunks, a, b, slideWithin);
    // AVX512_EXCL_STOP
    std::uint64_t c = skimmed.chunks;
    std::int64_t entered = skimmed.entered;
    std::int64_t leftX = skimmed.left;
    std::int64_t count = skimmed.found;
    a -= entered - leftX;
    b -= entered - leftX;
    // The chunks the skim left, always at least one.
    for (bool done = skimmed.far && c > 0; !done && c < chunks;) {
        const std::uint64_t entering = joinWords(enteringWords + c, enteringShift);
        const std::uint64_t leaving = leavingWords[c];
        const std::int64_t in = std::popcount(entering);
        const std::int64_t out = std::popcount(leaving);
        count += std::max<std::int64_t>(matchesAlong<matches>(entering, leaving, 64, a, b, in, out), 0);
        entered += in;
        leftX += out;
        a -= in - out;
        b -= in - out;
        ++c;
        done = std::min(std::abs(a), std::abs(b)) >= slideWithin;
    }
    scan.count += count;
    scan.xStart = static_cast<std::int32_t>(scan.xStart + leftX);
    scan.xEnd = static_cast<std::int32_t>(scan.xEnd + entered);
    scan.i += 64 * c;
}

// The first block from `from` on, and before `to`, with a target in reach,
// or `to`, as the reach kernel finds it, but passing over the groups whose
// bounds leave out both targets: blocks up to the next group's edge, then
// groups, then the blocks of the first group in reach, and so on.
template <ReachKernel reach>
[[gnu::always_inline]] inline std::uint64_t
firstBlockByGroups(const BlockReach& blocks, const BlockReach& groups, std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t b = from;;) {
        const std::uint64_t edge = std::min((b / blocksPerGroup + 1) * blocksPerGroup, to);
        const std::uint64_t found = reach(blocks, b, edge);
        if (found < edge || edge == to) return found;
        const std::uint64_t group = reach(groups, edge / blocksPerGroup, (to + blocksPerGroup - 1) / blocksPerGroup);
        b = std::min(group * blocksPerGroup, to);
        if (b == to) return to;
    }
}

// Passes over the blocks before `stop` in which no target is in reach, to
// the start of the first that has one, where the counts are taken anew;
// false when there is none before `stop`, and the scan is at `stop`.
template <ReachKernel reach>
[[gnu::always_inline]] inline bool skipBlocks(const Row& row, SideScan& scan, std::uint64_t stop) {
    const BlockReach blocks = boundsOver(row.xBefore, tilesPerBlock, scan.area, scan.inner, scan.outer);
    const BlockReach groups =
        boundsOver(row.xBeforeGroup, tilesPerBlock * blocksPerGroup, scan.area, scan.inner, scan.outer);
    const std::uint64_t from = scan.i / tilesPerBlock;
    const std::uint64_t to = std::min(scan.last / tilesPerBlock + 1, stop / tilesPerBlock);
    const std::uint64_t found = firstBlockByGroups<reach>(blocks, groups, from, to);
    if (found > from) {
        scan.i = std::min(found * tilesPerBlock, scan.last + 1);
        if (finished(scan)) return false;
        scan.xStart = prefixAt(row, scan.i).xCount;
        scan.xEnd = prefixAt(row, scan.i + scan.area).xCount;
    }
    return found < to;
}

// One step of a side's scan, by the cheapest way its distance to the
// targets allows: far, a jump; farther than the block bounds' width, past
// the blocks out of reach and then over the first in reach; nearer, 64
// offsets at a time.
template <MatchKernel matches, SkimKernel skim, ReachKernel reach>
[[gnu::always_inline]] inline void stepSide(const Row& row, const Walk& walk, SideScan& scan, std::uint64_t bandEnd) {
    const Distances to = distances(scan);
    const std::int64_t jumpAt = jumpDistance(scan);
    if (to.nearest >= jumpAt && (scan.i >> walkShift) >= scan.walkNode && walkSide(row, walk, scan)) return;
    if (jumpSide(row, scan, to, jumpAt)) return;
    const std::int64_t boundAt = boundDistance(scan);
    if (to.nearest < boundAt) return slideSide<matches, skim>(row, scan, boundAt, bandEnd);
    // Bands end on block edges, so the block found ends within the band.
    if (skipBlocks<reach>(row, scan, bandEnd))
        slideSide<matches, skim>(row, scan, noLimit, (scan.i / tilesPerBlock + 1) * tilesPerBlock);
}

// The offsets are scanned a band at a time, every side through the band
// before the next. A side's jumps land a few lines apart, and the sides
// with short jumps have areas close to each other, so within a band their
// prefix counts come from the cache, not from memory.
constexpr std::uint64_t bandSize = std::uint64_t{1} << 24;

// Every stretch of every side from 3 up, counted by (side, offset): the
// small sides from their byte table, the others one scan each.
template <MatchKernel matches, SkimKernel skim, ReachKernel reach, SmallKernel small, SmallSidesKernel smallSides,
          BlockScanKernel blockScan, MediumKernel medium, MixKernel mixed, TableKernel table,
          std::int64_t leastMedium = denseLimits.front() + 1>
[[gnu::always_inline]] inline std::int64_t countAllSides(const Row& row, std::int64_t n) {
    constexpr std::int64_t firstSide = largestMediumSide + 1;
    std::int64_t lastSide = firstSide - 1;
    while ((lastSide + 1) * (lastSide + 1) <= n) ++lastSide;
    // Only a row of more than 65025 tiles has a large side.
    const auto sides = static_cast<std::size_t>(lastSide - firstSide + 1);
    SideScan* scans = sides == 0 ? nullptr : static_cast<SideScan*>(mapBytes(nullptr, 0, sides * sizeof(SideScan)));
    for (std::int64_t side = firstSide; side <= lastSide; ++side)
        new (scans + (side - firstSide)) SideScan(startSide(row, n, side));
    const Walk walk = walkOf(row, n);
    std::int64_t count = countPieces<small, smallSides, blockScan, medium, mixed, table, leastMedium>(row, walk, n);
    SideScan* scansEnd = scans + sides;
    for (std::uint64_t bandEnd = bandSize; scansEnd != scans; bandEnd += bandSize) {
        for (SideScan* scan = scans; scan != scansEnd; ++scan) {
            while (!finished(*scan) && scan->i < bandEnd) stepSide<matches, skim, reach>(row, walk, *scan, bandEnd);
        }
        scansEnd = std::remove_if(scans, scansEnd, [&count](const SideScan& scan) {
            if (finished(scan)) count += scan.count;
            return finished(scan);
        });
    }
    return count;
}

#if defined(KERNELS_X86_64)

// ---- kernels: x86-64 -------------------------------------------------------

// The kinds of processor that the read and the count are compiled for.
enum class Processor { plain, popcount, avx2, avx512 };

struct Features {
    Processor kind = Processor::plain;
    // With avx512, the extensions of later processors (Ice Lake and Zen 4
    // on) that patio's kernels use.
    bool vbmi = false;
    bool vpopcntdq = false;  // and DQ
};

// Asked of the processor by the two cpuid leaves that decide it: in a
// virtual machine every cpuid traps to the hypervisor (1.4 µs each on one
// here), and the compiler's own feature check asks every leaf it knows at
// each start, which on a short row was a tenth of the run. The vector
// registers count only where the system saves them: XCR0 has the SSE and
// AVX states for AVX2, and the three AVX-512 states too for AVX-512.
__attribute__((target("xsave"))) Features askProcessor() {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    const unsigned leaves = __get_cpuid_max(0, nullptr);
    if (leaves < 1) return Features{};
    __cpuid(1, a, b, c, d);
    const bool popcount = (c & bit_POPCNT) != 0;
    const Features below{popcount ? Processor::popcount : Processor::plain, false};
    if (!popcount || leaves < 7 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return below;
    const auto saved = static_cast<std::uint64_t>(_xgetbv(0));
    __cpuid_count(7, 0, a, b, c, d);
    constexpr std::uint64_t vectorStates = 0x6;   // SSE, AVX
    constexpr std::uint64_t avx512States = 0xE6;  // and the mask, ZMM_Hi256 and Hi16_ZMM states
    const bool avx2 =
        (saved & vectorStates) == vectorStates && (b & bit_AVX2) != 0 && (b & bit_BMI) != 0 && (b & bit_BMI2) != 0;
    const bool avx512 =
        avx2 && (saved & avx512States) == avx512States && (b & bit_AVX512BW) != 0 && (b & bit_AVX512VL) != 0;
    // AVX512_EXCL_START: as classifyAvx512
    if (avx512)
        return Features{Processor::avx512, (c & bit_AVX512VBMI) != 0,
                        (c & bit_AVX512VPOPCNTDQ) != 0 && (b & bit_AVX512DQ) != 0};
    // AVX512_EXCL_STOP
    return avx2 ? Features{Processor::avx2, false} : below;
}

// Asked at the first call. The program has one thread, so a flag does what
// a guarded static would, without the runtime's guard, whose failure path
// would link in the exception support and its heap at every start. The
// flag starts set, so that it lies among the program's data, which the
// start maps, not in a page of zeros that the first read would map and the
// first write map again.
struct AskedFeatures {
    bool pending = true;
    Features features;
};

const Features& processorFeatures() {
    static AskedFeatures asked;
    if (asked.pending) asked = AskedFeatures{false, askProcessor()};
    return asked.features;
}

// Whitespace bytes of v as 0xFF lanes. Tab to carriage return are
// 0x09..0x0D: v - 9 is then at most 4, unsigned.
__m128i spaceLanes(__m128i v) {
    __m128i control = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
    __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8(4)), control);
    return _mm_or_si128(isControl, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
}

std::uint64_t laneBits(__m128i lanes, unsigned quarter) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lanes))} << (16 * quarter);
}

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

// A byte is whitespace when the table entry for its low nibble is the byte
// itself: space is the only whitespace byte with nibble 0, and tab to
// carriage return the only ones with nibbles 9 to 13. Every other entry is
// a byte of another nibble, and bytes from 0x80 look up 0.
#define SPACE_TABLE 0x20, 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0

// AVX2, 32 bytes at a time, whitespace by table lookup.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) ChunkMasks classifyAvx2(const unsigned char* bytes) {
    const __m256i table = _mm256_setr_epi8(SPACE_TABLE, SPACE_TABLE);
    ChunkMasks m{0, 0};
    for (unsigned half = 0; half < 2; ++half) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + std::size_t{32} * half));
        const auto x = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('X'))));
        const auto space =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v)));
        m.x |= std::uint64_t{x} << (32 * half);
        m.space |= std::uint64_t{space} << (32 * half);
    }
    return m;
}

// AVX512_EXCL_START: only a processor with AVX-512 runs the AVX-512 kernels
// AVX-512, all 64 bytes straight to masks.
__attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) ChunkMasks
classifyAvx512(const unsigned char* bytes) {
    const __m512i table = _mm512_broadcast_i32x4(_mm_setr_epi8(SPACE_TABLE));
    __m512i v = _mm512_loadu_si512(bytes);
    return ChunkMasks{_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('X')),
                      _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, v), v)};
}
// AVX512_EXCL_STOP
#undef SPACE_TABLE

// SSE2, 16 steps at a time: bits to 0 / -1 bytes, prefix sums by shifts.
[[gnu::noinline]] std::uint64_t
matchesSse2(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
    const __m128i bitOfLane = _mm_set1_epi64x(static_cast<std::int64_t>(0x8040201008040201));
    auto lanes = [&](std::uint64_t bits16) {
        __m128i v = _mm_cvtsi32_si128(static_cast<int>(bits16));
        v = _mm_unpacklo_epi8(v, v);
        v = _mm_unpacklo_epi16(v, v);
        v = _mm_unpacklo_epi32(v, v);  // byte 0 in lanes 0-7, byte 1 in lanes 8-15
        return _mm_cmpeq_epi8(_mm_and_si128(v, bitOfLane), bitOfLane);
    };
    const __m128i targetA = _mm_set1_epi8(static_cast<char>(a));
    const __m128i targetB = _mm_set1_epi8(static_cast<char>(b));
    std::uint64_t mask = 0;
    __m128i before = _mm_setzero_si128();  // the sum before this quarter, in every lane
    for (unsigned q = 0; q < 4; ++q) {
        std::uint64_t e = entering >> (16 * q) & 0xFFFF;
        std::uint64_t l = leaving >> (16 * q) & 0xFFFF;
        __m128i step = _mm_sub_epi8(lanes(l), lanes(e));  // (-l) - (-e) = e - l
        __m128i sum = _mm_add_epi8(step, _mm_slli_si128(step, 1));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 2));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 4));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 8));
        __m128i seen = _mm_add_epi8(before, _mm_sub_epi8(sum, step));  // sums before each step
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(seen, targetA), _mm_cmpeq_epi8(seen, targetB));
        mask |= laneBits(hit, q);
        __m128i last = _mm_shufflehi_epi16(_mm_unpackhi_epi8(sum, sum), 0xFF);  // lane 15 in words 4-7
        before = _mm_add_epi8(before, _mm_shuffle_epi32(last, 0xFF));
    }
    return mask;
}

// Bits to 0 / -1 bytes for AVX2: byte j of the 32 bits goes to lanes 8j .. 8j + 7.
__attribute__((target("avx2"))) __m256i byteLanes(std::uint32_t bits) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                            2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bitOfLane = _mm256_set1_epi64x(static_cast<std::int64_t>(0x8040201008040201));
    __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), spread);
    return _mm256_cmpeq_epi8(_mm256_and_si256(v, bitOfLane), bitOfLane);
}

// AVX2, 32 steps at a time: prefix sums within each 128-bit lane, then the
// low lane's total added to the high lane.
[[gnu::noinline]] __attribute__((target("avx2,bmi,bmi2,popcnt"))) std::uint64_t
matchesAvx2(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
    const __m256i targetA = _mm256_set1_epi8(static_cast<char>(a));
    const __m256i targetB = _mm256_set1_epi8(static_cast<char>(b));
    std::uint64_t mask = 0;
    std::int64_t before = 0;
    for (unsigned half = 0; half < 2; ++half) {
        auto e = static_cast<std::uint32_t>(entering >> (32 * half));
        auto l = static_cast<std::uint32_t>(leaving >> (32 * half));
        __m256i step = _mm256_sub_epi8(byteLanes(l), byteLanes(e));
        __m256i sum = _mm256_add_epi8(step, _mm256_slli_si256(step, 1));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 2));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 4));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 8));
        __m256i lowTotal = _mm256_shuffle_epi8(sum, _mm256_set1_epi8(15));
        sum = _mm256_add_epi8(sum, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
        __m256i seen = _mm256_add_epi8(_mm256_set1_epi8(static_cast<char>(before)), _mm256_sub_epi8(sum, step));
        __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(seen, targetA), _mm256_cmpeq_epi8(seen, targetB));
        mask |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hit))} << (32 * half);
        before += std::popcount(e) - std::popcount(l);
    }
    return mask;
}

// AVX512_EXCL_START: as classifyAvx512
// AVX-512BW, all 64 steps at once: prefix sums within each 128-bit lane,
// then the totals of the lanes below added in, one and two lanes up.
[[gnu::always_inline]] inline __attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) std::uint64_t
matchMaskAvx512(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
    __m512i step = _mm512_sub_epi8(_mm512_movm_epi8(leaving), _mm512_movm_epi8(entering));
    __m512i sum = _mm512_add_epi8(step, _mm512_bslli_epi128(step, 1));
    sum = _mm512_add_epi8(sum, _mm512_bslli_epi128(sum, 2));
    sum = _mm512_add_epi8(sum, _mm512_bslli_epi128(sum, 4));
    sum = _mm512_add_epi8(sum, _mm512_bslli_epi128(sum, 8));
    const __m512i zero = _mm512_setzero_si512();
    __m512i below = _mm512_alignr_epi64(_mm512_shuffle_epi8(sum, _mm512_set1_epi8(15)), zero, 6);
    below = _mm512_add_epi8(below, _mm512_alignr_epi64(below, zero, 6));
    below = _mm512_add_epi8(below, _mm512_alignr_epi64(below, zero, 4));
    __m512i seen = _mm512_sub_epi8(_mm512_add_epi8(sum, below), step);
    return _mm512_cmpeq_epi8_mask(seen, _mm512_set1_epi8(static_cast<char>(a))) |
           _mm512_cmpeq_epi8_mask(seen, _mm512_set1_epi8(static_cast<char>(b)));
}

[[gnu::noinline]] __attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) std::uint64_t
matchesAvx512(std::uint64_t entering, std::uint64_t leaving, std::int64_t a, std::int64_t b) {
    return matchMaskAvx512(entering, leaving, a, b);
}

// Popcounts of the eight 64-bit lanes, from a table of nibbles, for
// processors without the vector popcount.
__attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) __m512i lanePopcounts(__m512i v) {
    const __m512i nibbles = _mm512_set1_epi8(0x0F);
    const __m512i table = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4));
    __m512i low = _mm512_shuffle_epi8(table, _mm512_and_si512(v, nibbles));
    __m512i high = _mm512_shuffle_epi8(table, _mm512_and_si512(_mm512_srli_epi16(v, 4), nibbles));
    return _mm512_sad_epu8(_mm512_add_epi8(low, high), _mm512_setzero_si512());
}

// Lanes of 64 bits moved `by` lanes up, zeros below.
#define LANES_UP(v, by) _mm512_maskz_alignr_epi64(static_cast<__mmask8>(0xFF << (by)), (v), (v), 8 - (by))

// AVX-512, eight chunks at once: their 64-bit windows from the two
// streams, their popcounts, the distances at the start of each chunk by a
// prefix sum of the changes, and the reach of each chunk compared at once.
__attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) Skim
skimAvx512(const std::uint64_t* enteringWords, std::uint64_t enteringShift, const std::uint64_t* leavingWords,
           std::uint64_t chunks, std::int64_t a, std::int64_t b, std::int64_t within) {
    const __m128i eRight = _mm_cvtsi64_si128(static_cast<std::int64_t>(enteringShift));
    const __m128i eLeft = _mm_cvtsi64_si128(static_cast<std::int64_t>(64 - enteringShift));
    const __m512i full = _mm512_set1_epi64(64);
    const __m512i far = _mm512_set1_epi64(within);
    const __m512i last = _mm512_set1_epi64(7);
    // The distances at the start of the group, in every lane, and the X
    // tiles that entered and left over the groups passed, lane by lane.
    __m512i da = _mm512_set1_epi64(a);
    __m512i db = _mm512_set1_epi64(b);
    __m512i entered = _mm512_setzero_si512();
    __m512i leftX = _mm512_setzero_si512();
    std::uint64_t c = 0;
    std::int64_t found = 0;
    for (; c + 8 <= chunks; c += 8) {
        const std::uint64_t* e = enteringWords + c;
        const std::uint64_t* l = leavingWords + c;
        __m512i entering = _mm512_or_si512(_mm512_srl_epi64(_mm512_loadu_si512(e), eRight),
                                           _mm512_sll_epi64(_mm512_loadu_si512(e + 1), eLeft));
        __m512i leaving = _mm512_loadu_si512(l);
        __m512i in = lanePopcounts(entering);
        __m512i out = lanePopcounts(leaving);
        __m512i change = _mm512_sub_epi64(in, out);
        __m512i sum = _mm512_add_epi64(change, LANES_UP(change, 1));
        sum = _mm512_add_epi64(sum, LANES_UP(sum, 2));
        sum = _mm512_add_epi64(sum, LANES_UP(sum, 4));
        __m512i before = _mm512_sub_epi64(sum, change);
        __m512i ca = _mm512_sub_epi64(da, before);
        __m512i cb = _mm512_sub_epi64(db, before);
        __m512i rise = _mm512_min_epi64(in, _mm512_sub_epi64(full, out));
        __m512i fall = _mm512_sub_epi64(_mm512_setzero_si512(), _mm512_min_epi64(out, _mm512_sub_epi64(full, in)));
        const __mmask8 reachA = _mm512_cmple_epi64_mask(ca, rise) & _mm512_cmpge_epi64_mask(ca, fall);
        const __mmask8 reachB = _mm512_cmple_epi64_mask(cb, rise) & _mm512_cmpge_epi64_mask(cb, fall);
        const __mmask8 stop =
            _mm512_cmpge_epi64_mask(_mm512_min_epi64(_mm512_abs_epi64(ca), _mm512_abs_epi64(cb)), far);
        // Lanes before the first stop are passed over.
        const auto pass = static_cast<__mmask8>(stop == 0 ? 0xFF : (1U << std::countr_zero(unsigned{stop})) - 1);
        if (const unsigned inReach = (reachA | reachB) & pass; inReach != 0) {
            alignas(64) std::uint64_t enteringLanes[8];
            alignas(64) std::uint64_t leavingLanes[8];
            alignas(64) std::int64_t toA[8];
            alignas(64) std::int64_t toB[8];
            _mm512_store_si512(enteringLanes, entering);
            _mm512_store_si512(leavingLanes, leaving);
            _mm512_store_si512(toA, _mm512_mask_blend_epi64(reachA, _mm512_set1_epi64(noTarget), ca));
            _mm512_store_si512(toB, _mm512_mask_blend_epi64(reachB, _mm512_set1_epi64(noTarget), cb));
            for (unsigned lanes = inReach; lanes != 0; lanes &= lanes - 1) {
                const auto j = static_cast<unsigned>(std::countr_zero(lanes));
                found += std::popcount(matchMaskAvx512(enteringLanes[j], leavingLanes[j], toA[j], toB[j]));
            }
        }
        if (stop != 0) {
            entered = _mm512_mask_add_epi64(entered, pass, entered, in);
            leftX = _mm512_mask_add_epi64(leftX, pass, leftX, out);
            c += static_cast<std::uint64_t>(std::popcount(unsigned{pass}));
            return Skim{c, _mm512_reduce_add_epi64(entered), _mm512_reduce_add_epi64(leftX), found, true};
        }
        entered = _mm512_add_epi64(entered, in);
        leftX = _mm512_add_epi64(leftX, out);
        const __m512i total = _mm512_permutexvar_epi64(last, sum);
        da = _mm512_sub_epi64(da, total);
        db = _mm512_sub_epi64(db, total);
    }
    return Skim{c, _mm512_reduce_add_epi64(entered), _mm512_reduce_add_epi64(leftX), found, false};
}
#undef LANES_UP
// AVX512_EXCL_STOP

// SSE2, four blocks a step; unsigned compares as signed ones of the values
// with the top bit flipped.
std::uint64_t reachSse2(const BlockReach& r, std::uint64_t from, std::uint64_t to) {
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i inner = _mm_set1_epi32(static_cast<int>(r.inner));
    const __m128i outer = _mm_set1_epi32(static_cast<int>(r.outer));
    const __m128i upSlack = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(r.upSlack)), flip);
    const __m128i downSlack = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(r.downSlack)), flip);
    auto beyond = [&](__m128i difference, __m128i slack) {
        return _mm_cmpgt_epi32(_mm_xor_si128(difference, flip), slack);
    };
    for (std::uint64_t b = from; b < to; b += 4) {
        auto load = [](const std::uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
        const __m128i upper = _mm_sub_epi32(load(r.ends + b + 2), load(r.starts + b));
        const __m128i lower = _mm_sub_epi32(load(r.ends + b), load(r.starts + b + 1));
        const __m128i outOfReach = _mm_and_si128(
            _mm_or_si128(beyond(_mm_sub_epi32(upper, inner), upSlack), beyond(_mm_sub_epi32(inner, lower), downSlack)),
            _mm_or_si128(beyond(_mm_sub_epi32(upper, outer), upSlack), beyond(_mm_sub_epi32(outer, lower), downSlack)));
        auto hit = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(outOfReach))) ^ 0xFU;
        if (to - b < 4) hit &= (1U << (to - b)) - 1;
        if (hit != 0) return b + static_cast<std::uint64_t>(std::countr_zero(hit));
    }
    return to;
}

__attribute__((target("avx2"))) __m256i eightSamples(const std::uint32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Which of the eight blocks from b on the bounds of r leave each target
// out of reach, as lanes of all ones.
struct EightBeyond {
    __m256i inner;
    __m256i outer;
};

// The lanes whose counts in reach, from `least` to `most`, leave out
// `target`.
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) __m256i
beyondLanes(__m256i least, __m256i most, std::uint32_t target) {
    const __m256i t = _mm256_set1_epi32(static_cast<int>(target));
    return _mm256_or_si256(_mm256_cmpgt_epi32(least, t), _mm256_cmpgt_epi32(t, most));
}

// A block's bounds reach a target from the greater of upper - upSlack and
// lower to the lesser of upper and lower + downSlack (see BlockReach),
// taken once for both targets. Both bounds are X counts, below 2^31;
// lower is at most the area, at most 46340^2, and a slack at most two
// groups' tiles, 2^14: no sum or difference leaves the signed lanes.
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) EightBeyond
eightBeyond(const BlockReach& r, std::uint64_t b) {
    const __m256i upper = _mm256_sub_epi32(eightSamples(r.ends + b + 2), eightSamples(r.starts + b));
    const __m256i lower = _mm256_sub_epi32(eightSamples(r.ends + b), eightSamples(r.starts + b + 1));
    const __m256i least =
        _mm256_max_epi32(_mm256_sub_epi32(upper, _mm256_set1_epi32(static_cast<int>(r.upSlack))), lower);
    const __m256i most =
        _mm256_min_epi32(upper, _mm256_add_epi32(lower, _mm256_set1_epi32(static_cast<int>(r.downSlack))));
    return EightBeyond{beyondLanes(least, most, r.inner), beyondLanes(least, most, r.outer)};
}

// The lanes of the eight that are clear, a bit each.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) std::uint32_t clearLanes(__m256i lanes) {
    return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes))) ^ 0xFFU;
}

// AVX2, eight blocks and then sixteen a step, in two halves of eight with
// one test: a medium side's next group on a random row is mostly the
// first block looked at, while the scans of the large sides over a row
// whose mix changes are long.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::uint64_t
reachAvx2(const BlockReach& r, std::uint64_t from, std::uint64_t to) {
    if (from >= to) return to;
    const EightBeyond first = eightBeyond(r, from);
    std::uint32_t hit = clearLanes(_mm256_and_si256(first.inner, first.outer));
    if (to - from < 8) hit = _bzhi_u32(hit, static_cast<unsigned>(to - from));
    if (hit != 0) return from + static_cast<std::uint64_t>(std::countr_zero(hit));
    for (std::uint64_t b = from + 8; b < to; b += 16) {
        const EightBeyond low = eightBeyond(r, b);
        const EightBeyond high = eightBeyond(r, b + 8);
        hit = clearLanes(_mm256_and_si256(low.inner, low.outer)) | clearLanes(_mm256_and_si256(high.inner, high.outer))
                                                                       << 8;
        if (to - b < 16) hit = _bzhi_u32(hit, static_cast<unsigned>(to - b));
        if (hit != 0) return b + static_cast<std::uint64_t>(std::countr_zero(hit));
    }
    return to;
}

// AVX512_EXCL_START: as classifyAvx512
// AVX-512, sixteen blocks a step.
__attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) std::uint64_t
reachAvx512(const BlockReach& r, std::uint64_t from, std::uint64_t to) {
    const __m512i inner = _mm512_set1_epi32(static_cast<int>(r.inner));
    const __m512i outer = _mm512_set1_epi32(static_cast<int>(r.outer));
    const __m512i upSlack = _mm512_set1_epi32(static_cast<int>(r.upSlack));
    const __m512i downSlack = _mm512_set1_epi32(static_cast<int>(r.downSlack));
    for (std::uint64_t b = from; b < to; b += 16) {
        const __m512i upper = _mm512_sub_epi32(_mm512_loadu_si512(r.ends + b + 2), _mm512_loadu_si512(r.starts + b));
        const __m512i lower = _mm512_sub_epi32(_mm512_loadu_si512(r.ends + b), _mm512_loadu_si512(r.starts + b + 1));
        std::uint32_t hit = (_mm512_cmple_epu32_mask(_mm512_sub_epi32(upper, inner), upSlack) &
                             _mm512_cmple_epu32_mask(_mm512_sub_epi32(inner, lower), downSlack)) |
                            (_mm512_cmple_epu32_mask(_mm512_sub_epi32(upper, outer), upSlack) &
                             _mm512_cmple_epu32_mask(_mm512_sub_epi32(outer, lower), downSlack));
        if (to - b < 16) hit = _bzhi_u32(hit, static_cast<unsigned>(to - b));
        if (hit != 0) return b + static_cast<std::uint64_t>(std::countr_zero(hit));
    }
    return to;
}
// AVX512_EXCL_STOP

// SSE2, 16 offsets a compare.
std::uint64_t smallSse2(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
    const __m128i a = _mm_set1_epi8(static_cast<char>(inner));
    const __m128i b = _mm_set1_epi8(static_cast<char>(outer));
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets; t += 16) {
        const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + t + area)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + t)));
        auto hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b))));
        if (offsets - t < 16) hit &= (1U << (offsets - t)) - 1;
        found += static_cast<std::uint64_t>(std::popcount(hit));
    }
    return found;
}

// AVX2, 32 offsets a compare.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::uint64_t
smallAvx2(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
    const __m256i a = _mm256_set1_epi8(static_cast<char>(inner));
    const __m256i b = _mm256_set1_epi8(static_cast<char>(outer));
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets; t += 32) {
        const __m256i x = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts + t + area)),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts + t)));
        auto hit = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(x, b))));
        if (offsets - t < 32) hit = _bzhi_u32(hit, static_cast<unsigned>(offsets - t));
        found += static_cast<std::uint64_t>(std::popcount(hit));
    }
    return found;
}

// One small side's matches over 32 offsets, taken from their lanes'
// bytes: a compare sets a lane to -1. No count equals both targets, so
// the two compares add up to the matches. Sides 3 and 4 hold at most 16
// tiles, so one shuffle of a table of their targets' lanes looks them up.
template <int side>
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) __m256i
tallySideAvx2(const unsigned char* at, __m256i start, __m256i tally) {
    constexpr int inner = (side - 2) * (side - 2);
    constexpr int outer = 4 * side - 4;
    const __m256i x = _mm256_sub_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + static_cast<std::size_t>(side * side))), start);
    if constexpr (side * side <= 16) {
        // A count of 16 looks up lane 0, which is no target.
        alignas(32) static constexpr std::array<char, 32> lanes = [] {
            std::array<char, 32> l{};
            for (std::size_t k = 0; k < l.size(); ++k)
                if (k % 16 == inner || k % 16 == outer) l[k] = -1;
            return l;
        }();
        return _mm256_sub_epi8(
            tally, _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.data())), x));
    }
    tally = _mm256_sub_epi8(tally, _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(inner))));
    return _mm256_sub_epi8(tally, _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(outer))));
}

// The sides first + k over `steps` steps of 32 offsets. A group's targets
// and tables stay in registers through the loop: all 13 sides' do not fit
// in 16, and loading them at every step made the loads the bound.
template <int first, int... k>
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) __m256i
tallyGroupAvx2(const unsigned char* at, std::size_t steps, __m256i tally, std::integer_sequence<int, k...> /*sides*/) {
    for (std::size_t step = 0; step < steps; ++step, at += 32) {
        const __m256i start = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        ((tally = tallySideAvx2<first + k>(at, start, tally)), ...);
    }
    return tally;
}

// AVX2, the small sides to `dense` over 512 offsets at a time, in a group
// of sides up to each of denseLimits. A lane's byte gains at most 13 a
// step, 208 over the 16 steps before it is emptied into the total.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::uint64_t
smallSidesAvx2(const unsigned char* counts, std::size_t offsets, std::int64_t dense) {
    static_assert(denseLimits == std::array<std::int64_t, 6>{2, 4, 7, 11, 13, 15});
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets; t += 512) {
        const std::size_t steps = std::min<std::size_t>(16, (offsets - t) / 32);
        const __m256i none = _mm256_setzero_si256();
        __m256i tally = dense >= 7 ? tallyGroupAvx2<3>(counts + t, steps, none, std::make_integer_sequence<int, 5>{})
                                   : tallyGroupAvx2<3>(counts + t, steps, none, std::make_integer_sequence<int, 2>{});
        if (dense >= 11) tally = tallyGroupAvx2<8>(counts + t, steps, tally, std::make_integer_sequence<int, 4>{});
        if (dense >= 13) tally = tallyGroupAvx2<12>(counts + t, steps, tally, std::make_integer_sequence<int, 2>{});
        if (dense >= 15) tally = tallyGroupAvx2<14>(counts + t, steps, tally, std::make_integer_sequence<int, 2>{});
        const __m256i sums = _mm256_sad_epu8(tally, _mm256_setzero_si256());
        const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        found += static_cast<std::uint64_t>(_mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1));
    }
    return found;
}

// The offsets of a word from the table at `at`: bit k is set where the
// window at offset k holds `target` X tiles, modulo 256; 32 at a time.
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) std::uint64_t
halfMatchesAvx2(const unsigned char* at, std::size_t area, __m256i target) {
    const __m256i x = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + area)),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, target)));
}

// How many of the first `length` offsets of that word match `target`.
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) std::uint64_t
wordMatchesAvx2(const unsigned char* at, std::size_t area, std::uint32_t target, unsigned length) {
    const __m256i lanes = _mm256_set1_epi8(static_cast<char>(target));
    const std::uint64_t hit = halfMatchesAvx2(at, area, lanes) | halfMatchesAvx2(at + 32, area, lanes) << 32;
    return static_cast<std::uint64_t>(std::popcount(_bzhi_u64(hit, length)));
}

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i sixteenCounts(const std::uint16_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Zero in the lanes of 16 where `target` lies within upSlack below
// `upper` and within downSlack above `lower`, each difference taken as
// unsigned, as `reaches` takes them.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i
sixteenBeyond(__m256i upper, __m256i lower, __m256i target, __m256i upSlack, __m256i downSlack) {
    return _mm256_or_si256(_mm256_subs_epu16(_mm256_sub_epi16(upper, target), upSlack),
                           _mm256_subs_epu16(_mm256_sub_epi16(target, lower), downSlack));
}

// Which of 16 lanes of 16 bits are zero, one bit a lane.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) std::uint32_t sixteenClear(__m256i lanes) {
    const __m256i zero = _mm256_cmpeq_epi16(lanes, _mm256_setzero_si256());
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm256_castsi256_si128(zero), _mm256_extracti128_si256(zero, 1))));
}

// Which of 16 words reach `target` by their word bounds, from `lower` to
// `upper` 16 bits a lane: one bit a word. The bounds are exact modulo 2^16
// (see wordPrefixCounts), and no difference wraps: a target is at most
// 253^2 = 64009, the bounds are at most 65153, and both slacks below 129.
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) std::uint32_t
sixteenInReach(__m256i upper, __m256i lower, __m256i target, __m256i upSlack, __m256i downSlack) {
    return sixteenClear(sixteenBeyond(upper, lower, target, upSlack, downSlack));
}

// AVX2, a medium side's block scan over the piece's samples modulo 2^16,
// sixteen blocks a compare where the row's take eight, with the test of
// `reaches` (see lowBoundsExact): on rows whose mix changes these scans
// pass most blocks of a piece, for every side. The group it stops in is
// the 16 blocks of its last compare, so it leaves their reach of each
// target for mediumAvx2: at 10^7 that took self-similar, runs-2000 and
// blocks-32768 5 to 8% less time. Not cloned: a clone that takes the
// fields it reads as arguments is not inlined into countAvx2.
__attribute__((target("avx2,bmi,bmi2,popcnt"), noclone)) std::uint64_t
scanBlocksAvx2(const MediumPiece& p, const PieceBlocks& piece, std::uint64_t b, GroupReach& reach) {
    const std::uint16_t* starts = piece.low;
    const std::uint16_t* ends = starts + (p.blocks.ends - p.blocks.starts);
    const __m256i upSlack = _mm256_set1_epi16(static_cast<short>(p.blocks.upSlack));
    const __m256i downSlack = _mm256_set1_epi16(static_cast<short>(p.blocks.downSlack));
    const __m256i inner = _mm256_set1_epi16(static_cast<short>(p.blocks.inner));
    const __m256i outer = _mm256_set1_epi16(static_cast<short>(p.blocks.outer));
    const std::uint64_t to = p.endBlock - piece.first;
    for (std::uint64_t k = b - piece.first; k < to; k += 16) {
        const __m256i upper = _mm256_sub_epi16(sixteenCounts(ends + k + 2), sixteenCounts(starts + k));
        const __m256i lower = _mm256_sub_epi16(sixteenCounts(ends + k), sixteenCounts(starts + k + 1));
        const __m256i innerBeyond = sixteenBeyond(upper, lower, inner, upSlack, downSlack);
        const __m256i outerBeyond = sixteenBeyond(upper, lower, outer, upSlack, downSlack);
        const __m256i in = _mm256_cmpeq_epi16(_mm256_min_epu16(innerBeyond, outerBeyond), _mm256_setzero_si256());
        // Two bits a block. A scan starts at a group, so the lanes past
        // `to` lie in the side's last group: they would only cost a visit
        // that finds nothing, and mediumAvx2 takes only its words' blocks.
        auto hit = static_cast<std::uint32_t>(_mm256_movemask_epi8(in));
        if (to - k < 16) hit = _bzhi_u32(hit, static_cast<unsigned>(2 * (to - k)));
        if (hit != 0) {
            reach = GroupReach{sixteenClear(innerBeyond), sixteenClear(outerBeyond)};
            return piece.first + k + static_cast<std::uint64_t>(std::countr_zero(hit)) / 2;
        }
    }
    return p.endBlock;
}

// Adds 1 to the byte of each of 32 offsets from `at` whose window holds
// `target` X tiles, modulo 256.
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) __m256i
tallyMatchesAvx2(const unsigned char* at, std::size_t area, __m256i target, __m256i tally) {
    const __m256i x = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + area)),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
    return _mm256_sub_epi8(tally, _mm256_cmpeq_epi8(x, target));
}

// A tally of the 64 offsets of words, in two halves of 32.
struct WordTally {
    __m256i low;
    __m256i high;
};

// The words of `words`, bit k for the word k from `counts`, compared with
// `target`.
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) void
tallyWordsAvx2(const unsigned char* counts, std::size_t area, std::uint64_t words, __m256i target, WordTally& tally) {
    for (; words != 0; words &= words - 1) {
        const unsigned char* at = counts + 64 * static_cast<std::size_t>(std::countr_zero(words));
        tally.low = tallyMatchesAvx2(at, area, target, tally.low);
        tally.high = tallyMatchesAvx2(at + 32, area, target, tally.high);
    }
}

// The words of `innerWords` and `outerWords` compared with the inner and
// the outer target. Only a small side's word may be in both (see
// mediumAvx2); it is compared with each.
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) void
tallyTargetsAvx2(const unsigned char* counts, const MediumSide& m, std::uint64_t innerWords, std::uint64_t outerWords,
                 WordTally& tally) {
    // A plain array: as a template argument the vector type loses its
    // attributes.
    const __m256i targets[2]{_mm256_set1_epi8(static_cast<char>(m.bounds.outer)),
                             _mm256_set1_epi8(static_cast<char>(m.bounds.inner))};
    for (std::uint64_t words = innerWords | outerWords; words != 0; words &= words - 1) {
        const auto k = static_cast<unsigned>(std::countr_zero(words));
        const unsigned char* at = counts + std::size_t{64} * k;
        // Chosen by a load, not a branch: the words of the two targets come
        // in the row's order, which no predictor learns (against a branch,
        // runs-2000 at 10^7 took 3% less time, with 12% fewer branches
        // mispredicted).
        const __m256i target = targets[innerWords >> k & 1];
        tally.low = tallyMatchesAvx2(at, m.area, target, tally.low);
        tally.high = tallyMatchesAvx2(at + 32, m.area, target, tally.high);
    }
    tallyWordsAvx2(counts, m.area, innerWords & outerWords, targets[0], tally);
}

// The 8 bits of which of 8 pairs of bits has one set.
constexpr std::uint32_t pairsWithOne(std::uint32_t bits) {
    bits = (bits | bits >> 1) & 0x5555;
    bits = (bits | bits >> 1) & 0x3333;
    bits = (bits | bits >> 2) & 0x0F0F;
    return (bits | bits >> 4) & 0x00FF;
}

// The pairs of blocks with a block of `blocks` in, where most of those
// pairs have both in, else 0. A pair then costs less than its two blocks
// alone; below 6 blocks the blocks alone are as fast, and the count of
// the pairs is left out.
inline std::uint32_t densePairs(std::uint32_t blocks) {
    const int count = std::popcount(blocks);
    if (count < 6) return 0;
    const std::uint32_t pairs = pairsWithOne(blocks);
    return 2 * count > 3 * std::popcount(pairs) ? pairs : 0;
}

// The 16 words of the pair of blocks c, from which of the blocks are in.
constexpr std::array<std::uint32_t, 4> pairMasks{0, 0xFF, 0xFF00, 0xFFFF};
inline std::uint32_t pairWords(std::uint32_t blocks, unsigned c) { return pairMasks[blocks >> (2 * c) & 3]; }

// The words in reach of each target, bit k for the word k of a group.
struct GroupWords {
    std::array<std::uint64_t, 2> inner{};
    std::array<std::uint64_t, 2> outer{};
};

// The word bounds of the blocks in reach, 8 words a step.
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) GroupWords
wordsByBlocks(const MediumSide& m, std::uint32_t blocks) {
    GroupWords in;
    for (; blocks != 0; blocks &= blocks - 1) {
        const auto b = static_cast<unsigned>(std::countr_zero(blocks));
        const EightBeyond eight = eightBeyond(m.bounds, std::uint64_t{wordsPerBlock} * b);
        in.inner[b / 8] |= std::uint64_t{clearLanes(eight.inner)} << (8 * (b % 8));
        in.outer[b / 8] |= std::uint64_t{clearLanes(eight.outer)} << (8 * (b % 8));
    }
    return in;
}

// The word bounds of the pairs of blocks with a block in reach, 16 words a
// step, 16 bits a lane: for the targets that some block reaches, and only
// in the blocks that reach them.
[[gnu::always_inline]] inline __attribute__((target("avx2,bmi,bmi2,popcnt"))) GroupWords
wordsByPairs(const MediumSide& m, std::uint32_t innerBlocks, std::uint32_t outerBlocks, std::uint32_t pairs) {
    const __m256i inner = _mm256_set1_epi16(static_cast<short>(m.bounds.inner));
    const __m256i outer = _mm256_set1_epi16(static_cast<short>(m.bounds.outer));
    const __m256i upSlack = _mm256_set1_epi16(static_cast<short>(m.bounds.upSlack));
    const __m256i downSlack = _mm256_set1_epi16(static_cast<short>(m.bounds.downSlack));
    const std::uint16_t* starts = m.lowStarts;
    const std::uint16_t* ends = starts + (m.bounds.ends - m.bounds.starts);
    GroupWords in;
    for (; pairs != 0; pairs &= pairs - 1) {
        const auto c = static_cast<unsigned>(std::countr_zero(pairs));
        const std::uint16_t* s = starts + std::size_t{16} * c;
        const std::uint16_t* e = ends + std::size_t{16} * c;
        const __m256i upper = _mm256_sub_epi16(sixteenCounts(e + 2), sixteenCounts(s));
        const __m256i lower = _mm256_sub_epi16(sixteenCounts(e), sixteenCounts(s + 1));
        const unsigned shift = 16 * (c % 4);
        if (innerBlocks != 0)
            in.inner[c / 4] |=
                std::uint64_t{sixteenInReach(upper, lower, inner, upSlack, downSlack) & pairWords(innerBlocks, c)}
                << shift;
        if (outerBlocks != 0)
            in.outer[c / 4] |=
                std::uint64_t{sixteenInReach(upper, lower, outer, upSlack, downSlack) & pairWords(outerBlocks, c)}
                << shift;
    }
    return in;
}

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i eightWalks(const std::int32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// AVX2, the piece's walk over each block of a group, 8 blocks a compare:
// a block's offsets lie between its first sample and the next block's,
// within a run of two blocks, and their windows' ends within three blocks
// from the one the first end is in, two runs of two. On a row of even mix
// the walk over a group leaves in the sides whose targets sit near the
// edge of its reach, where a block's leaves most of them out: at 10^7,
// random-0.1 and random-0.9 ran 5% fewer instructions, drift 3.5% and
// random-0.5 3.2%, the others under 0.5%.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::uint32_t
mixAvx2(const PieceMix& mix, const MediumPiece& p, std::uint64_t g, std::uint64_t inGroup) {
    const MixLimits limits = mixLimits(mix, p);
    const __m256i innerBelow = _mm256_set1_epi32(limits.innerBelow);
    const __m256i innerAbove = _mm256_set1_epi32(limits.innerAbove);
    const __m256i outerBelow = _mm256_set1_epi32(limits.outerBelow);
    const __m256i outerAbove = _mm256_set1_epi32(limits.outerAbove);
    const std::int32_t* least = mix.least[1].data() + g / wordsPerBlock;
    const std::int32_t* most = mix.most[1].data() + g / wordsPerBlock;
    const std::uint64_t endsFrom = p.area / 64 / wordsPerBlock;
    std::uint32_t in = 0;
    for (unsigned h = 0; h < 2; ++h) {
        const std::int32_t* l = least + std::size_t{8} * h;
        const std::int32_t* m = most + std::size_t{8} * h;
        const __m256i endsLeast = _mm256_min_epi32(eightWalks(l + endsFrom), eightWalks(l + endsFrom + 1));
        const __m256i endsMost = _mm256_max_epi32(eightWalks(m + endsFrom), eightWalks(m + endsFrom + 1));
        const __m256i lowGap = _mm256_sub_epi32(endsLeast, eightWalks(m));
        const __m256i highGap = _mm256_sub_epi32(endsMost, eightWalks(l));
        const __m256i innerOut =
            _mm256_or_si256(_mm256_cmpgt_epi32(lowGap, innerBelow), _mm256_cmpgt_epi32(innerAbove, highGap));
        const __m256i outerOut =
            _mm256_or_si256(_mm256_cmpgt_epi32(lowGap, outerBelow), _mm256_cmpgt_epi32(outerAbove, highGap));
        in |= clearLanes(_mm256_and_si256(innerOut, outerOut)) << (8 * h);
    }
    return _bzhi_u32(in, static_cast<unsigned>((inGroup + wordsPerBlock - 1) / wordsPerBlock));
}

// AVX2, a medium side over the blocks of its words that the block bounds
// leave in reach: their word bounds gathered into masks of the words in
// reach of each target, then the 64 offsets of each word in reach tallied
// against its target. No word of a medium side reaches both targets: a
// word's bounds reach a target only if their top is at most 128 above it,
// and a medium side's targets are at least 16^2 - 8·16 + 8 = 136 apart. A
// small side's word may, and is compared with both. Where most pairs of
// blocks in reach have both in reach, as on a row of even mix, the bounds
// are taken two blocks a step 16 bits a lane, else a block a step. No
// count equals both targets, so a lane's byte gains at most 1 a word, and
// a group has 128. Gathering first keeps the branches to one loop a mask:
// on rows where a word or two of most blocks is in reach, a test a block
// went the wrong way about every other block. The last word, which may
// have fewer offsets, is counted apart.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::uint64_t mediumAvx2(const MediumSide& m) {
    // At most 16 blocks, as a group holds; their reach is scanBlocksAvx2's.
    const auto blocks = static_cast<unsigned>((m.words + wordsPerBlock - 1) / wordsPerBlock);
    const std::uint32_t innerBlocks = _bzhi_u32(m.blocksReach.inner, blocks) & m.mixReach;
    const std::uint32_t outerBlocks = _bzhi_u32(m.blocksReach.outer, blocks) & m.mixReach;
    const std::uint32_t reaching = innerBlocks | outerBlocks;
    if (reaching == 0) return 0;
    const std::uint32_t pairs = densePairs(reaching);
    const GroupWords in = pairs != 0 ? wordsByPairs(m, innerBlocks, outerBlocks, pairs) : wordsByBlocks(m, reaching);
    const std::uint64_t last = m.words - 1;
    const bool innerLast = (in.inner[last / 64] >> last % 64 & 1) != 0;
    const bool outerLast = (in.outer[last / 64] >> last % 64 & 1) != 0;
    // The words before the last; bzhi keeps all 64 bits from an index of 64 on.
    const auto firstHalf = static_cast<unsigned>(last);
    const auto secondHalf = static_cast<unsigned>(last > 64 ? last - 64 : 0);
    const std::array<std::uint64_t, 2> inner{_bzhi_u64(in.inner[0], firstHalf), _bzhi_u64(in.inner[1], secondHalf)};
    const std::array<std::uint64_t, 2> outer{_bzhi_u64(in.outer[0], firstHalf), _bzhi_u64(in.outer[1], secondHalf)};
    std::uint64_t found = 0;
    if ((inner[0] | inner[1] | outer[0] | outer[1]) != 0) {
        WordTally tally{_mm256_setzero_si256(), _mm256_setzero_si256()};
        const unsigned char* second = m.counts + std::size_t{64} * 64;
        // Where the blocks reach one target only, as on most rows for most
        // sides, it is set once, and only the words in reach of it are
        // compared: a word whose bounds reach the other target, in a block
        // that does not, has none of its matches, and its counts may equal
        // this target modulo 256.
        if (innerBlocks == 0) {
            const __m256i target = _mm256_set1_epi8(static_cast<char>(m.bounds.outer));
            tallyWordsAvx2(m.counts, m.area, outer[0], target, tally);
            tallyWordsAvx2(second, m.area, outer[1], target, tally);
        } else if (outerBlocks == 0) {
            const __m256i target = _mm256_set1_epi8(static_cast<char>(m.bounds.inner));
            tallyWordsAvx2(m.counts, m.area, inner[0], target, tally);
            tallyWordsAvx2(second, m.area, inner[1], target, tally);
        } else {
            tallyTargetsAvx2(m.counts, m, inner[0], outer[0], tally);
            tallyTargetsAvx2(second, m, inner[1], outer[1], tally);
        }
        const __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(tally.low, _mm256_setzero_si256()),
                                              _mm256_sad_epu8(tally.high, _mm256_setzero_si256()));
        const __m128i both = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        found = static_cast<std::uint64_t>(_mm_cvtsi128_si64(both) + _mm_extract_epi64(both, 1));
    }
    const unsigned char* lastCounts = m.counts + 64 * last;
    const auto lastLength = static_cast<unsigned>(m.lastLength);
    if (innerLast) found += wordMatchesAvx2(lastCounts, m.area, m.bounds.inner, lastLength);
    if (outerLast) found += wordMatchesAvx2(lastCounts, m.area, m.bounds.outer, lastLength);
    return found;
}

// AVX512_EXCL_START: as classifyAvx512
// AVX-512, 64 offsets a compare.
__attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) std::uint64_t
smallAvx512(const unsigned char* counts, std::size_t offsets, std::size_t area, int inner, int outer) {
    const __m512i a = _mm512_set1_epi8(static_cast<char>(inner));
    const __m512i b = _mm512_set1_epi8(static_cast<char>(outer));
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets; t += 64) {
        const __m512i x = _mm512_sub_epi8(_mm512_loadu_si512(counts + t + area), _mm512_loadu_si512(counts + t));
        std::uint64_t hit = _mm512_cmpeq_epi8_mask(x, a) | _mm512_cmpeq_epi8_mask(x, b);
        if (offsets - t < 64) hit = _bzhi_u64(hit, static_cast<unsigned>(offsets - t));
        found += static_cast<std::uint64_t>(std::popcount(hit));
    }
    return found;
}

// One small side's matches over 64 offsets, added to their lanes' bytes.
template <int side>
[[gnu::always_inline]] inline __attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) __m512i
tallySide(const unsigned char* at, __m512i start, __m512i tally) {
    const __m512i x = _mm512_sub_epi8(_mm512_loadu_si512(at + static_cast<std::size_t>(side * side)), start);
    const __mmask64 hit = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>((side - 2) * (side - 2)))) |
                          _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(4 * side - 4)));
    return _mm512_mask_add_epi8(tally, hit, tally, _mm512_set1_epi8(1));
}

// GCOVR_EXCL_START: only a processor with AVX-512 but no VBMI runs these
// lines, and here only the build without the later extensions, whose
// counters the coverage report leaves out; Native.patio.withoutLaterAvx512
// runs them.
template <int... fromThree>
[[gnu::always_inline]] inline __attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) __m512i
tallySides(const unsigned char* at, __m512i tally, std::integer_sequence<int, fromThree...> /*sides*/) {
    const __m512i start = _mm512_loadu_si512(at);
    ((tally = tallySide<fromThree + 3>(at, start, tally)), ...);
    return tally;
}
// GCOVR_EXCL_STOP

// With VBMI, a side whose window counts are below 128 looks its count up
// in a table of 128 lanes, 1 on the two targets: one permute, where the
// two compares into masks and the masked add of tallySide each take a
// port that fewer instructions share. Counts of 128 up are looked up by
// their low 7 bits, which for sides 12 and 13 no count that a window can
// hold shares with a target: side 13 holds up to 169 tiles, and 169 - 128
// is below its targets 48 and 121. Sides 14 and 15 compare as before.
template <int side, int half>
constexpr std::array<char, 64> targetLanes = [] {
    std::array<char, 64> lanes{};
    for (const int target : {(side - 2) * (side - 2), 4 * side - 4})
        if (target / 64 == half) lanes[static_cast<std::size_t>(target % 64)] = 1;
    return lanes;
}();

// VBMI_EXCL_START: only a processor with VBMI runs these
template <int side>
[[gnu::always_inline]] inline __attribute__((target("avx512bw,avx512vl,avx512vbmi,avx2,bmi,bmi2,popcnt"))) __m512i
tallySideVbmi(const unsigned char* at, __m512i start, __m512i tally) {
    const __m512i x = _mm512_sub_epi8(_mm512_loadu_si512(at + static_cast<std::size_t>(side * side)), start);
    const __m512i low = _mm512_loadu_si512(targetLanes<side, 0>.data());
    if constexpr (side * side < 64) return _mm512_add_epi8(tally, _mm512_permutexvar_epi8(x, low));
    if constexpr (side <= 13)
        return _mm512_add_epi8(tally,
                               _mm512_permutex2var_epi8(low, x, _mm512_loadu_si512(targetLanes<side, 1>.data())));
    return tallySide<side>(at, start, tally);
}

template <int... fromThree>
[[gnu::always_inline]] inline __attribute__((target("avx512bw,avx512vl,avx512vbmi,avx2,bmi,bmi2,popcnt"))) __m512i
tallySidesVbmi(const unsigned char* at, __m512i tally, std::integer_sequence<int, fromThree...> /*sides*/) {
    const __m512i start = _mm512_loadu_si512(at);
    ((tally = tallySideVbmi<fromThree + 3>(at, start, tally)), ...);
    return tally;
}

// AVX-512 with VBMI, as smallSidesAvx512; called, not inlined, from the
// count for AVX-512, which may not use VBMI itself.
__attribute__((target("avx512bw,avx512vl,avx512vbmi,avx2,bmi,bmi2,popcnt"))) std::uint64_t
smallSidesVbmi(const unsigned char* counts, std::size_t offsets) {
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets;) {
        __m512i tally = _mm512_setzero_si512();
        for (const std::size_t end = std::min(offsets, t + std::size_t{16} * 64); t < end; t += 64)
            tally = tallySidesVbmi(counts + t, tally, std::make_integer_sequence<int, largestSmallSide - 2>{});
        found += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(_mm512_sad_epu8(tally, _mm512_setzero_si512())));
    }
    return found;
}
// VBMI_EXCL_STOP

// A build for testing leaves out the later processors' extensions, so
// that the kernels without them, the compares of smallSidesAvx512 and the
// table of bytePrefixCountsAvx512, run on a processor that has them too.
#if defined(WITHOUT_LATER_AVX512)
constexpr bool useLaterAvx512 = false;
#else
constexpr bool useLaterAvx512 = true;
#endif

// AVX-512, every small side over 64 offsets a step, by smallSidesVbmi
// where the processor has VBMI. A match adds 1 to its lane's byte, at
// most 13 a step, so the bytes are emptied into the total every 16 steps,
// before they could pass 255. The AVX-512 count asks for every small side
// (see countAvx512), so `dense` is always the largest.
__attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) std::uint64_t
smallSidesAvx512(const unsigned char* counts, std::size_t offsets, std::int64_t /*dense*/) {
    if (useLaterAvx512 && processorFeatures().vbmi) return smallSidesVbmi(counts, offsets);
    // GCOVR_EXCL_START: as tallySides
    std::uint64_t found = 0;
    for (std::size_t t = 0; t < offsets;) {
        __m512i tally = _mm512_setzero_si512();
        for (const std::size_t end = std::min(offsets, t + std::size_t{16} * 64); t < end; t += 64)
            tally = tallySides(counts + t, tally, std::make_integer_sequence<int, largestSmallSide - 2>{});
        found += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(_mm512_sad_epu8(tally, _mm512_setzero_si512())));
    }
    return found;
    // GCOVR_EXCL_STOP
}

// The matches of 64 words, bit k of inReach for word k, each compared with
// the one target that its bounds reach: inner where its bit of innerReach
// is set.
[[gnu::always_inline]] inline __attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) std::uint64_t
matchingWords(const unsigned char* counts, std::size_t area, std::uint64_t inReach, std::uint64_t innerReach,
              std::uint32_t inner, std::uint32_t outer) {
    std::uint64_t found = 0;
    for (std::uint64_t bits = inReach; bits != 0; bits &= bits - 1) {
        const auto k = static_cast<unsigned>(std::countr_zero(bits));
        const std::uint32_t target = (innerReach >> k & 1) != 0 ? inner : outer;
        const unsigned char* at = counts + std::size_t{64} * k;
        const __m512i x = _mm512_sub_epi8(_mm512_loadu_si512(at + area), _mm512_loadu_si512(at));
        found += static_cast<std::uint64_t>(
            std::popcount(_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(target)))));
    }
    return found;
}

// AVX-512, a medium side over a group: the word bounds of 32 words a
// compare, 16 bits a lane as mediumAvx2 takes them, gathered into masks of
// the words in reach, then the 64 offsets of each word in reach compared
// at once with the target it reaches (no word reaches both; see
// mediumAvx2). Gathering first makes two loops a group, where a loop for
// each target and 16 words made up to 16 of a few words each, whose
// branches took most of the kernel's time on rows where a few words of
// most groups are in reach: at 10^7, side by side, runs-2000's kernel
// took 7.9 million cycles and now 3.4, random-0.1's 8.8 and 5.0. The last
// word, which may have fewer offsets, is counted apart.
__attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) std::uint64_t mediumAvx512(const MediumSide& m) {
    const BlockReach& r = m.bounds;
    const __m512i inner = _mm512_set1_epi16(static_cast<short>(r.inner));
    const __m512i outer = _mm512_set1_epi16(static_cast<short>(r.outer));
    const __m512i upSlack = _mm512_set1_epi16(static_cast<short>(r.upSlack));
    const __m512i downSlack = _mm512_set1_epi16(static_cast<short>(r.downSlack));
    const std::uint16_t* starts = m.lowStarts;
    const std::uint16_t* ends = starts + (r.ends - r.starts);
    // Bit k of [k / 64] for word k of the group.
    std::array<std::uint64_t, 2> in{};
    std::array<std::uint64_t, 2> innerIn{};
    for (std::uint64_t b = 0; b < m.words; b += 32) {
        const __m512i upper = _mm512_sub_epi16(_mm512_loadu_si512(ends + b + 2), _mm512_loadu_si512(starts + b));
        const __m512i lower = _mm512_sub_epi16(_mm512_loadu_si512(ends + b), _mm512_loadu_si512(starts + b + 1));
        const std::uint64_t innerWords = _mm512_cmple_epu16_mask(_mm512_sub_epi16(upper, inner), upSlack) &
                                         _mm512_cmple_epu16_mask(_mm512_sub_epi16(inner, lower), downSlack);
        const std::uint64_t outerWords = _mm512_cmple_epu16_mask(_mm512_sub_epi16(upper, outer), upSlack) &
                                         _mm512_cmple_epu16_mask(_mm512_sub_epi16(outer, lower), downSlack);
        in[b / 64] |= (innerWords | outerWords) << (b % 64);
        innerIn[b / 64] |= innerWords << (b % 64);
    }
    // Only the group's words; bzhi keeps all 64 bits from an index of 64 on.
    in[0] = _bzhi_u64(in[0], static_cast<unsigned>(m.words));
    in[1] = _bzhi_u64(in[1], static_cast<unsigned>(m.words > 64 ? m.words - 64 : 0));
    const std::uint64_t last = m.words - 1;
    const std::uint64_t lastBit = std::uint64_t{1} << (last % 64);
    const bool lastIn = (in[last / 64] & lastBit) != 0;
    in[last / 64] &= ~lastBit;
    std::uint64_t found = matchingWords(m.counts, m.area, in[0], innerIn[0], r.inner, r.outer) +
                          matchingWords(m.counts + std::size_t{64} * 64, m.area, in[1], innerIn[1], r.inner, r.outer);
    if (lastIn) {
        const unsigned char* at = m.counts + 64 * last;
        const __m512i x = _mm512_sub_epi8(_mm512_loadu_si512(at + m.area), _mm512_loadu_si512(at));
        const auto target = static_cast<char>((innerIn[last / 64] & lastBit) != 0 ? r.inner : r.outer);
        const std::uint64_t hit = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(target));
        found += static_cast<std::uint64_t>(std::popcount(_bzhi_u64(hit, static_cast<unsigned>(m.lastLength))));
    }
    return found;
}

// VPOPCNTDQ_EXCL_START: only a processor with VPOPCNTDQ runs these
// AVX-512 with VPOPCNTDQ and DQ, as bytePrefixCountsAvx512, with no
// shuffle across lanes and nothing moved from the integer registers: the
// offsets of each byte of a word counted by a multiply within its 64-bit
// lane, and the X tiles before the byte, the word's low bytes, by a
// popcount in the lane, to which the tiles before the word are added.
// Their low byte is spread over the lane's 8 bytes. On an AMD EPYC of the
// fifth generation (Zen 5) the table took 5.3 million cycles at 10^8 where
// it took 11.8. Called, not inlined, from the count for AVX-512, which may
// not use these itself.
__attribute__((target("avx512bw,avx512vl,avx512dq,avx512vpopcntdq,avx2,bmi,bmi2,popcnt"))) void
bytePrefixCountsVpopcntdq(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts,
                          unsigned char start) {
    const std::uint64_t* words = row.words + from / 64;
    const __m512i lowBytes =
        _mm512_set_epi64(0x00FFFFFFFFFFFFFF, 0x0000FFFFFFFFFFFF, 0x000000FFFFFFFFFF, 0x00000000FFFFFFFF,
                         0x0000000000FFFFFF, 0x000000000000FFFF, 0x00000000000000FF, 0);
    // The low byte of each 64-bit lane, as pshufb numbers the bytes of a 128-bit lane.
    const __m512i lowByte =
        _mm512_set_epi64(0x0808080808080808, 0, 0x0808080808080808, 0, 0x0808080808080808, 0, 0x0808080808080808, 0);
    const __m512i eachByteLane = _mm512_set1_epi64(static_cast<std::int64_t>(eachByte));
    const __m512i one = _mm512_set1_epi8(1);
    // The X tiles before the word, in every 64-bit lane.
    __m512i before = _mm512_set1_epi64(start);
    for (std::size_t t = 0; t < size; t += 64, ++words) {
        const __m512i word = _mm512_set1_epi64(static_cast<std::int64_t>(*words));
        const __m512i bit = _mm512_maskz_mov_epi8(_cvtu64_mask64(*words), one);
        // No byte of the product passes 8, so nothing carries between bytes.
        const __m512i inByte = _mm512_sub_epi8(_mm512_mullo_epi64(bit, eachByteLane), bit);
        const __m512i beforeByte = _mm512_add_epi64(_mm512_popcnt_epi64(_mm512_and_si512(word, lowBytes)), before);
        _mm512_storeu_si512(counts + t, _mm512_add_epi8(inByte, _mm512_shuffle_epi8(beforeByte, lowByte)));
        before = _mm512_add_epi64(before, _mm512_popcnt_epi64(word));
    }
}
// VPOPCNTDQ_EXCL_STOP

// AVX-512, 64 offsets at a time: the bits as bytes of 0 or 1, summed
// within each 128-bit lane, then the totals of the lanes below added in,
// as the match kernel does; by bytePrefixCountsVpopcntdq where the
// processor has VPOPCNTDQ and DQ.
__attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"))) void
bytePrefixCountsAvx512(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts,
                       unsigned char start) {
    if (useLaterAvx512 && processorFeatures().vpopcntdq)
        return bytePrefixCountsVpopcntdq(row, from, size, counts, start);
    // GCOVR_EXCL_START: only a processor with AVX-512 but no VPOPCNTDQ and
    // DQ runs these lines, and here only the build without the later
    // extensions, as for tallySides
    const std::uint64_t* words = row.words + from / 64;
    const __m512i zero = _mm512_setzero_si512();
    unsigned before = start;
    for (std::size_t t = 0; t < size; t += 64, ++words) {
        const __m512i bit = _mm512_maskz_mov_epi8(*words, _mm512_set1_epi8(1));
        __m512i sum = _mm512_add_epi8(bit, _mm512_bslli_epi128(bit, 1));
        sum = _mm512_add_epi8(sum, _mm512_bslli_epi128(sum, 2));
        sum = _mm512_add_epi8(sum, _mm512_bslli_epi128(sum, 4));
        sum = _mm512_add_epi8(sum, _mm512_bslli_epi128(sum, 8));
        __m512i below = _mm512_alignr_epi64(_mm512_shuffle_epi8(sum, _mm512_set1_epi8(15)), zero, 6);
        below = _mm512_add_epi8(below, _mm512_alignr_epi64(below, zero, 6));
        below = _mm512_add_epi8(below, _mm512_alignr_epi64(below, zero, 4));
        const __m512i seen = _mm512_add_epi8(_mm512_sub_epi8(_mm512_add_epi8(sum, below), bit),
                                             _mm512_set1_epi8(static_cast<char>(before)));
        _mm512_storeu_si512(counts + t, seen);
        before += static_cast<unsigned>(std::popcount(*words));
    }
    // GCOVR_EXCL_STOP
}
// AVX512_EXCL_STOP

// Minus the X tiles below each bit within its 64-bit lane, from `bits`, a
// byte of 0 or -1 a bit.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i minusBelow(__m256i bits) {
    __m256i sum = _mm256_slli_epi64(bits, 8);
    sum = _mm256_add_epi8(sum, _mm256_slli_epi64(sum, 8));
    sum = _mm256_add_epi8(sum, _mm256_slli_epi64(sum, 16));
    return _mm256_add_epi8(sum, _mm256_slli_epi64(sum, 32));
}

// AVX2, 64 offsets at a time: each bit of a word spread to a byte of 0
// or -1, summed within its tile byte's 64-bit lane, and each lane started
// from the X tiles before its tile byte, whose popcounts are summed in the
// integer registers.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) void
bytePrefixCountsAvx2(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts, unsigned char start) {
    const std::uint64_t* words = row.words + from / 64;
    const __m256i lowBytes = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                              3, 3, 3, 3, 3, 3, 3);
    const __m256i highBytes = _mm256_add_epi8(lowBytes, _mm256_set1_epi8(4));
    const __m256i eachBit = _mm256_set1_epi64x(static_cast<std::int64_t>(0x8040201008040201));
    unsigned before = start;
    for (std::size_t t = 0; t < size; t += 64, ++words) {
        const std::uint64_t w = *words;
        // Each byte's popcount, at most 8, in its byte; the sums of those
        // below each byte, at most 56, carry nothing.
        std::uint64_t v = w - (w >> 1 & 0x5555555555555555);
        v = (v & 0x3333333333333333) + (v >> 2 & 0x3333333333333333);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0F;
        const __m256i starts = _mm256_add_epi8(_mm256_set1_epi64x(static_cast<std::int64_t>(v * eachByte << 8)),
                                               _mm256_set1_epi8(static_cast<char>(before)));
        const __m256i all = _mm256_set1_epi64x(static_cast<std::int64_t>(w));
        const __m256i low = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(all, lowBytes), eachBit), eachBit);
        const __m256i high = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(all, highBytes), eachBit), eachBit);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts + t),
                            _mm256_sub_epi8(_mm256_shuffle_epi8(starts, lowBytes), minusBelow(low)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts + t + 32),
                            _mm256_sub_epi8(_mm256_shuffle_epi8(starts, highBytes), minusBelow(high)));
        before += static_cast<unsigned>(std::popcount(w));
    }
}

// SSE2, 16 offsets at a time, from the bytes of the words.
void bytePrefixCountsSse2(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts,
                          unsigned char start) {
    const auto* bits = reinterpret_cast<const unsigned char*>(row.words) + from / 8;
    unsigned char before = start;
    for (std::size_t t = 0; t < size; t += 16, bits += 2) {
        const auto low = static_cast<std::uint64_t>(std::popcount(bits[0]));
        // No byte passes 15, so the 64-bit sum carries nothing between bytes.
        const __m128i within = _mm_set_epi64x(static_cast<std::int64_t>(bytePrefixes[bits[1]] + low * eachByte),
                                              static_cast<std::int64_t>(bytePrefixes[bits[0]]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(counts + t),
                         _mm_add_epi8(within, _mm_set1_epi8(static_cast<char>(before))));
        before = static_cast<unsigned char>(before + low + static_cast<unsigned>(std::popcount(bits[1])));
    }
}

// The read and the count compiled once for each kind of processor, every
// call inlined so that the whole loop uses its instructions: AVX-512, AVX2,
// a popcount instruction, which every prefix count leans on, and plain
// x86-64.
// AVX512_EXCL_START: as classifyAvx512
__attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"), flatten)) Row
readRowAvx512(Input& in, std::int64_t n) {
    return readRowWith<classifyAvx512>(in, n);
}
// AVX512_EXCL_STOP

__attribute__((target("avx2,bmi,bmi2,popcnt"), flatten)) Row readRowAvx2(Input& in, std::int64_t n) {
    return readRowWith<classifyAvx2>(in, n);
}

__attribute__((target("popcnt"), flatten)) Row readRowPopcount(Input& in, std::int64_t n) {
    return readRowWith<classifySse2>(in, n);
}

__attribute__((flatten)) Row readRowPlain(Input& in, std::int64_t n) { return readRowWith<classifySse2>(in, n); }

// AVX512_EXCL_START: as classifyAvx512
// Every small side is counted at every offset: mediumAvx512 compares a
// word with one target, which holds for the medium sides only.
__attribute__((target("avx512bw,avx512vl,avx2,bmi,bmi2,popcnt"), flatten)) std::int64_t
countAvx512(const Row& row, std::int64_t n) {
    return countAllSides<matchesAvx512, skimAvx512, reachAvx512, smallAvx512, smallSidesAvx512,
                         scanRowBlocks<reachAvx512>, mediumAvx512, mixByGroup, bytePrefixCountsAvx512,
                         largestSmallSide + 1>(row, n);
}
// AVX512_EXCL_STOP

__attribute__((target("avx2,bmi,bmi2,popcnt"), flatten)) std::int64_t countAvx2(const Row& row, std::int64_t n) {
    return countAllSides<matchesAvx2, skimNone, reachAvx2, smallAvx2, smallSidesAvx2, scanBlocksAvx2, mediumAvx2,
                         mixAvx2, bytePrefixCountsAvx2>(row, n);
}

__attribute__((target("popcnt"), flatten)) std::int64_t countPopcount(const Row& row, std::int64_t n) {
    return countAllSides<matchesSse2, skimNone, reachSse2, smallSse2, eachSmallSide<smallSse2>,
                         scanRowBlocks<reachSse2>, mediumWords<reachSse2, smallSse2>, mixByGroup, bytePrefixCountsSse2>(
        row, n);
}

__attribute__((flatten)) std::int64_t countPlain(const Row& row, std::int64_t n) {
    return countAllSides<matchesSse2, skimNone, reachSse2, smallSse2, eachSmallSide<smallSse2>,
                         scanRowBlocks<reachSse2>, mediumWords<reachSse2, smallSse2>, mixByGroup, bytePrefixCountsSse2>(
        row, n);
}

Processor processor() { return processorFeatures().kind; }

// The kernels the read and the count take on this processor, by name.
std::string_view kernelsName() {
    const Features& features = processorFeatures();
    switch (features.kind) {
        // AVX512_EXCL_START: as classifyAvx512
        case Processor::avx512:
            if (!useLaterAvx512 || (!features.vbmi && !features.vpopcntdq)) return "x86-64 AVX-512";
            if (!features.vpopcntdq) return "x86-64 AVX-512 with VBMI";
            return features.vbmi ? "x86-64 AVX-512 with VBMI and VPOPCNTDQ" : "x86-64 AVX-512 with VPOPCNTDQ";
        // AVX512_EXCL_STOP
        case Processor::avx2:
            return "x86-64 AVX2";
        case Processor::popcount:
            return "x86-64 SSE2 with popcount";
        case Processor::plain:
            break;
    }
    return "x86-64 SSE2";
}

Row readRow(Input& in, std::int64_t n) {
    switch (processor()) {
        // AVX512_EXCL_START: as classifyAvx512
        case Processor::avx512:
            return readRowAvx512(in, n);
        // AVX512_EXCL_STOP
        case Processor::avx2:
            return readRowAvx2(in, n);
        case Processor::popcount:
            return readRowPopcount(in, n);
        case Processor::plain:
            break;
    }
    return readRowPlain(in, n);
}

std::int64_t countFrames(const Row& row, std::int64_t n) {
    switch (processor()) {
        // AVX512_EXCL_START: as classifyAvx512
        case Processor::avx512:
            return countAvx512(row, n);
        // AVX512_EXCL_STOP
        case Processor::avx2:
            return countAvx2(row, n);
        case Processor::popcount:
            return countPopcount(row, n);
        case Processor::plain:
            break;
    }
    return countPlain(row, n);
}

#elif defined(KERNELS_NEON)

// ---- kernels: arm64 --------------------------------------------------------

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
[[gnu::always_inline]] inline std::uint64_t laneBits(uint8x16_t v0, uint8x16_t v1, uint8x16_t v2, uint8x16_t v3) {
    const uint8x16_t weights = bitWeights();
    const uint8x16_t low = vpaddq_u8(vandq_u8(v0, weights), vandq_u8(v1, weights));
    const uint8x16_t high = vpaddq_u8(vandq_u8(v2, weights), vandq_u8(v3, weights));
    const uint8x16_t sums = vpaddq_u8(low, high);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(sums, sums)), 0);
}

// Whitespace bytes of v as 0xFF lanes, as SSE2 finds them: tab to carriage
// return are 0x09..0x0D, so v - 9 is then at most 4, unsigned.
[[gnu::always_inline]] inline uint8x16_t spaceLanes(uint8x16_t v) {
    const uint8x16_t control = vcleq_u8(vsubq_u8(v, vdupq_n_u8('\t')), vdupq_n_u8(4));
    return vorrq_u8(control, vceqq_u8(v, vdupq_n_u8(' ')));
}

// NEON, 16 bytes at a time.
[[gnu::always_inline]] inline ChunkMasks classifyNeon(const unsigned char* bytes) {
    const uint8x16_t v0 = vld1q_u8(bytes);
    const uint8x16_t v1 = vld1q_u8(bytes + 16);
    const uint8x16_t v2 = vld1q_u8(bytes + 32);
    const uint8x16_t v3 = vld1q_u8(bytes + 48);
    const uint8x16_t x = vdupq_n_u8('X');
    return ChunkMasks{laneBits(vceqq_u8(v0, x), vceqq_u8(v1, x), vceqq_u8(v2, x), vceqq_u8(v3, x)),
                      laneBits(spaceLanes(v0), spaceLanes(v1), spaceLanes(v2), spaceLanes(v3))};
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
    return laneBits(hits[0], hits[1], hits[2], hits[3]);
}

// NEON, four blocks a step. The lanes narrowed to 16 bits make one word,
// whose lowest set bit over 16 is the first block in reach.
std::uint64_t reachNeon(const BlockReach& r, std::uint64_t from, std::uint64_t to) {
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
        const uint8x16_t left = vdupq_n_u8(static_cast<std::uint8_t>(std::min<std::size_t>(offsets - t, 16)));
        found += vaddlvq_u8(vandq_u8(vandq_u8(hits(t), vcltq_u8(lane, left)), vdupq_n_u8(1)));
    }
    return found;
}

// NEON, 16 offsets at a time, from the bytes of the words, as SSE2 does.
void bytePrefixCountsNeon(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts,
                          unsigned char start) {
    const auto* bits = reinterpret_cast<const unsigned char*>(row.words) + from / 8;
    unsigned char before = start;
    for (std::size_t t = 0; t < size; t += 16, bits += 2) {
        const auto low = static_cast<std::uint64_t>(std::popcount(bits[0]));
        // No byte passes 15, so the 64-bit sum carries nothing between bytes.
        const uint8x16_t within = vreinterpretq_u8_u64(
            vcombine_u64(vcreate_u64(bytePrefixes[bits[0]]), vcreate_u64(bytePrefixes[bits[1]] + low * eachByte)));
        vst1q_u8(counts + t, vaddq_u8(within, vdupq_n_u8(before)));
        before = static_cast<unsigned char>(before + low + static_cast<unsigned>(std::popcount(bits[1])));
    }
}

std::string_view kernelsName() { return "arm64 NEON"; }

// One form of the read and of the count.
__attribute__((flatten)) Row readRow(Input& in, std::int64_t n) { return readRowWith<classifyNeon>(in, n); }

__attribute__((flatten)) std::int64_t countFrames(const Row& row, std::int64_t n) {
    return countAllSides<matchesNeon, skimNone, reachNeon, smallNeon, eachSmallSide<smallNeon>,
                         scanRowBlocks<reachNeon>, mediumWords<reachNeon, smallNeon>, mixByGroup, bytePrefixCountsNeon>(
        row, n);
}

#else

// ---- kernels: portable -----------------------------------------------------

// Plain C++ for every other machine. The kernels work on words of eight
// bytes read so that byte k is bits 8k .. 8k + 7 on every machine, so they
// give the same bits on a big-endian one.
constexpr std::uint64_t topBits = 0x8080808080808080;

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
std::uint64_t reachPortable(const BlockReach& r, std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t b = from; b < to; ++b)
        if (reaches(r, b, r.inner) || reaches(r, b, r.outer)) return b;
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
void bytePrefixCountsPortable(const Row& row, std::uint64_t from, std::size_t size, unsigned char* counts,
                              unsigned char start) {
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

// One form of the read and of the count.
std::string_view kernelsName() { return "portable"; }

__attribute__((flatten)) Row readRow(Input& in, std::int64_t n) { return readRowWith<classifyPortable>(in, n); }

__attribute__((flatten)) std::int64_t countFrames(const Row& row, std::int64_t n) {
    return countAllSides<matchesPortable, skimNone, reachPortable, smallPortable, eachSmallSide<smallPortable>,
                         scanRowBlocks<reachPortable>, mediumWords<reachPortable, smallPortable>, mixByGroup,
                         bytePrefixCountsPortable>(row, n);
}

#endif

// ---- the instance ----------------------------------------------------------

// n and the row it asks for.
struct Instance {
    std::int64_t n;
    Row row;
};

// Gives back the whole pages within `bytes` from `at`; a hint, as the
// pages would come back zeroed if touched again.
void givePagesBack(unsigned char* at, std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t skip = (page - reinterpret_cast<std::uintptr_t>(at) % page) % page;
    if (bytes >= skip + page) ::madvise(at + skip, (bytes - skip) / page * page, MADV_DONTNEED);
}

Instance readInstance() {
    // Static, so that a short row, whose start is most of its run, asks
    // for no mapping: it touches a page or two of the buffer. A long row
    // fills it, and the pages past the count's tables are given back.
    Input in{STDIN_FILENO, 0, 0, scratch.data()};
    const bool seekable = canHandBack(in);
    const std::optional<std::int64_t> parsedN = readN(in);
    if (parsedN) skipSpace(in);
    const std::int64_t n = parsedN.value_or(0);
    Instance instance{n, readRow(in, n)};
    // Past n tiles the token goes on to its whitespace; only an input that
    // can be handed back the rest needs it read.
    if (seekable) {
        if (parsedN) skipToken(in);
        handBack(in);
    }
    if (static_cast<std::uint64_t>(n) >= blockSize) {
        const std::uint64_t kept = pieceTablesBytes(static_cast<std::uint64_t>(n));
        givePagesBack(scratch.data() + kept, blockSize - kept);
    }
    return instance;
}

// ---- output --------------------------------------------------------------

// Writes all of `text` to stdout; `what` names it in a failure.
void writeOut(std::string_view text, std::string_view what) {
    for (std::size_t done = 0; done < text.size();) {
        ssize_t wrote = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) failWithErrno(what, errno);
        if (wrote == 0) fail(what, ": no progress");
        done += static_cast<std::size_t>(wrote);
    }
}

void writeCount(std::int64_t count) {
    char line[24];
    char* end = std::to_chars(line, line + sizeof line - 1, count).ptr;
    *end++ = '\n';
    writeOut({line, static_cast<std::size_t>(end - line)}, "cannot write the count");
}

// ---- arguments -----------------------------------------------------------

constexpr std::string_view usage = "Usage: patio [--help | --version] < INPUT\n"
                                   "Read n and a row of tiles from standard input and print how many\n"
                                   "stretches of the first n tiles could be laid out as a square patio of\n"
                                   "side 3 or more, its border ring of one kind of tile and its interior of\n"
                                   "the other. 'X' is one kind of tile, every other byte the other.\n"
                                   "\n"
                                   "  --help     print this help and exit\n"
                                   "  --version  print the version and the kernels this processor runs, and exit\n"
                                   "\n"
                                   "Exit status: 0 when the count is written, 1 on bad input or a failed\n"
                                   "read or write, 2 on a bad argument.\n";

// The version, and the kernels that this processor gets, for a report.
void writeVersion() {
    std::array<char, 128> text{};
    std::size_t size = 0;
    for (std::string_view part :
         {std::string_view("patio " PROGRAM_VERSION "\nkernels: "), kernelsName(), std::string_view("\n")})
        size += part.copy(text.data() + size, text.size() - size);
    writeOut({text.data(), size}, "cannot write the version");
}

// Answers --help or --version; true when one was answered. The program
// takes no operands: one that it ignored would have it count some other
// input than the one meant, and report success.
bool answerArguments(int argc, char** argv) {
    const std::span<char*> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    for (const std::string_view argument : arguments)
        if (argument != "--help" && argument != "--version")
            exitWith(2, "unexpected argument '", argument, "'; try 'patio --help'");
    if (arguments.empty()) return false;
    if (std::string_view(arguments[0]) == "--help") writeOut(usage, "cannot write the help");
    else writeVersion();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (answerArguments(argc, argv)) return 0;
    const auto [n, row] = readInstance();
    writeCount(countFrames(row, n));
    // The row's mappings go with the process.
    return 0;
}
