// What both programs do at their edge: the failure line and its exit, the
// reads of standard input and the hand-back of what was read past the
// token, the writes of standard output, and the command line. Each takes
// the program's name, and its usage text, as arguments.
//
// Nothing here allocates: a heap, and the exception support that a
// throwing allocation links in, cost a short run's start pages and system
// calls, and the out-of-memory failure must not need one.
#pragma once

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

// The project's version, which the build gives; a build outside it has
// none to name.
#ifndef PROGRAM_VERSION
#define PROGRAM_VERSION "unknown"
#endif

namespace {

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

inline Decimal decimal(std::int64_t value) {
    Decimal d;
    d.size = static_cast<std::size_t>(std::to_chars(d.digits.begin(), d.digits.end(), value).ptr - d.digits.begin());
    return d;
}

// Writes "program: " and the parts to stderr as one line, cut to 511
// bytes, and exits with `status`.
template <typename... Parts>
[[noreturn]] void exitWith(std::string_view program, int status, const Parts&... parts) {
    std::array<char, 512> line{};
    std::size_t size = 0;
    for (const std::string_view part : {program, std::string_view(": "), std::string_view(parts)...})
        size += part.copy(line.data() + size, line.size() - 1 - size);
    line[size++] = '\n';
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = ::write(STDERR_FILENO, line.data() + done, size - done);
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
[[noreturn]] void fail(std::string_view program, const Parts&... parts) {
    exitWith(program, 1, parts...);
}

[[noreturn]] inline void failWithErrno(std::string_view program, std::string_view what, int error) {
    fail(program, what, ": ", std::strerror(error));
}

// ---- standard input ----------------------------------------------------------

// Standard input is read in blocks of this many bytes: on the largest
// inputs, smaller reads cost more in the system calls.
constexpr std::size_t readSize = std::size_t{1} << 18;

// Reads the next block of standard input into `buf`, of readSize bytes, and
// returns its size, 0 at the end of input; a short read is a normal block.
inline std::size_t readBlock(std::string_view program, unsigned char* buf) {
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buf, readSize);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) failWithErrno(program, "cannot read standard input", errno);
    }
}

// Whether standard input can be handed back what was read past the token:
// a regular file can, a pipe or a terminal cannot (ESPIPE).
inline bool canHandBack() { return ::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0; }

// Leaves a seekable input's offset `unread` bytes back, at the first byte
// not consumed, as a reader that takes one byte at a time would, so that
// the next reader of the file starts there. On a pipe or a terminal the
// seek fails (ESPIPE) and changes nothing: those bytes are gone, as they
// would be for any reader of it.
inline void handBack(std::size_t unread) { ::lseek(STDIN_FILENO, -static_cast<off_t>(unread), SEEK_CUR); }

// ---- standard output ---------------------------------------------------------

// Writes all of `text` to stdout; `what` names it in a failure.
inline void writeOut(std::string_view program, std::string_view text, std::string_view what) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) failWithErrno(program, what, errno);
        if (wrote == 0) fail(program, what, ": no progress");
        done += static_cast<std::size_t>(wrote);
    }
}

// The count as one decimal line.
inline void writeCount(std::string_view program, std::uint64_t count) {
    std::array<char, 24> line{};
    char* end = std::to_chars(line.begin(), line.end() - 1, count).ptr;
    *end++ = '\n';
    writeOut(program, {line.data(), static_cast<std::size_t>(end - line.data())}, "cannot write the count");
}

// ---- the command line --------------------------------------------------------

// Answers --help with `usage`, or --version with the version and the
// kernels that this processor gets, `kernels()`; true when one was
// answered. The programs take no operands: one that they ignored would
// have them count some other input than the one meant, and report
// success. Any other argument is a usage error, status 2.
template <class Kernels>
bool answerArguments(std::string_view program, std::string_view usage, Kernels kernels, int argc, char** argv) {
    const std::span<char*> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    for (const std::string_view argument : arguments)
        if (argument != "--help" && argument != "--version")
            exitWith(program, 2, "unexpected argument '", argument, "'; try '", program, " --help'");
    if (arguments.empty()) return false;
    if (std::string_view(arguments[0]) == "--help") {
        writeOut(program, usage, "cannot write the help");
        return true;
    }
    std::array<char, 128> text{};
    std::size_t size = 0;
    for (const std::string_view part :
         {program, std::string_view(" " PROGRAM_VERSION "\nkernels: "), kernels(), std::string_view("\n")})
        size += part.copy(text.data() + size, text.size() - size);
    writeOut(program, {text.data(), size}, "cannot write the version");
    return true;
}

}  // namespace
