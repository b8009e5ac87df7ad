// journals, run as a user runs it: stdin bytes in; stdout, stderr and status out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "generate.hpp"
#include "run.hpp"

namespace {

using namespace std::string_literals;

const std::string journals = JOURNALS_EXE;

// Runs journals with `input` as a regular file on stdin.
RunResult runFromFile(const std::string& input) {
    const std::string path = testing::TempDir() + "journals_input_" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary) << input;
    RunOptions o;
    o.stdinPath = path;
    RunResult r = run(journals, o);
    std::remove(path.c_str());
    return r;
}

struct Case {
    const char* name;
    std::string input;
    std::string out;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const Case cases[] = {
    {"empty_input", "", "0\n"},
    {"only_whitespace", " \t\n\v\f\r", "0\n"},
    {"one_byte", "a", "0\n"},
    {"two_bytes", "ab", "0\n"},
    {"odd_offsets_ignored", "abab", "0\n"},
    {"odd_offsets_ignored_long", "aXaYaZa!a", "0\n"},
    {"one_differing_entry", "aXbX", "1\n"},
    {"two_runs", "a.b.a.b", "2\n"},
    {"run_at_the_end", "abaab", "1\n"},
    {"run_of_two", "abbbbba", "1\n"},
    {"run_of_one", "abbbaba", "1\n"},
    {"differing_entries_one_run", "abcde", "1\n"},
    {"all_entries_equal", "xyxyxyx", "0\n"},
    {"three_runs", "a.b.a.c.a.d", "3\n"},
    {"case_matters", "a.A.a", "1\n"},
    {"nul_reference", "\0.\0.b.\0"s, "1\n"},
    {"nul_entry", "a.\0.a"s, "1\n"},
    {"high_bytes", "\xff.\xfe.\xff.\x80", "2\n"},
    {"crlf_ends_token", "ab\r\n", "0\n"},
    {"second_token_ignored", "abb xyz", "1\n"},
    {"space_ends_token", " a.b.a b.b", "1\n"},
    {"tab_ends_token", "\ta.b.a\tb.b", "1\n"},
    {"newline_ends_token", "\na.b.a\nb.b", "1\n"},
    {"vertical_tab_ends_token", "\va.b.a\vb.b", "1\n"},
    {"form_feed_ends_token", "\fa.b.a\fb.b", "1\n"},
    {"carriage_return_ends_token", "\ra.b.a\rb.b", "1\n"},
    {"mixed_leading_whitespace", " \t\n\v\f\ra.b", "1\n"},
};

class JournalsCase : public testing::TestWithParam<Case> {};

TEST_P(JournalsCase, WritesTheCount) {
    const Case& c = GetParam();
    RunResult r = run(journals, c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
}

std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// From a regular file the input ends at the file's end, where a pipe's ends
// with the last read, and the bytes read past the token are handed back.
TEST_P(JournalsCase, WritesTheCountFromAFile) {
    const Case& c = GetParam();
    RunResult r = runFromFile(c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, JournalsCase, testing::ValuesIn(cases), caseName);

// A token of 512 MiB under an address-space limit of 32 MiB: the program
// never holds the token, so it counts it in full. In "aaba" repeated, every
// entry at an offset 2 mod 4 is a b between two a's: one run each.
TEST(JournalsLimits, TokenFarLargerThanTheMemoryLimit) {
    if (!emulator().empty()) GTEST_SKIP() << "the emulator alone needs more address space than the limit";
    constexpr std::uint64_t length = std::uint64_t{1} << 29;
    std::string block;
    while (block.size() < (std::size_t{1} << 20)) block += "aaba";
    std::uint64_t left = length;
    RunOptions o;
    o.more = [&](std::string& piece) {
        if (left == 0) return false;
        piece = block;
        left -= block.size();
        if (left == 0) piece += "\n";
        return true;
    };
#ifndef SANITIZED  // the sanitizers reserve far more address space than this
    o.addressSpace = rlim_t{32} << 20;
#endif
    RunResult r = run(journals, o);
    EXPECT_EQ(r.out, std::to_string(length / 4) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
}

// ---- differential test against an obviously correct oracle ---------------

// Collects the entries, then counts the runs that differ from the first.
// Where the token lies in the input: from its first byte past the leading
// whitespace to the whitespace byte that ends it, or to the end, where a
// reader of the token leaves the input.
struct TokenSpan {
    std::size_t begin;
    std::size_t end;
};

TokenSpan tokenIn(const std::string& input) {
    std::size_t begin = 0;
    while (begin < input.size() && isSpace(input[begin])) ++begin;
    std::size_t end = begin;
    while (end < input.size() && !isSpace(input[end])) ++end;
    return TokenSpan{begin, end};
}

std::uint64_t oracle(const std::string& input) {
    const TokenSpan token = tokenIn(input);
    std::string entries;
    for (std::size_t i = token.begin; i < token.end; i += 2) entries.push_back(input[i]);
    std::uint64_t runs = 0;
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i] != entries[0] && entries[i - 1] == entries[0]) ++runs;
    return runs;
}

// A token over `letters` distinct non-whitespace bytes; 256 means any.
std::string randomToken(std::mt19937_64& rng, std::size_t length, unsigned letters) {
    std::string token(length, 'a');
    for (char& c : token) {
        if (letters >= 256) {
            do c = static_cast<char>(rng() % 256);
            while (isSpace(c));
        } else {
            c = static_cast<char>('a' + rng() % letters);
        }
    }
    return token;
}

std::string randomInput(std::mt19937_64& rng, std::size_t length) {
    static const unsigned alphabets[] = {1, 2, 3, 4, 256};
    unsigned letters = alphabets[rng() % std::size(alphabets)];
    std::string input = rng() % 2 == 1 ? randomSpace(rng, 0) : "";
    input += randomToken(rng, length, letters);
    if (rng() % 2 == 1) input += randomSpace(rng, 1) + randomToken(rng, rng() % 20, letters);
    return input;
}

void expectOracle(const std::string& input, const RunResult& r, const std::string& where) {
    ASSERT_EQ(r.out, std::to_string(oracle(input)) + "\n")
        << where << " input " << testing::PrintToString(input.substr(0, 200));
    ASSERT_EQ(r.exitCode, 0) << where;
    ASSERT_EQ(r.err, "") << where;
}

TEST(JournalsDifferential, ShortTokens) {
    std::uint64_t total = diffCases();
    std::uint64_t seed = envNumber("DIFF_SEED", 20261215);
    std::mt19937_64 rng(seed);
    for (std::uint64_t i = 0; i < total; ++i) {
        std::string input = randomInput(rng, rng() % 400);
        expectOracle(input, run(journals, input), "case " + std::to_string(i) + " seed " + std::to_string(seed));
    }
}

// Through a pipe, a token of a few hundred KiB arrives in reads of at most
// the pipe's capacity: every read starts the chunk scan again, after an
// entry equal to the reference or one that differs.
TEST(JournalsDifferential, TokensThroughAPipeAcrossReads) {
    std::mt19937_64 rng(envNumber("DIFF_SEED", 20261215));
    for (int i = 0; i < 3; ++i) {
        const std::string input = randomToken(rng, (std::size_t{300} << 10) + rng() % 4096, 2) + "\n";
        expectOracle(input, run(journals, input), "token " + std::to_string(i));
    }
}

// From a file, every read returns a full block, so the block edges fall at
// the same offsets on every run. Leading whitespace of 0 to 3 bytes puts
// every parity of the token at each edge from 64 KiB to 1 MiB.
TEST(JournalsDifferential, TokensAcrossBlockEdges) {
    std::uint64_t seed = envNumber("DIFF_SEED", 20261215);
    std::mt19937_64 rng(seed);
    for (std::size_t lead = 0; lead < 4; ++lead) {
        for (unsigned letters : {2U, 256U}) {
            std::string input(lead, ' ');
            input += randomToken(rng, (std::size_t{1} << 20) + 3 + rng() % 5, letters);
            input += ' ';
            input += randomToken(rng, 100, letters);
            expectOracle(input, runFromFile(input), "lead " + std::to_string(lead) + " seed " + std::to_string(seed));
        }
    }
}

// A token of 33 MiB, read from an offset inside a regular file that is not
// a page's start, crosses the reads' edges at each parity; the file's
// offset is left at the whitespace byte that ends the token, inside the
// last read.
TEST(JournalsInput, FileFromAnOffsetLeavesTheOffsetAfterTheToken) {
    std::mt19937_64 rng(11);
    std::string path = testing::TempDir() + "journals_offset_" + std::to_string(::getpid());
    for (std::size_t lead = 0; lead < 2; ++lead) {
        const std::string skipped = "b.b.b.b ";
        std::string token = std::string(lead, 'a') + randomToken(rng, (std::size_t{33} << 20) + 5, 2);
        std::ofstream(path, std::ios::binary) << skipped << token << " a.b.a.b";
        int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, static_cast<off_t>(skipped.size()), SEEK_SET), static_cast<off_t>(skipped.size()));
        RunOptions o;
        o.stdinFd = fd;
        expectOracle(token, run(journals, o), "lead " + std::to_string(lead));
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(skipped.size() + token.size()));
        ::close(fd);
    }
    std::remove(path.c_str());
}

