// patio, run as a user runs it: stdin bytes in; stdout, stderr and status out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "generate.hpp"
#include "run.hpp"

namespace {

using namespace std::string_literals;

const std::string patio = program("RUN_PATIO", PATIO_EXE);

struct Case {
    const char* name;
    std::string input;
    std::string out;
    std::string err{};
    int status = 0;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

std::string shortRow(std::int64_t have, std::int64_t n) {
    return "patio: the row has " + std::to_string(have) + " tiles, fewer than n = " + std::to_string(n) + "\n";
}

const Case cases[] = {
    // the counts
    {"frame_of_x", "9 XXXXOXXXX\n", "1\n"},
    {"frame_of_other", "9 OOOOXOOOO\n", "1\n"},
    {"all_x", "9 XXXXXXXXX\n", "0\n"},
    {"lower_x_is_other", "9 xxxxOxxxx\n", "0\n"},
    {"n_below_nine", "8 XXXXOXXXX\n", "0\n"},
    {"n_one", "1 X\n", "0\n"},
    {"second_stretch_fails", "10 XXXXOXXXXO\n", "1\n"},
    {"two_sides", "16 XXXXXXXXXXXXOOOO\n", "2\n"},
    {"twelve", "12 XXXXOXXXXOXX\n", "1\n"},
    {"only_first_n_tiles", "9 XXXXOXXXXXXXXXXXXXXX\n", "1\n"},
    {"rest_of_input_ignored", "9 XXXXOXXXX 16 junk\n", "1\n"},
    {"nul_is_a_tile", "9 XXXX\0XXXX"s, "1\n"},
    {"high_bytes_are_tiles", "9 \x80\xff\x80\xffX\xfe\x81\x90\xa0", "1\n"},
    {"no_trailing_newline", "9 XXXXOXXXX", "1\n"},

    // reading n
    {"no_separator", "9XXXXOXXXX", "1\n"},
    {"plus_sign", "+9 XXXXOXXXX", "1\n"},
    {"leading_zeros", "0009 XXXXOXXXX", "1\n"},
    {"zero", "0", "0\n"},
    {"minus_zero", "-0 XXXXOXXXX", "0\n"},
    {"letter", "X 9 XXXXOXXXX", "0\n"},
    {"dot", ".9 XXXXOXXXX", "0\n"},
    {"lone_sign", "+ 9 XXXXOXXXX", "0\n"},
    {"sign_then_letter", "-X", "0\n"},
    {"double_sign", "+-9 XXXXOXXXX", "0\n"},
    {"empty_input", "", "0\n"},
    {"only_whitespace", " \t\n\v\f\r", "0\n"},

    // each whitespace byte, before n, between the fields, and ending the row
    {"space", " 9 XXXXOXXXX ", "1\n"},
    {"tab", "\t9\tXXXXOXXXX\t", "1\n"},
    {"newline", "\n9\nXXXXOXXXX\n", "1\n"},
    {"vertical_tab", "\v9\vXXXXOXXXX\v", "1\n"},
    {"form_feed", "\f9\fXXXXOXXXX\f", "1\n"},
    {"carriage_return", "\r9\rXXXXOXXXX\r", "1\n"},
    {"mixed_separators", " \r\n\t9 \t\v\f\r\nXXXXOXXXX\r\n", "1\n"},
    {"space_ends_row", "9 XXXXOXXX XXXXXX", "", shortRow(8, 9), 1},
    {"tab_ends_row", "9 XXXXOXXX\tXXXXXX", "", shortRow(8, 9), 1},
    {"newline_ends_row", "9 XXXXOXXX\nXXXXXX", "", shortRow(8, 9), 1},
    {"vertical_tab_ends_row", "9 XXXXOXXX\vXXXXXX", "", shortRow(8, 9), 1},
    {"form_feed_ends_row", "9 XXXXOXXX\fXXXXXX", "", shortRow(8, 9), 1},
    {"carriage_return_ends_row", "9 XXXXOXXX\rXXXXXX", "", shortRow(8, 9), 1},

    // input outside the contract
    {"negative", "-1 XXXXOXXXX", "", "patio: n = -1 is negative\n", 1},
    {"negative_beyond_32_bits", "-2147483649 X", "", "patio: n = -2147483649 is negative\n", 1},
    {"beyond_32_bits", "2147483648 XXXXOXXXX", "", "patio: n = 2147483648 is larger than 2147483647\n", 1},
    {"far_beyond_32_bits", "000123456789012345678901234567890 X", "",
     "patio: n = 123456789012345678901234... is larger than 2147483647\n", 1},
    {"missing_row", "9", "", shortRow(0, 9), 1},
    {"missing_row_newline", "9\n", "", shortRow(0, 9), 1},
    {"row_cut_by_whitespace", "9 XXXX XXXXO", "", shortRow(4, 9), 1},
    // the row is read 64 bytes at a time: whitespace that opens a whole chunk
    {"row_cut_at_second_chunk", "200 " + std::string(64, 'X') + " " + std::string(200, 'X'), "", shortRow(64, 200), 1},
    {"row_cut_at_third_chunk", "200 " + std::string(128, 'O') + "\t" + std::string(200, 'X'), "", shortRow(128, 200),
     1},
    {"short_row_after_largest_n", "2147483647 XXXXOXXXX", "", shortRow(9, 2147483647), 1},
};

class PatioCase : public testing::TestWithParam<Case> {};

TEST_P(PatioCase, WritesTheCountOrOneError) {
    const Case& c = GetParam();
    RunResult r = run(patio, c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exitCode, c.status);
}

std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, PatioCase, testing::ValuesIn(cases), caseName);

// The row needs more memory than the limit allows: one line, status 1, no
// signal and nothing on stdout. The input goes on until the program stops
// reading.
TEST(PatioFault, OutOfMemoryUnderAnAddressSpaceLimit) {
#ifdef SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than any small limit";
#endif
    if (!emulator().empty()) GTEST_SKIP() << "the emulator alone needs more address space than the limit";
    std::string block(std::size_t{1} << 20, 'X');
    RunOptions o;
    o.input = "2147483647 ";
    o.more = [&](std::string& piece) {
        piece = block;
        return true;
    };
    o.addressSpace = rlim_t{48} << 20;
    RunResult r = run(patio, o);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "patio: out of memory\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.signal, 0);
}

TEST(PatioInput, RowInSmallPiecesGivesTheSameCount) {
    RunOptions o;
    o.input = "16 XXXXXXXXXXXXOOOO\n";
    o.chunk = 1;
    o.pause = std::chrono::milliseconds(1);
    RunResult r = run(patio, o);
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(r.exitCode, 0);
}

// As `{ patio; cat; } < file` runs it: the input is a regular file, and
// what the next reader of it gets is what patio left unread. That is the
// rest after the whitespace byte that ends the token, however far past n
// the token goes, or, where no n could be read, the rest from where the
// reading of n stopped.
struct LeftCase {
    const char* name;
    std::string input;
    std::string out;
    std::string left;
};

std::ostream& operator<<(std::ostream& os, const LeftCase& c) { return os << c.name; }

const std::string longerThanOneRead(300000, 'X');

const LeftCase leftCases[] = {
    {"short_row", "9 XXXXOXXXX\nnext line\n", "1\n", "\nnext line\n"},
    {"row_longer_than_one_read", "300000 " + longerThanOneRead + " rest", "0\n", " rest"},
    {"token_longer_than_n", "9 XXXXOXXXXOOOOOOO\trest", "1\n", "\trest"},
    {"token_longer_than_n_and_one_read", "9 XXXXOXXXX" + longerThanOneRead + "\nrest", "1\n", "\nrest"},
    {"token_past_n_ends_within_a_chunk", "9 XXXXOXXXX" + std::string(130, 'O') + "\xa0\x85\f" + std::string(200, 'r'),
     "1\n", "\f" + std::string(200, 'r')},
    {"row_ends_the_file", "9 XXXXOXXXX", "1\n", ""},
    {"zero_reads_the_token", "0 XXXXOXXXX rest", "0\n", " rest"},
    {"no_n_reads_no_token", "abc def", "0\n", "abc def"},
    {"sign_without_digits", "+ 9 XXXXOXXXX", "0\n", " 9 XXXXOXXXX"},
};

class PatioLeavesTheRest : public testing::TestWithParam<LeftCase> {};

TEST_P(PatioLeavesTheRest, ForTheNextReaderOfTheFile) {
    const LeftCase& c = GetParam();
    const std::string path = testing::TempDir() + "patio_left_" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary) << c.input;
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    RunOptions o;
    o.stdinFd = fd;
    RunResult r = run(patio, o);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
    std::string left;
    char buf[4096];
    for (ssize_t got; (got = ::read(fd, buf, sizeof buf)) > 0;) left.append(buf, static_cast<std::size_t>(got));
    EXPECT_EQ(left, c.left);
    ::close(fd);
    std::remove(path.c_str());
}

