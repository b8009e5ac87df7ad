// patio: count the stretches of a tile row that could be laid out as a
// square patio of side 3 or more, framed in one kind of tile.
//
// Standard input holds n and a row of tiles; "X" is one kind, every other
// byte the other. Only the first n tiles are used. A stretch of side *
// side tiles, a window of the side at its offset in the code, qualifies
// when one kind fills the interior, (side - 2)^2 cells, and the other the
// border ring, 4 * side - 4 cells. Only how many tiles of each kind a
// stretch holds matters. The count, over every side and every offset, is
// written as one decimal line.
//
// The run: read n, then the row straight into bits; count it with the
// kernel set that this processor runs best (sets.hpp; count.hpp: the walk,
// the small and medium sides a piece at a time, the large sides a band at
// a time); write the count.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "../common/bytes.hpp"
#include "../common/process.hpp"

namespace {

// The tile counts of a prefix of the row. n is at most 2^31 - 1, so both
// fields fit in 32 bits.
struct tile {
    std::int32_t xCount;
    std::int32_t otherCount;
};

// The cells of a square of `side` inside its ring, and in the ring: the
// two targets of a side's windows.
constexpr std::int64_t innerSize(std::int64_t side) { return (side - 2) * (side - 2); }
constexpr std::int64_t outerSize(std::int64_t side) { return side * side - (side - 2) * (side - 2); }

constexpr std::string_view programName = "patio";

// Out of line: it is the cold end of every mapping, inlined nowhere.
[[gnu::noinline]] void outOfMemory() { fail(programName, "out of memory"); }

}  // namespace

#include "pieces.hpp"
#include "row.hpp"
#include "sets.hpp"
#include "sizes.hpp"

namespace {

// ---- the choice of kernel set ------------------------------------------------

// The set that this processor runs: its name, its read of a block of row
// bytes, its sampling of the row once read, its count, and its length of
// the rest of a token.
struct KernelChoice {
    std::string_view name;
    std::size_t (*pack)(RowBuilder&, const unsigned char*, std::size_t) = nullptr;
    Row (*finish)(RowBuilder&) = nullptr;
    std::int64_t (*count)(const Row&, std::int64_t) = nullptr;
    std::size_t (*token)(const unsigned char*, std::size_t) = nullptr;
};

// Chosen at the first call; the program has one thread.
const KernelChoice& chosenKernels() {
    static KernelChoice chosen;
    if (chosen.pack == nullptr)
        chosen = firstThatRuns(KernelSets{}, []<class Set>(std::type_identity<Set> /*set*/) {
            return KernelChoice{
                .name = Set::name, .pack = Set::pack, .finish = Set::finish, .count = Set::count, .token = Set::token};
        });
    return chosen;
}

// ---- input ---------------------------------------------------------------

// The buffer is left unfilled until read, as clearing it would cost as
// much as a short run; see scratch.
struct Input {
    std::size_t pos = 0;
    std::size_t len = 0;
    unsigned char* buf;
};

// Reads the next block. False at end of input; a short read is a normal
// block.
bool refill(Input& in) {
    in.pos = 0;
    in.len = readBlock(programName, in.buf);
    return in.len > 0;
}

// The next byte without consuming it, or -1 at end of input.
int peek(Input& in) {
    if (in.pos == in.len && !refill(in)) return -1;
    return in.buf[in.pos];
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

void skipSpace(Input& in) {
    for (int c; (c = peek(in)) >= 0 && isSpace(static_cast<unsigned char>(c));) ++in.pos;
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
    if (negative && value != 0) fail(programName, "n = -", digits, " is negative");
    if (value > maxN) fail(programName, "n = ", digits, " is larger than ", decimal(maxN).text());
    return value;
}

// Moves past the rest of the row token, to the whitespace byte that ends
// it or to the end of input, 64 bytes a step.
void skipToken(Input& in) {
    const KernelChoice& kernels = chosenKernels();
    while (peek(in) >= 0) {
        in.pos += kernels.token(in.buf + in.pos, in.len - in.pos);
        if (in.pos < in.len) return;  // at whitespace
    }
}

// Reads the first n tiles of the row token straight into bits; the bytes
// themselves are never kept. Memory grows only with the tiles that have
// arrived, so a short row after a large n is reported as short.
Row readRow(Input& in, std::int64_t n) {
    RowBuilder row = startRow(n);
    const auto wanted = static_cast<std::uint64_t>(n);
    const KernelChoice& kernels = chosenKernels();
    while (row.tiles < wanted && peek(in) >= 0) {
        const std::size_t avail = std::min<std::uint64_t>(in.len - in.pos, wanted - row.tiles);
        const std::size_t taken = kernels.pack(row, in.buf + in.pos, avail);
        in.pos += taken;
        if (taken < avail) break;  // whitespace ended the token
    }
    if (row.tiles < wanted)
        fail(programName, "the row has ", decimal(static_cast<std::int64_t>(row.tiles)).text(),
             " tiles, fewer than n = ", decimal(n).text());
    return kernels.finish(row);
}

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
    Input in{0, 0, scratch.data()};
    const bool seekable = canHandBack();
    const std::optional<std::int64_t> parsedN = readN(in);
    if (parsedN) skipSpace(in);
    const std::int64_t n = parsedN.value_or(0);
    Instance instance{n, readRow(in, n)};
    // Past n tiles the token goes on to its whitespace; only an input that
    // can be handed back the rest needs it read.
    if (seekable) {
        if (parsedN) skipToken(in);
        handBack(in.len - in.pos);
    }
    if (static_cast<std::uint64_t>(n) >= readSize) {
        const std::uint64_t kept = pieceTablesBytes(static_cast<std::uint64_t>(n));
        givePagesBack(scratch.data() + kept, readSize - kept);
    }
    return instance;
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

}  // namespace

int main(int argc, char** argv) {
    if (answerArguments(
            programName, usage, [] { return chosenKernels().name; }, argc, argv))
        return 0;
    const auto [n, row] = readInstance();
    writeCount(programName, static_cast<std::uint64_t>(chosenKernels().count(row, n)));
    // The row's mappings go with the process.
    return 0;
}