// A regular file of 20 MiB under an address-space limit of 12 MiB: the
// program never holds the file, so it counts it in full and leaves the
// offset after the token.
TEST(JournalsInput, AFileFarLargerThanTheMemoryLimit) {
    if (!emulator().empty()) GTEST_SKIP() << "the emulator alone needs more address space than the limit";
#ifdef SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit";
#endif
    std::mt19937_64 rng(12);
    const std::string token = randomToken(rng, (std::size_t{20} << 20) + 3, 2);
    const std::string path = testing::TempDir() + "journals_limited_" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary) << token << " a.b.a.b";
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    RunOptions o;
    o.stdinFd = fd;
    o.addressSpace = rlim_t{12} << 20;
    expectOracle(token, run(journals, o), "under the limit");
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(token.size()));
    ::close(fd);
    std::remove(path.c_str());
}

// ---- a regular file and a pipe, held to each other ------------------------

// A read of the program's, and a stretch of 64 of them, in bytes of the
// input: a file gives full reads, a pipe as much as it holds.
constexpr std::size_t firstRead = std::size_t{1} << 18;
constexpr std::size_t stretch = std::size_t{1} << 24;

// An input laid out around the reads' edges: `lead` whitespace bytes, a
// token of two letters that runs to `tokenEnd`, then `tail`. Where
// `edgeByte` is set, the input's byte at `edge` is made that entry.
struct FileCase {
    const char* name;
    std::size_t lead;
    std::size_t tokenEnd;
    std::string tail;
    std::size_t edge = 0;
    char edgeByte = 0;
};