std::string leftName(const testing::TestParamInfo<LeftCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, PatioLeavesTheRest, testing::ValuesIn(leftCases), leftName);

// ---- differential test against a brute-force oracle ----------------------

// Counts the X tiles of every stretch of every side directly.
std::int64_t oracle(const std::string& row, std::int64_t n) {
    std::int64_t count = 0;
    for (std::int64_t side = 3; side * side <= n; ++side) {
        const std::int64_t area = side * side;
        const std::int64_t inner = (side - 2) * (side - 2);
        const std::int64_t ring = 4 * side - 4;
        for (std::int64_t start = 0; start + area <= n; ++start) {
            std::int64_t x = 0;
            for (std::int64_t i = start; i < start + area; ++i)
                if (row[static_cast<std::size_t>(i)] == 'X') ++x;
            if (x == inner || x == ring) ++count;
        }
    }
    return count;
}

// A row of `length` tiles whose X tiles have probability p.
std::string randomRow(std::mt19937_64& rng, std::size_t length, double p) {
    std::bernoulli_distribution isX(p);
    std::string row(length, 'O');
    for (char& c : row) c = isX(rng) ? 'X' : "Oox."[rng() % 4];
    return row;
}

// A row in which every stretch of one side matches: a period of side^2
// tiles holding exactly the inner or the ring count of X tiles, repeated.
std::string matchingRow(std::mt19937_64& rng, std::size_t length, std::int64_t side) {
    auto area = static_cast<std::size_t>(side * side);
    auto x = static_cast<std::size_t>(rng() % 2 == 1 ? (side - 2) * (side - 2) : 4 * side - 4);
    std::string period(area, 'O');
    for (std::size_t i = 0; i < x; ++i) period[i] = 'X';
    std::shuffle(period.begin(), period.end(), rng);
    std::string row;
    while (row.size() < length) row += period;
    row.resize(length);
    return row;
}

