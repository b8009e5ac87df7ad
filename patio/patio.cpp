// patio: count the stretches of a tile row that could be laid out as a square
// patio of side 3 or more, framed in one kind of tile.
//
// Standard input holds n and a row of tiles; "X" is one kind, every other byte
// the other. Only the first n tiles are used. A stretch of side * side tiles
// qualifies when one kind fills the interior, (side - 2)^2 cells, and the
// other the border ring, 4 * side - 4 cells. Only how many tiles of each kind
// a stretch holds matters. The count, over every side and every offset, is
// written as one decimal line.
//
// The run: read n, then the row straight into bits; count it with the
// kernel set that this processor runs best (sets.hpp; count.hpp: the walk, the small
// and medium sides a piece at a time, the large sides a band at a time);
// write the count.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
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

// The cells of a square of `side` inside its ring, and in the ring: the
// two targets of a side's stretches.
constexpr std::int64_t innerSize(std::int64_t side) { return (side - 2) * (side - 2); }
constexpr std::int64_t outerSize(std::int64_t side) { return side * side - (side - 2) * (side - 2); }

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

// Out of line: it is the cold end of every mapping, inlined nowhere.
[[gnu::noinline]] void outOfMemory() { fail("out of memory"); }

}  // namespace

#include "pieces.hpp"
#include "row.hpp"
#include "sets.hpp"
#include "sizes.hpp"

namespace {

// ---- the choice of kernel set ------------------------------------------------

// The set that this processor runs: its name, its read of a block of row
// bytes, its sampling of the row once read, and its count.
struct KernelChoice {
    std::string_view name;
    std::size_t (*pack)(RowBuilder&, const unsigned char*, std::size_t) = nullptr;
    Row (*finish)(RowBuilder&) = nullptr;
    std::int64_t (*count)(const Row&, std::int64_t) = nullptr;
};

template <class... Sets>
KernelChoice firstThatRuns(PriorityList<Sets...> /*sets*/) {
    KernelChoice chosen;
    (void)((takes<Sets>() && (chosen = KernelChoice{Sets::name, Sets::pack, Sets::finish, Sets::count}, true)) || ...);
    return chosen;
}

// Chosen at the first call; the program has one thread.
const KernelChoice& chosenKernels() {
    static KernelChoice chosen;
    if (chosen.pack == nullptr) chosen = firstThatRuns(KernelSets{});
    return chosen;
}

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
        ssize_t got = ::read(in.fd, in.buf, readSize);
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
        fail("the row has ", decimal(static_cast<std::int64_t>(row.tiles)).text(),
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
    if (static_cast<std::uint64_t>(n) >= readSize) {
        const std::uint64_t kept = pieceTablesBytes(static_cast<std::uint64_t>(n));
        givePagesBack(scratch.data() + kept, readSize - kept);
    }
    return instance;
}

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

// The project's version, which the build gives; a build outside it has
// none to name.
#ifndef PROGRAM_VERSION
#define PROGRAM_VERSION "unknown"
#endif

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
         {std::string_view("patio " PROGRAM_VERSION "\nkernels: "), chosenKernels().name, std::string_view("\n")})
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
    writeCount(chosenKernels().count(row, n));
    // The row's mappings go with the process.
    return 0;
}