std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.name; }

const FileCase fileCases[] = {
    {"first_read_less_one", 0, firstRead - 1, ""},
    {"first_read", 0, firstRead, ""},
    {"first_read_and_one", 0, firstRead + 1, ""},
    {"between_first_and_second_read", 1, firstRead + 100001, "\n"},
    {"stretch_less_one_past_the_first_read", 0, firstRead + stretch - 1, ""},
    {"stretch_past_the_first_read", 0, firstRead + stretch, ""},
    {"stretch_and_one_past_the_first_read", 1, firstRead + stretch + 1, ""},
    {"two_stretches_less_one", 0, firstRead + 2 * stretch - 1, "\n"},
    {"two_stretches", 1, firstRead + 2 * stretch, ""},
    {"two_stretches_and_one", 0, firstRead + 2 * stretch + 1, " "},
    {"ends_one_byte_into_a_read", 0, firstRead + stretch + 1, " a.b.a.b\n"},
    {"whitespace_fills_the_first_read", firstRead + 5, firstRead + stretch + 3, "\n"},
    {"reference_at_a_read_edge", 0, firstRead + stretch + 64, "\n", firstRead + stretch, 'r'},
    {"difference_at_a_read_edge", 0, firstRead + stretch + 64, "\n", firstRead + stretch, 's'},
    {"odd_entry_at_a_read_edge", 1, firstRead + stretch + 64, "\n", firstRead + stretch, 's'},
    {"odd_entry_at_the_first_read_edge", 1, firstRead + 64, "\n", firstRead, 'r'},
};

// Each input's bytes; the reference is 'r', and the other entries are 'r'
// or 's' at random, so runs start and end throughout.
std::string fileCaseInput(const FileCase& c) {
    std::mt19937_64 rng(c.tokenEnd);
    std::string input = randomSpace(rng, c.lead).substr(0, c.lead);
    input.resize(c.tokenEnd, 'r');
    std::uint64_t bits = 0;
    for (std::size_t i = c.lead + 1; i < input.size(); ++i, bits >>= 1) {
        if ((i - c.lead) % 64 == 1) bits = rng();
        input[i] = (bits & 1) == 0 ? 'r' : 's';
    }
    if (c.edgeByte != 0) input[c.edge] = c.edgeByte;
    return input + c.tail;
}

class FileAndPipe : public testing::TestWithParam<FileCase> {};