// Any byte but whitespace, with X common enough to match.
std::string byteRow(std::mt19937_64& rng, std::size_t length) {
    std::string row(length, 'X');
    for (char& c : row) {
        if (rng() % 2 == 1) continue;
        do c = static_cast<char>(rng() % 256);
        while (isSpace(c));
    }
    return row;
}

enum class Shape { density, matching, bytes };

struct Generated {
    std::string input;
    std::string row;
    std::int64_t n;
};

Generated generate(std::mt19937_64& rng, Shape shape) {
    static const double densities[] = {0.02, 0.1, 0.3, 0.5, 0.7, 0.9, 0.98};
    auto n = static_cast<std::int64_t>(rng() % 501);
    std::size_t length = static_cast<std::size_t>(n) + (rng() % 2 == 1 ? rng() % 40 : 0);
    std::string row;
    switch (shape) {
        case Shape::density:
            row = randomRow(rng, length, densities[rng() % std::size(densities)]);
            break;
        case Shape::matching:
            row = matchingRow(rng, length, 3 + static_cast<std::int64_t>(rng() % 8));
            break;
        case Shape::bytes:
            row = byteRow(rng, length);
            break;
    }
    std::string number = std::to_string(n);
    if (rng() % 4 == 0) number = std::string(rng() % 4, '0') + number;
    if (rng() % 4 == 0) number = "+" + number;
    std::string lead = rng() % 2 == 1 ? randomSpace(rng, 0) : "";
    // Without a separator the row must not begin with a digit, which would
    // continue n.
    bool glued = rng() % 8 == 0 && !row.empty() && (row[0] < '0' || row[0] > '9');
    std::string separator = glued ? "" : randomSpace(rng, 1);
    std::string tail = rng() % 2 == 1 ? randomSpace(rng, 1) + "XXXXOXXXX" : "";
    return {lead + number + separator + row + tail, row, n};
}

class PatioDifferential : public testing::TestWithParam<Shape> {};

TEST_P(PatioDifferential, MatchesBruteForce) {
    std::uint64_t total = diffCases();
    std::uint64_t seed = envNumber("DIFF_SEED", 20261215) + static_cast<std::uint64_t>(GetParam());
    std::mt19937_64 rng(seed);
    for (std::uint64_t i = 0; i < total; ++i) {
        Generated g = generate(rng, GetParam());
        RunResult r = run(patio, g.input);
        std::string expected = std::to_string(oracle(g.row, g.n)) + "\n";
        ASSERT_EQ(r.out, expected) << "case " << i << " seed " << seed << " n " << g.n << " input "
                                   << testing::PrintToString(g.input.substr(0, 200));
        ASSERT_EQ(r.exitCode, 0);
        ASSERT_EQ(r.err, "");
    }
}

const char* name(Shape shape) {
    switch (shape) {
        case Shape::density:
            return "Density";
        case Shape::matching:
            return "MatchingSide";
        case Shape::bytes:
            return "AnyBytes";
    }
    return "Unknown";
}

// GoogleTest finds the printer by this name.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(Shape shape, std::ostream* os) { *os << name(shape); }
std::string shapeName(const testing::TestParamInfo<Shape>& info) { return name(info.param); }

INSTANTIATE_TEST_SUITE_P(Shapes, PatioDifferential, testing::Values(Shape::density, Shape::matching, Shape::bytes),
                         shapeName);

