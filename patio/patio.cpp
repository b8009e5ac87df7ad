// patio: count the stretches of a tile row that could be laid out as a square
// patio of side 3 or more, framed in one kind of tile.
//
// Standard input holds n and a row of tiles; "X" is one kind, every other byte
// the other. Only the first n tiles are used. A stretch of side * side tiles
// qualifies when one kind fills the interior, (side - 2)^2 cells, and the
// other the border ring, 4 * side - 4 cells. Only how many tiles of each kind
// a stretch holds matters. The count, over every side and every offset, is
// written as one decimal line.

#include <emmintrin.h>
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
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The tile counts of a prefix of the row. n is at most 2^31 - 1, so both
// fields fit in 32 bits.
struct tile {
    std::int32_t xCount;
    std::int32_t otherCount;
};

constexpr std::int64_t maxN = 2147483647;
constexpr std::size_t blockSize = std::size_t{1} << 16;

// ---- failure -------------------------------------------------------------

// Writes "patio: <what>" to stderr and exits 1. It allocates nothing, so the
// out-of-memory handler can use it.
[[noreturn]] void fail(std::string_view what) {
    char line[512];
    constexpr std::string_view prefix = "patio: ";
    std::size_t size = 0;
    auto put = [&](std::string_view part) {
        std::size_t room = sizeof line - 1 - size;
        std::size_t take = part.size() < room ? part.size() : room;
        std::memcpy(line + size, part.data(), take);
        size += take;
    };
    put(prefix);
    put(what);
    line[size++] = '\n';
    for (std::size_t done = 0; done < size;) {
        ssize_t wrote = ::write(STDERR_FILENO, line + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    ::_exit(1);
}

[[noreturn]] void failWithErrno(std::string_view what, int error) {
    fail(std::string(what) + ": " + std::strerror(error));
}

void outOfMemory() { fail("out of memory"); }

// ---- input ---------------------------------------------------------------

struct Input {
    int fd;
    std::size_t pos = 0;
    std::size_t len = 0;
    std::vector<unsigned char> buf = std::vector<unsigned char>(blockSize);
};

// Reads the next block. False at end of input; a short read is a normal
// block.
bool refill(Input& in) {
    for (;;) {
        ssize_t got = ::read(in.fd, in.buf.data(), in.buf.size());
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
// it. Input that cannot begin an integer, and empty input, give 0. A negative
// n or one beyond 32 bits is reported, never computed on.
std::int64_t readN(Input& in) {
    skipSpace(in);
    bool negative = false;
    if (peek(in) == '+' || peek(in) == '-') {
        negative = peek(in) == '-';
        ++in.pos;
    }
    if (!isDigit(peek(in))) return 0;

    // The value saturates just past maxN; the text keeps the leading
    // significant digits for the message.
    std::int64_t value = 0;
    std::string text;
    for (int c; isDigit(c = peek(in)); ++in.pos) {
        if (value <= maxN) value = value * 10 + (c - '0');
        if ((value != 0 || c != '0') && text.size() < 24) text.push_back(static_cast<char>(c));
        else if (text.size() == 24) text += "...";
    }
    if (negative && value != 0) fail("n = -" + text + " is negative");
    if (value > maxN) fail("n = " + text + " is larger than " + std::to_string(maxN));
    return value;
}

// ---- the row as bits, with sampled prefix counts ----------------------------

// One cache line: 384 tiles as bits (1 = "X"), the X count before the line,
// and the X count before each of its words within the line. A prefix count
// then costs one line and one popcount.
struct alignas(64) prefixLine {
    std::uint32_t xBefore;
    std::uint16_t xInLine[6];
    std::uint64_t bits[6];
};
static_assert(sizeof(prefixLine) == 64);

constexpr std::uint64_t wordsPerLine = 6;
constexpr std::uint64_t tilesPerLine = 64 * wordsPerLine;

// The sampled table. Its pages come straight from the system, so that it
// grows in place (mremap) without a second copy at the peak, and a failure
// is seen as ENOMEM rather than a throw.
struct Prefix {
    prefixLine* lines = nullptr;
    std::size_t capacity = 0;  // lines mapped
};

// Room for `need` lines: doubling, but never past `most`, which covers the
// whole row. Only lines that tiles have reached are ever asked for.
void reserveLines(Prefix& prefix, std::size_t need, std::size_t most) {
    if (need <= prefix.capacity) return;
    std::size_t grown = std::max({need, prefix.capacity * 2, std::size_t{1} << 14});
    grown = std::min(grown, most);
    std::size_t bytes = grown * sizeof(prefixLine);
    void* at = prefix.lines == nullptr
                   ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                   : ::mremap(prefix.lines, prefix.capacity * sizeof(prefixLine), bytes, MREMAP_MAYMOVE);
    if (at == MAP_FAILED) outOfMemory();
    prefix.lines = static_cast<prefixLine*>(at);
    prefix.capacity = grown;
}

// Lines for n tiles: prefix counts are asked for at indexes up to n, and the
// sliding window reads one word past that.
std::size_t linesFor(std::int64_t n) { return static_cast<std::size_t>(n) / tilesPerLine + 2; }

std::uint64_t& word(const Prefix& prefix, std::uint64_t w) {
    return prefix.lines[w / wordsPerLine].bits[w % wordsPerLine];
}

// Tiles arrive a chunk at a time; whole words are stored as they fill.
struct Packer {
    std::uint64_t tiles = 0;    // tiles stored or pending
    std::uint64_t pending = 0;  // bits of the word being filled
};

void packBits(Prefix& prefix, Packer& packer, std::uint64_t xBits, unsigned count, std::size_t most) {
    unsigned used = packer.tiles % 64;
    packer.pending |= xBits << used;
    if (used + count >= 64) {
        reserveLines(prefix, (packer.tiles / 64) / wordsPerLine + 1, most);
        word(prefix, packer.tiles / 64) = packer.pending;
        packer.pending = used == 0 ? 0 : xBits >> (64 - used);
    }
    packer.tiles += count;
}

struct ChunkMasks {
    std::uint64_t x;      // bit k: byte k is "X"
    std::uint64_t space;  // bit k: byte k is whitespace
};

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

// The hot read kernel: 64 bytes classified with SSE2, 16 at a time.
ChunkMasks classify64(const unsigned char* bytes) {
    ChunkMasks m{0, 0};
    for (unsigned q = 0; q < 4; ++q) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * q));
        m.x |= laneBits(_mm_cmpeq_epi8(v, _mm_set1_epi8('X')), q);
        m.space |= laneBits(spaceLanes(v), q);
    }
    return m;
}

ChunkMasks classifyShort(const unsigned char* bytes, std::size_t size) {
    ChunkMasks m{0, 0};
    for (std::size_t k = 0; k < size; ++k) {
        m.x |= std::uint64_t{bytes[k] == 'X'} << k;
        m.space |= std::uint64_t{isSpace(bytes[k])} << k;
    }
    return m;
}

// Packs the row bytes up to the first whitespace; returns how many were
// tiles.
std::size_t packTiles(Prefix& prefix, Packer& packer, const unsigned char* bytes, std::size_t size,
                      std::size_t most) {
    for (std::size_t at = 0; at < size; at += 64) {
        std::size_t left = size - at;
        ChunkMasks m = left >= 64 ? classify64(bytes + at) : classifyShort(bytes + at, left);
        auto take = static_cast<unsigned>(std::min<std::size_t>(left, 64));
        if (m.space != 0) take = std::min(take, static_cast<unsigned>(std::countr_zero(m.space)));
        std::uint64_t keep = take == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << take) - 1;
        packBits(prefix, packer, m.x & keep, take, most);
        if (take < std::min<std::size_t>(left, 64)) return at + take;
    }
    return size;
}