// The same count, stderr and status from a regular file as from a pipe,
// the oracle's count, and the file's offset left after the token.
TEST_P(FileAndPipe, GiveTheSameCountAndTheFileIsHandedBack) {
    const std::string input = fileCaseInput(GetParam());
    const RunResult piped = run(journals, input);
    expectOracle(input, piped, "from a pipe");
    const std::string path = testing::TempDir() + "journals_file_" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary) << input;
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    RunOptions o;
    o.stdinFd = fd;
    const RunResult fromFile = run(journals, o);
    EXPECT_EQ(fromFile.out, piped.out);
    EXPECT_EQ(fromFile.err, piped.err);
    EXPECT_EQ(fromFile.exitCode, piped.exitCode);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(tokenIn(input).end));
    ::close(fd);
    std::remove(path.c_str());
}

std::string fileCaseName(const testing::TestParamInfo<FileCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Edges, FileAndPipe, testing::ValuesIn(fileCases), fileCaseName);

// A file of many blocks is never held: the peak resident set stays far
// below the file's size, whatever its length.
TEST(JournalsLimits, PeakMemoryStaysFarBelowALargeFile) {
    if (!emulator().empty()) GTEST_SKIP() << "the emulator's own memory is in the peak";
#if defined(SANITIZED) || defined(COVERAGE_BUILD)
    GTEST_SKIP() << "the instrumented build's own memory is in the peak";
#endif
    constexpr std::size_t size = std::size_t{160} << 20;
    const std::string path = testing::TempDir() + "journals_peak_" + std::to_string(::getpid());
    {
        std::ofstream file(path, std::ios::binary);
        std::string block;
        while (block.size() < (std::size_t{1} << 20)) block += "aaba";
        for (std::size_t k = 0; k < size / block.size(); ++k) file << block;
    }
    // The child's peak counts the pages it shares with this process as it
    // starts: those that earlier tests freed are given back first.
    ::malloc_trim(0);
    RunOptions o;
    o.stdinPath = path;
    const RunResult r = run(journals, o);
    EXPECT_EQ(r.out, std::to_string(size / 4) + "\n");
    EXPECT_EQ(r.exitCode, 0);
    constexpr long peakBoundKiB = (firstRead + (std::size_t{4} << 20)) >> 10;
    EXPECT_LT(r.peakKiB, peakBoundKiB) << "a file of " << (size >> 20) << " MiB";
    std::remove(path.c_str());
}

// A regular file of size 0 can still have content, as in /proc: it is read.
TEST(JournalsInput, SizeZeroFileWithContent) {
    RunOptions o;
    o.stdinPath = "/proc/version";  // "Linux version ...": entries L, n, x
    RunResult r = run(journals, o);
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(r.exitCode, 0);
}

// The token is scanned 64 bytes at a time from the byte after the
// reference, 16 or 32 or 64 at once: whitespace that is the only one in its
// chunk, at each quarter of the first three chunks, each whitespace byte in
// turn, from a pipe and from a file.
TEST(JournalsDifferential, WhitespaceAtEachQuarterOfAChunk) {
    std::mt19937_64 rng(envNumber("DIFF_SEED", 20261215));
    std::size_t turn = 0;
    for (std::size_t chunk = 0; chunk < 3; ++chunk) {
        for (std::size_t quarter = 0; quarter < 4; ++quarter) {
            std::string input = "a" + randomToken(rng, 64 * chunk + 16 * quarter, 2);
            input += whitespace[turn++ % whitespace.size()];
            input += randomToken(rng, 150, 2);
            std::string where = "chunk " + std::to_string(chunk) + " quarter " + std::to_string(quarter);
            expectOracle(input, run(journals, input), where + " from a pipe");
            expectOracle(input, runFromFile(input), where + " from a file");
        }
    }
}

// The last read returns a single byte, the entry that starts the only run.
TEST(JournalsInput, LastReadOfOneByte) {
    RunOptions o;
    std::string equal;
    for (int i = 0; i < 100; ++i) equal += "a.";
    o.input = equal + "b";  // b at offset 200
    o.chunk = 200;
    o.pause = std::chrono::milliseconds(20);
    RunResult r = run(journals, o);
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(JournalsInput, TokenInSmallPiecesWithPausesGivesTheSameCount) {
    std::mt19937_64 rng(7);
    RunOptions o;
    o.input = " \n" + randomToken(rng, 3000, 3) + "\n";
    o.chunk = 7;
    o.pause = std::chrono::milliseconds(1);
    expectOracle(o.input, run(journals, o), "pieces");
}

}  // namespace