// ---- longer rows: many cache lines, input blocks and long jumps -------------

// Counts with a prefix sum: a second, independent way, fast enough for rows
// too long for the brute force. The sanitizers check the program, not this
// loop over every side and offset, which under them took most of the long
// tests' time.
__attribute__((no_sanitize("address", "undefined"))) std::int64_t prefixOracle(const std::string& row, std::int64_t n) {
    // 32 bits a count, as the test rows are far shorter than 2^31 tiles:
    // twice the lanes for the compiler's vectors.
    std::vector<std::int32_t> xs(static_cast<std::size_t>(n) + 1, 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) xs[i + 1] = xs[i] + (row[i] == 'X' ? 1 : 0);
    // By pointer: under the sanitizers each operator[] of the vector is a call.
    const std::int32_t* at = xs.data();
    std::int64_t count = 0;
    for (std::int64_t side = 3; side * side <= n; ++side) {
        auto area = static_cast<std::size_t>(side * side);
        const auto inner = static_cast<std::int32_t>((side - 2) * (side - 2));
        const auto ring = static_cast<std::int32_t>(4 * side - 4);
        std::int32_t found = 0;
        for (std::size_t end = area; end <= static_cast<std::size_t>(n); ++end) {
            const std::int32_t x = at[end] - at[end - area];
            found += static_cast<std::int32_t>(x == inner || x == ring);
        }
        count += found;
    }
    return count;
}

// Runs patio on the first n tiles of `row`, checked against the prefix sums.
void expectPrefixCount(const std::string& row, std::int64_t n) {
    RunResult r = run(patio, std::to_string(n) + "\n" + row + "\n");
    ASSERT_EQ(r.out, std::to_string(prefixOracle(row, n)) + "\n") << "n " << n;
    ASSERT_EQ(r.exitCode, 0);
}

// A row whose X density drifts from 0 to 1 and back, so that for many sides
// the counts hover around a target somewhere along it.
std::string driftRow(std::mt19937_64& rng, std::size_t length) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double sweeps = 1.0 + static_cast<double>(rng() % 4);
    std::string row(length, 'O');
    for (std::size_t i = 0; i < length; ++i) {
        double phase = sweeps * static_cast<double>(i) / static_cast<double>(length);
        double p = 0.5 - 0.5 * std::cos(3.14159265358979 * phase);
        if (unit(rng) < p) row[i] = 'X';
    }
    return row;
}

// Runs of X and other tiles in turn, of lengths spread over mean +- 3/4.
std::string varyingRunsRow(std::mt19937_64& rng, std::size_t length) {
    const std::size_t mean = 16 + rng() % 3000;
    std::string row;
    for (char tile = 'X'; row.size() < length; tile = tile == 'X' ? 'O' : 'X')
        row.append(mean / 4 + rng() % (mean * 3 / 2 + 1), tile);
    row.resize(length);
    return row;
}

// A density that each bit of the offset from bit 6 up halves or raises
// alike, so that stretches look alike at every scale.
std::string selfSimilarRow(std::mt19937_64& rng, std::size_t length) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string row(length, 'O');
    for (std::size_t i = 0; i < length; ++i) {
        double p = 0.5;
        for (std::size_t level = 6; (std::size_t{1} << level) < length; ++level) p *= (i >> level & 1) != 0 ? 1.5 : 0.5;
        if (unit(rng) < p) row[i] = 'X';
    }
    return row;
}

// Segments of the other shapes, one after another.
std::string segmentsRow(std::mt19937_64& rng, std::size_t length) {
    std::string row;
    while (row.size() < length) {
        const std::size_t part = 1000 + rng() % 40000;
        switch (rng() % 4) {
            case 0:
                row += randomRow(rng, part, std::uniform_real_distribution<double>(0, 1)(rng));
                break;
            case 1:
                row += varyingRunsRow(rng, part);
                break;
            case 2:
                row += matchingRow(rng, part, 3 + static_cast<std::int64_t>(rng() % 80));
                break;
            default:
                row += selfSimilarRow(rng, part);
                break;
        }
    }
    row.resize(length);
    return row;
}