// Fills in the sampled counts once every tile is stored.
void sampleCounts(Prefix& prefix, std::size_t lineCount) {
    std::uint32_t total = 0;
    for (std::size_t l = 0; l < lineCount; ++l) {
        prefixLine& line = prefix.lines[l];
        line.xBefore = total;
        std::uint16_t within = 0;
        for (std::uint64_t w = 0; w < wordsPerLine; ++w) {
            line.xInLine[w] = within;
            within = static_cast<std::uint16_t>(within + std::popcount(line.bits[w]));
        }
        total += within;
    }
}

// Reads the first n tiles of the row token straight into bits; the bytes
// themselves are never kept. Memory grows only with the tiles that have
// arrived, so a short row after a large n is reported as short.
Prefix readRow(Input& in, std::int64_t n) {
    Prefix prefix;
    std::size_t most = linesFor(n);
    reserveLines(prefix, 1, most);
    Packer packer;
    auto wanted = static_cast<std::uint64_t>(n);
    if (n > 0) skipSpace(in);
    while (packer.tiles < wanted && peek(in) >= 0) {
        std::size_t avail = std::min<std::uint64_t>(in.len - in.pos, wanted - packer.tiles);
        std::size_t taken = packTiles(prefix, packer, in.buf.data() + in.pos, avail, most);
        in.pos += taken;
        if (taken < avail) break;  // whitespace ended the token
    }
    if (packer.tiles < wanted)
        fail("the row has " + std::to_string(packer.tiles) + " tiles, fewer than n = " +
             std::to_string(n));
    reserveLines(prefix, most, most);
    word(prefix, packer.tiles / 64) = packer.pending;
    sampleCounts(prefix, most);
    return prefix;
}

