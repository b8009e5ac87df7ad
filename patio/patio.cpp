// patio: count the stretches of a tile row that could be laid out as a square
// patio of side 3 or more, framed in one kind of tile.
//
// Standard input holds n and a row of tiles; "X" is one kind, every other byte
// the other. Only the first n tiles are used. A stretch of side * side tiles
// qualifies when one kind fills the interior, (side - 2)^2 cells, and the
// other the border ring, 4 * side - 4 cells. Only how many tiles of each kind
// a stretch holds matters. The count, over every side and every offset, is
// written as one decimal line.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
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

// Reads the first n tiles of the row token. Memory grows only with the tiles
// that have arrived, so a short row after a large n is reported as short.
std::vector<unsigned char> readRow(Input& in, std::int64_t n) {
    std::vector<unsigned char> row;
    if (n == 0) return row;
    skipSpace(in);
    auto wanted = static_cast<std::size_t>(n);
    while (row.size() < wanted && peek(in) >= 0) {
        std::size_t end = in.pos + std::min(in.len - in.pos, wanted - row.size());
        std::size_t stop = in.pos;
        while (stop < end && !isSpace(in.buf[stop])) ++stop;
        row.insert(row.end(), in.buf.begin() + static_cast<std::ptrdiff_t>(in.pos),
                   in.buf.begin() + static_cast<std::ptrdiff_t>(stop));
        in.pos = stop;
        if (stop < end) break;  // whitespace ended the token
    }
    if (row.size() < wanted)
        fail("the row has " + std::to_string(row.size()) + " tiles, fewer than n = " +
             std::to_string(n));
    return row;
}

// ---- count ---------------------------------------------------------------

std::int64_t innerSize(std::int64_t side) { return (side - 2) * (side - 2); }
std::int64_t outerSize(std::int64_t side) { return side * side - (side - 2) * (side - 2); }

// prefix[i] holds the counts over the first i tiles.
std::vector<tile> prefixTable(const std::vector<unsigned char>& row) {
    std::vector<tile> prefix;
    prefix.reserve(row.size() + 1);
    prefix.push_back(tile{0, 0});
    for (unsigned char c : row) {
        tile next = prefix.back();
        if (c == 'X') ++next.xCount;
        else ++next.otherCount;
        prefix.push_back(next);
    }
    return prefix;
}

// Every stretch of every side from 3 up, counted by (side, offset).
std::int64_t countFrames(const std::vector<tile>& prefix) {
    auto n = static_cast<std::int64_t>(prefix.size()) - 1;
    std::int64_t count = 0;
    for (std::int64_t side = 3; side * side <= n; ++side) {
        std::int64_t area = side * side;
        std::int64_t inner = innerSize(side);
        std::int64_t outer = outerSize(side);
        for (auto j = static_cast<std::size_t>(area); j <= static_cast<std::size_t>(n); ++j) {
            const tile& end = prefix[j];
            const tile& start = prefix[j - static_cast<std::size_t>(area)];
            std::int64_t dx = end.xCount - start.xCount;
            std::int64_t dother = end.otherCount - start.otherCount;
            if ((dx == inner && dother == outer) || (dx == outer && dother == inner)) ++count;
        }
    }
    return count;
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
    std::vector<unsigned char> row = readRow(in, n);
    writeCount(countFrames(prefixTable(row)));
    return 0;
}