TEST(PatioDifferentialLong, MatchesPrefixSums) {
    std::uint64_t total = diffCases() / 10 + 1;
    std::uint64_t seed = envNumber("DIFF_SEED", 20261215) + 99;
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> logLength(std::log(500.0), std::log(300000.0));
    for (std::uint64_t i = 0; i < total; ++i) {
        auto n = static_cast<std::int64_t>(std::exp(logLength(rng)));
        auto length = static_cast<std::size_t>(n) + rng() % 100;
        std::string row;
        switch (rng() % 7) {
            case 0:
                row = randomRow(rng, length, std::uniform_real_distribution<double>(0, 1)(rng));
                break;
            case 1:
                row = driftRow(rng, length);
                break;
            case 2:
                row = matchingRow(rng, length, 3 + static_cast<std::int64_t>(rng() % 60));
                break;
            case 3:
                row = varyingRunsRow(rng, length);
                break;
            case 4:
                row = selfSimilarRow(rng, length);
                break;
            case 5:
                row = segmentsRow(rng, length);
                break;
            default:
                row = byteRow(rng, length);
                break;
        }
        std::string input = randomSpace(rng, 0) + std::to_string(n) + randomSpace(rng, 1) + row + "\n";
        RunResult r = run(patio, input);
        ASSERT_EQ(r.out, std::to_string(prefixOracle(row, n)) + "\n") << "case " << i << " seed " << seed << " n " << n;
        ASSERT_EQ(r.exitCode, 0);
    }
}

// A large side jumps across a stretch of nearly one kind, lands close to
// mixed tiles, and slides from there near one of its targets: such
// stretches alternating with random ones, a window or more long, whose X
// density is that of one side's ring or interior. A jump goes 65536
// offsets or more, and lands before the mixed tiles, or less than a window
// into them, when the quiet stretch holds about 3 * side tiles of the
// other kind in every 65536 to 110000. The slides then stop within their
// first group of chunks, or run on to the end of their groups.
std::string tunedStretchesRow(std::mt19937_64& rng, std::size_t length) {
    const auto side = static_cast<double>(256 + rng() % 150);
    const double ring = (4 * side - 4) / (side * side);
    std::uniform_real_distribution<double> jump(65536, 110000);
    std::string row;
    while (row.size() < length) {
        const double q = 3 * side / jump(rng);
        row += randomRow(rng, 120000 + rng() % 80000, rng() % 2 == 1 ? q : 1 - q);
        const double p = rng() % 2 == 1 ? ring : 1 - ring;
        const auto window = static_cast<std::size_t>(side * side);
        row +=
            randomRow(rng, window + rng() % (2 * window), p * std::uniform_real_distribution<double>(0.97, 1.03)(rng));
    }
    row.resize(length);
    return row;
}

// diffCases() / 50 + 2 rows of `lengths` tiles, each made by `make`.
template <typename Make>
void expectLongRows(std::uint64_t seed, std::uniform_int_distribution<std::int64_t> lengths, Make make) {
    std::mt19937_64 rng(envNumber("DIFF_SEED", 20261215) + seed);
    for (std::uint64_t i = diffCases() / 50 + 2; i > 0; --i) {
        const std::int64_t n = lengths(rng);
        ASSERT_NO_FATAL_FAILURE(expectPrefixCount(make(rng, static_cast<std::size_t>(n)), n)) << "case " << i;
    }
}

TEST(PatioDifferentialLong, JumpsThenSlidesNearATarget) {
    expectLongRows(13, std::uniform_int_distribution<std::int64_t>(500000, 900000), tunedStretchesRow);
}

// On a row of one mix, the large sides pass over whole spans of offsets at
// once, by how far the prefix counts stray from that mix, and find their
// matches only where a span strays far: a random row with a few windows of
// large sides planted in it, each holding a target count, sometimes
// where a span of 2^16 offsets begins.
std::string plantedWindowsRow(std::mt19937_64& rng, std::size_t length) {
    std::string row = randomRow(rng, length, std::uniform_real_distribution<double>(0.1, 0.9)(rng));
    const auto largest = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(length)));
    for (std::uint64_t planted = 1 + rng() % 3; planted > 0; --planted) {
        const auto side = static_cast<std::int64_t>(256 + rng() % (largest - 255));
        const auto area = static_cast<std::size_t>(side * side);
        std::size_t at = rng() % (length - area + 1);
        if (rng() % 2 == 1) at = std::min(at / 65536 * 65536, length - area);
        row.replace(at, area, matchingRow(rng, area, side));
    }
    return row;
}

TEST(PatioDifferentialLong, WindowsPlantedInARandomRow) {
    expectLongRows(17, std::uniform_int_distribution<std::int64_t>(300000, 1000000), plantedWindowsRow);
}

// Where the row's mix changes, the walk leaves out little, and the large
// sides go on by jumps, block bounds and slides: rows whose density
// drifts, and rows of quiet and random stretches, with windows planted.
TEST(PatioDifferentialLong, JumpsWhereTheMixChanges) {
    expectLongRows(19, std::uniform_int_distribution<std::int64_t>(200000, 600000),
                   [](std::mt19937_64& rng, std::size_t length) {
                       std::string row = rng() % 2 == 1 ? driftRow(rng, length) : tunedStretchesRow(rng, length);
                       const std::string planted = plantedWindowsRow(rng, length / 2);
                       row.replace(rng() % (length - planted.size() + 1), planted.size(), planted);
                       return row;
                   });
}