// The counts over the first i tiles.
tile prefixAt(const Prefix& prefix, std::uint64_t i) {
    const prefixLine& line = prefix.lines[i / tilesPerLine];
    std::uint64_t within = i % tilesPerLine;
    std::uint64_t below = (std::uint64_t{1} << (within % 64)) - 1;
    auto x = static_cast<std::int32_t>(line.xBefore + line.xInLine[within / 64] +
                                       static_cast<unsigned>(std::popcount(line.bits[within / 64] & below)));
    return tile{x, static_cast<std::int32_t>(i) - x};
}

// ---- count ---------------------------------------------------------------

std::int64_t innerSize(std::int64_t side) { return (side - 2) * (side - 2); }
std::int64_t outerSize(std::int64_t side) { return side * side - (side - 2) * (side - 2); }

// The X count of the stretch of `area` tiles at offset i. Its other count is
// area minus that, and inner + outer = area, so matching the X count against
// one size matches the other count against the other size.
std::int64_t xIn(const Prefix& prefix, std::uint64_t i, std::uint64_t area) {
    return prefixAt(prefix, i + area).xCount - prefixAt(prefix, i).xCount;
}

// The 64 tiles from i on, as bits.
std::uint64_t bitsFrom(const Prefix& prefix, std::uint64_t i) {
    std::uint64_t low = word(prefix, i / 64) >> (i % 64);
    return i % 64 == 0 ? low : low | word(prefix, i / 64 + 1) << (64 - i % 64);
}

// Below this distance from a target a jump gains less than sliding does.
constexpr std::int64_t jumpFrom = 40;

// Sliding eight offsets at a time. Over eight steps the X count changes by
// e - l at each, where e and l are the entering and leaving tiles; the sums
// before each step lie in -7 .. 7. A step pattern, the eight e - l written as
// base-3 digits, indexes a table that holds, for each sum, how many of the
// eight offsets see it (4 bits each). The index is base3[e] - base3[l] +
// 3280, since 3280 is the sum of 3^k for k < 8.
struct slideTable {
    std::array<std::uint16_t, 256> base3;
    std::array<std::uint64_t, 6561> seen;
};

constexpr slideTable makeSlideTable() {
    slideTable table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned value = 0;
        for (unsigned k = 0, power = 1; k < 8; ++k, power *= 3) value += ((byte >> k) & 1) * power;
        table.base3[byte] = static_cast<std::uint16_t>(value);
    }
    for (unsigned index = 0; index < 6561; ++index) {
        int sum = 0;
        std::uint64_t seen = 0;
        for (unsigned k = 0, digits = index; k < 8; ++k, digits /= 3) {
            seen += std::uint64_t{1} << (4 * (sum + 7));
            sum += static_cast<int>(digits % 3) - 1;
        }
        table.seen[index] = seen;
    }
    return table;
}

constexpr slideTable slideSteps = makeSlideTable();

// How many of the eight offsets see the sum `wanted`.
std::int64_t seenCount(std::uint64_t seen, std::int64_t wanted) {
    auto slot = static_cast<std::uint64_t>(wanted + 7);
    return slot < 15 ? static_cast<std::int64_t>((seen >> (4 * slot)) & 15) : 0;
}