// Many large sides keep near one target for long stretches, where the
// rarer kind is sparse: its tiles one every s / 2 or so, for a side s
// from about 450 up, with packed clusters of it that bring a window of s²
// to 4s - 4 and take the count through the target as they pass. Each of
// one or two segments has its own s, jitter and kind; the sides about s
// are counted by the positions of those tiles where their windows hold
// fewer than the set's share (one in 256, or in 128), and slide where
// they hold more, or where the row starts with more X tiles than the
// lists hold: 40000 in 800000.
std::string nearTargetRow(std::mt19937_64& rng, std::size_t length) {
    std::string row = rng() % 3 == 0 ? randomRow(rng, 800000, 0.05) : "";
    for (std::size_t segments = 1 + rng() % 2; segments > 0; --segments) {
        const std::size_t size = (length - row.size()) / segments;
        const double s =
            std::uniform_real_distribution<double>(450, 0.95 * std::sqrt(static_cast<double>(length)))(rng);
        const double jitter = rng() % 2 == 1 ? 0.25 : 0;
        const auto clusters = static_cast<double>(1 + rng() % 2);
        const auto cluster = static_cast<std::size_t>((2 * s - 4) / clusters);
        const double period = s * s / (clusters + std::uniform_real_distribution<double>(0.02, 0.3)(rng));
        const char rare = rng() % 2 == 1 ? 'X' : 'O';
        std::string segment(size, rare == 'X' ? 'O' : 'X');
        std::uniform_real_distribution<double> shake(1 - jitter, 1 + jitter);
        const auto step = [&](double spacing) { return static_cast<std::size_t>(spacing * shake(rng)); };
        for (std::size_t at = step(s / 4); at < size; at += step(s / 2)) segment[at] = rare;
        for (std::size_t at = step(period / 2); at < size; at += step(period))
            for (std::size_t k = at; k < std::min(at + cluster, size); ++k) segment[k] = rare;
        row += segment;
    }
    return row;
}

TEST(PatioDifferentialLong, LargeSidesNearATargetWhereTheRarerKindIsSparse) {
    expectLongRows(23, std::uniform_int_distribution<std::int64_t>(1500000, 2500000), nearTargetRow);
}

// Each piece of 131072 offsets counts at every offset only the small sides
// whose windows keep near a target, and the others where their bounds
// reach one: pieces of random tiles, each of a mix that makes it count a
// different set at every offset (none, sides to 4, 7, 11, 13 and 15), in
// a random order.
std::string piecesOfMixesRow(std::mt19937_64& rng, std::size_t length) {
    constexpr std::array<double, 6> mixes{0.0, 0.02, 0.1, 0.85, 0.5, 0.3};
    std::string row;
    while (row.size() < length) row += randomRow(rng, 131072, mixes[rng() % mixes.size()]);
    row.resize(length);
    return row;
}

TEST(PatioDifferentialLong, PiecesOfDifferentMixes) {
    expectLongRows(23, std::uniform_int_distribution<std::int64_t>(300000, 800000), piecesOfMixesRow);
}

// A piece where the row's walk leaves out every side is passed over whole,
// and the next piece that is counted takes its word counts afresh: rows of
// one kind but for two tiles of the other near the end, so that the walk,
// at the row's own mix, is all but flat until the last piece.
TEST(PatioDifferentialLong, PiecesPassedOverWhole) {
    constexpr std::size_t n = 600000;
    for (const char kind : {'O', 'X'}) {
        std::string row(n, kind);
        row[n - 200] = row[n - 10] = kind == 'O' ? 'X' : 'O';
        RunResult r = run(patio, std::to_string(n) + " " + row + "\n");
        ASSERT_EQ(r.out, std::to_string(prefixOracle(row, n)) + "\n") << "kind " << kind;
    }
}

// The count for the first n tiles of a row that repeats `period`, in
// closed form: the X count of a stretch depends only on its offset modulo
// the period's length.
std::int64_t periodicCount(const std::string& period, std::int64_t n) {
    const auto length = static_cast<std::int64_t>(period.size());
    std::vector<std::int64_t> before(2 * period.size() + 1, 0);  // over the period twice
    for (std::size_t i = 0; i < 2 * period.size(); ++i)
        before[i + 1] = before[i] + (period[i % period.size()] == 'X' ? 1 : 0);
    const std::int64_t perPeriod = before[period.size()];
    std::int64_t count = 0;
    for (std::int64_t side = 3; side * side <= n; ++side) {
        const std::int64_t area = side * side;
        const std::int64_t inner = (side - 2) * (side - 2);
        const std::int64_t ring = 4 * side - 4;
        for (std::int64_t r = 0; r < length && r <= n - area; ++r) {
            const std::int64_t x = area / length * perPeriod + before[static_cast<std::size_t>(r + area % length)] -
                                   before[static_cast<std::size_t>(r)];
            if (x == inner || x == ring) count += (n - area - r) / length + 1;
        }
    }
    return count;
}

// One X in every nine tiles.
const std::string oneInNine = "OOOOXOOOO";

// The sides up to 255 are counted a piece of 131072 offsets at a time:
// rows whose last offsets of side 3, 15, 16 or 255 fall just before, at and
// just after a piece's start.
TEST(PatioDifferentialLong, RowsEndingAtPieceEdges) {
    std::mt19937_64 rng(envNumber("DIFF_SEED", 20261215) + 7);
    constexpr std::int64_t piece = 131072;
    for (std::int64_t side : {3, 15, 16, 255}) {
        for (std::int64_t past : {-1, 0, 1, 63, 64}) {
            const std::int64_t n = piece + side * side - 1 + past;
            const std::string row = rng() % 2 == 1 ? randomRow(rng, static_cast<std::size_t>(n), 0.5)
                                                   : matchingRow(rng, static_cast<std::size_t>(n), side);
            RunResult r = run(patio, std::to_string(n) + " " + row + "\n");
            ASSERT_EQ(r.out, std::to_string(prefixOracle(row, n)) + "\n") << "n " << n;
        }
    }
}

// The largest side fits a row only when n is at least its square: rows of
// n = s^2 tiles for large sides s, and of one tile more and one fewer,
// whose last window of the largest side holds either target.
std::string lastWindowRow(std::mt19937_64& rng, std::int64_t n, std::int64_t side, std::int64_t target) {
    std::string row = randomRow(rng, static_cast<std::size_t>(n - side * side), 0.5);
    std::string last(static_cast<std::size_t>(side * side), 'O');
    std::fill_n(last.begin(), target, 'X');
    std::shuffle(last.begin(), last.end(), rng);
    return row + last;
}

// Both targets' rows for a side s and n = s^2 + past.
void expectLastWindows(std::mt19937_64& rng, std::int64_t s, std::int64_t past) {
    const std::int64_t n = s * s + past;
    const std::int64_t side = past < 0 ? s - 1 : s;
    for (const std::int64_t target : {(side - 2) * (side - 2), 4 * side - 4})
        ASSERT_NO_FATAL_FAILURE(expectPrefixCount(lastWindowRow(rng, n, side, target), n)) << side;
}

TEST(PatioDifferentialLong, TheLargestSidesLastWindow) {
    std::mt19937_64 rng(envNumber("DIFF_SEED", 20261215) + 13);
    for (const std::int64_t s : {256, 257, 300, 512})
        for (const std::int64_t past : {-1, 0, 1}) ASSERT_NO_FATAL_FAILURE(expectLastWindows(rng, s, past));
}

// A jump from a window of side 300 (90000 tiles, targets 88804 and 1196)
// guesses how far the count cannot reach a target: where the tiles that
// enter and leave over the jump could just close the distance, the jump
// must not be taken, as a window within it matches. `xs` are the row's
// stretches of X, the rest of the 300000 tiles other: the first window
// holds 400 X tiles, 796 from the target above, and 796 X tiles enter
// first; or it holds 43196, 42000 above the target below, and the first
// 42000 of them leave first.
TEST(PatioDifferentialLong, AJumpStopsShortOfAMatchAtItsGuessEdge) {
    struct Stretch {
        std::size_t from;
        std::size_t length;
    };
    const std::vector<std::vector<Stretch>> rows = {
        {{89600, 400}, {90000, 796}},
        {{0, 42000}, {90000 - 1196, 1196}},
    };
    for (const auto& xs : rows) {
        std::string row(300000, 'O');
        for (const Stretch& x : xs) std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(x.from), x.length, 'X');
        ASSERT_NO_FATAL_FAILURE(expectPrefixCount(row, 300000)) << xs[0].from;
    }
}

// The X counts are sampled every 512 tiles, and whole blocks of offsets are
// passed over by what the samples bound. Those bounds are met exactly where
// blocks are of one kind, or change kind once: rows made of such blocks.
std::string wholeBlockRow(std::mt19937_64& rng, std::size_t length) {
    std::string row;
    while (row.size() < length) {
        std::string block(512, 'O');
        const std::size_t cut = rng() % 513;
        switch (rng() % 5) {
            case 0:
                break;
            case 1:
                block.assign(512, 'X');
                break;
            case 2:
                std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut), 'X');
                break;
            case 3:
                std::fill(block.begin() + static_cast<std::ptrdiff_t>(cut), block.end(), 'X');
                break;
            default:
                block = randomRow(rng, 512, std::uniform_real_distribution<double>(0, 1)(rng));
                break;
        }
        row += block;
    }
    row.resize(length);
    return row;
}