// Slides the stretch over `len` <= 64 offsets from i: each step adds the tile
// entering on the right and drops the one leaving on the left. x is the X
// count at i on entry and at i + len on return.
[[gnu::always_inline]] inline std::int64_t slide(const Prefix& prefix, std::uint64_t i, std::uint64_t len, std::uint64_t area,
                   std::int64_t inner, std::int64_t outer, std::int64_t& x) {
    std::uint64_t entering = bitsFrom(prefix, i + area);
    std::uint64_t leaving = bitsFrom(prefix, i);
    std::int64_t matches = 0;
    std::uint64_t k = 0;
    for (; k + 8 <= len; k += 8) {
        auto e = static_cast<unsigned>(entering >> k & 255);
        auto l = static_cast<unsigned>(leaving >> k & 255);
        std::uint64_t seen = slideSteps.seen[slideSteps.base3[e] + 3280u - slideSteps.base3[l]];
        matches += seenCount(seen, inner - x) + seenCount(seen, outer - x);
        x += std::popcount(e) - std::popcount(l);
    }
    for (; k < len; ++k) {
        matches += (x == inner) | (x == outer);
        x += static_cast<std::int64_t>((entering >> k) & 1) - static_cast<std::int64_t>((leaving >> k) & 1);
    }
    return matches;
}

// The stretches of one side that match. One step moves the stretch one tile
// and changes its X count by at most one, so from a count d away from both
// targets none of the next d - 1 offsets can match: jump d at once. Near a
// target, where jumps are short, slide instead.
[[gnu::always_inline]] inline std::int64_t countSide(const Prefix& prefix, std::int64_t n, std::int64_t side) {
    auto area = static_cast<std::uint64_t>(side * side);
    std::int64_t inner = innerSize(side);
    std::int64_t outer = outerSize(side);
    std::uint64_t stretches = static_cast<std::uint64_t>(n) - area + 1;
    std::int64_t count = 0;
    std::int64_t x = xIn(prefix, 0, area);
    for (std::uint64_t i = 0; i < stretches;) {
        std::int64_t distance = std::min(std::abs(x - inner), std::abs(x - outer));
        if (distance >= jumpFrom) {
            i += static_cast<std::uint64_t>(distance);
            if (i < stretches) x = xIn(prefix, i, area);
        } else {
            std::uint64_t len = std::min<std::uint64_t>(64, stretches - i);
            count += slide(prefix, i, len, area, inner, outer, x);
            i += len;
        }
    }
    return count;
}

// Every stretch of every side from 3 up, counted by (side, offset).
[[gnu::always_inline]] inline std::int64_t countAllSides(const Prefix& prefix, std::int64_t n) {
    std::int64_t count = 0;
    for (std::int64_t side = 3; side * side <= n; ++side) count += countSide(prefix, n, side);
    return count;
}

// The count is compiled twice: for processors with a popcount instruction,
// which every lookup leans on, and for the rest.
__attribute__((target("popcnt"))) std::int64_t countWithPopcount(const Prefix& prefix, std::int64_t n) {
    return countAllSides(prefix, n);
}

std::int64_t countPlain(const Prefix& prefix, std::int64_t n) { return countAllSides(prefix, n); }

std::int64_t countFrames(const Prefix& prefix, std::int64_t n) {
    return __builtin_cpu_supports("popcnt") ? countWithPopcount(prefix, n) : countPlain(prefix, n);
}

// ---- output --------------------------------------------------------------

void writeCount(std::int64_t count) {
    char line[24];
    char* end = std::to_chars(line, line + sizeof line - 1, count).ptr;
    *end++ = '\n';
    for (const char* p = line; p < end;) {
        ssize_t wrote = ::write(STDOUT_FILENO, p, static_cast<std::size_t>(end - p));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) failWithErrno("cannot write the count", errno);
        if (wrote == 0) fail("cannot write the count: no progress");
        p += wrote;
    }
}

}  // namespace

int main() {
    std::set_new_handler(outOfMemory);
    Input in{STDIN_FILENO};
    std::int64_t n = readN(in);
    Prefix prefix = readRow(in, n);
    writeCount(countFrames(prefix, n));
    ::munmap(prefix.lines, prefix.capacity * sizeof(prefixLine));
    return 0;
}