TEST(PatioDifferentialLong, RowsOfWholeBlocks) {
    std::uint64_t total = diffCases() / 10 + 1;
    std::mt19937_64 rng(envNumber("DIFF_SEED", 20261215) + 11);
    std::uniform_real_distribution<double> logLength(std::log(2000.0), std::log(200000.0));
    for (std::uint64_t i = 0; i < total; ++i) {
        auto n = static_cast<std::int64_t>(std::exp(logLength(rng)));
        const std::string row = wholeBlockRow(rng, static_cast<std::size_t>(n));
        ASSERT_NO_FATAL_FAILURE(expectPrefixCount(row, n)) << "case " << i;
    }
}

// Runs patio on the first n tiles of such a row, streamed a block at a
// time.
RunResult runPeriodic(const std::string& period, std::int64_t n) {
    std::string block;
    while (block.size() < (std::size_t{1} << 20)) block += period;  // whole periods
    auto left = static_cast<std::uint64_t>(n);
    RunOptions o;
    o.input = std::to_string(n) + "\n";
    o.more = [&](std::string& piece) {
        if (left == 0) return false;
        std::size_t take = std::min<std::uint64_t>(left, block.size());
        piece.assign(block, 0, take);
        left -= take;
        if (left == 0) piece += "\n";
        return true;
    };
    return run(patio, o);
}

// The offsets are scanned in bands of 2^24, every side through one band
// before the next: a row of two bands and a part of a third.
TEST(PatioLargest, CountsAcrossBands) {
    constexpr std::int64_t n = (std::int64_t{1} << 25) + 12345;
    RunResult r = runPeriodic(oneInNine, n);
    EXPECT_EQ(r.out, std::to_string(periodicCount(oneInNine, n)) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
}

// The sides near one that matches everywhere slide the whole row, through
// the end of a band and on in the next.
TEST(PatioLargest, SlidesAcrossBands) {
    std::mt19937_64 rng(envNumber("DIFF_SEED", 20261215) + 17);
    constexpr std::int64_t side = 260;
    const std::string period = matchingRow(rng, static_cast<std::size_t>(side * side), side);
    const std::int64_t n = (std::int64_t{1} << 24) + (std::int64_t{1} << 22) + side;
    RunResult r = runPeriodic(period, n);
    EXPECT_EQ(r.out, std::to_string(periodicCount(period, n)) + "\n") << "side " << side;
    EXPECT_EQ(r.exitCode, 0);
}

// A side near a target, counted by the positions of the rarer kind's
// tiles, through the end of a band and on in the next: a tile of one kind
// in every 600, whose windows of side 2398 hold 4s - 4 of them, or one
// more or less, and whose neighbours' come within a few. Two bands' tiles
// are more than the lists hold, so the next band's go where the last's
// were.
TEST(PatioLargest, CountsByTheRarerTilesAcrossBands) {
    const std::int64_t n = (std::int64_t{1} << 25) + 4000;
    for (const char rare : {'X', 'O'}) {
        std::string period(600, rare == 'X' ? 'O' : 'X');
        period[300] = rare;
        RunResult r = runPeriodic(period, n);
        EXPECT_EQ(r.out, std::to_string(periodicCount(period, n)) + "\n") << rare;
        EXPECT_EQ(r.exitCode, 0);
    }
}

// Where a long row's mix drifts, the spans of 2^19 offsets and more pass
// over the windows of the large sides by their own mix, where the mix of
// the whole row leaves in too much; shorter rows leave the spans below to
// decide. Two rows of 6 * 10^6 tiles, checked by prefix sums.
TEST(PatioLargest, PassesLongSpansByTheirOwnMix) {
    std::mt19937_64 rng(envNumber("DIFF_SEED", 20261215) + 29);
    constexpr std::int64_t n = 6000000;
    for (int row = 0; row < 2; ++row) ASSERT_NO_FATAL_FAILURE(expectPrefixCount(driftRow(rng, n), n)) << "row " << row;
}

// The largest n, on that row. Every stretch of side 3 matches, and most of
// side 35, so the count passes 2^31.
TEST(PatioLargest, CountsBeyond32BitsOnTheLargestRow) {
#ifdef SANITIZED
    GTEST_SKIP() << "takes minutes under the sanitizers; the release build runs it";
#endif
#ifdef COVERAGE_BUILD
    GTEST_SKIP() << "takes minutes unoptimized; the release build runs it";
#endif
    constexpr std::int64_t n = 2147483647;
    const std::int64_t expected = periodicCount(oneInNine, n);
    ASSERT_GT(expected, std::int64_t{1} << 31);
    RunResult r = runPeriodic(oneInNine, n);
    EXPECT_EQ(r.out, std::to_string(expected) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
