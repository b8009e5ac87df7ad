// patio, run as a user runs it: stdin bytes in; stdout, stderr and status out.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "generate.hpp"
#include "run.hpp"

namespace {

using namespace std::string_literals;

const std::string patio = PATIO_EXE;

struct Case {
    const char* name;
    std::string input;
    std::string out;
    std::string err = "";
    int status = 0;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

std::string shortRow(std::int64_t have, std::int64_t n) {
    return "patio: the row has " + std::to_string(have) + " tiles, fewer than n = " +
           std::to_string(n) + "\n";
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
    {"beyond_32_bits", "2147483648 XXXXOXXXX", "",
     "patio: n = 2147483648 is larger than 2147483647\n", 1},
    {"far_beyond_32_bits", "000123456789012345678901234567890 X", "",
     "patio: n = 123456789012345678901234... is larger than 2147483647\n", 1},
    {"missing_row", "9", "", shortRow(0, 9), 1},
    {"missing_row_newline", "9\n", "", shortRow(0, 9), 1},
    {"row_cut_by_whitespace", "9 XXXX XXXXO", "", shortRow(4, 9), 1},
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

// ---- faults of the environment ----------------------------------------------

TEST(PatioFault, FullStdoutIsAnError) {
    RunOptions o;
    o.input = "9 XXXXOXXXX\n";
    o.stdoutPath = "/dev/full";
    RunResult r = run(patio, o);
    EXPECT_EQ(r.err, "patio: cannot write the count: No space left on device\n");
    EXPECT_EQ(r.exitCode, 1);
}

TEST(PatioFault, DirectoryStdinIsAnError) {
    RunOptions o;
    o.stdinPath = "/";
    RunResult r = run(patio, o);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "patio: cannot read standard input: Is a directory\n");
    EXPECT_EQ(r.exitCode, 1);
}

TEST(PatioFault, ClosedStdinIsAnError) {
    RunOptions o;
    o.closeStdin = true;
    RunResult r = run(patio, o);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "patio: cannot read standard input: Bad file descriptor\n");
    EXPECT_EQ(r.exitCode, 1);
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

// ---- differential test against a brute-force oracle ----------------------

// Counts the X tiles of every stretch of every side directly.
std::int64_t oracle(const std::string& row, std::int64_t n) {
    std::int64_t count = 0;
    for (std::int64_t side = 3; side * side <= n; ++side) {
        std::int64_t area = side * side, inner = (side - 2) * (side - 2), ring = 4 * side - 4;
        for (std::int64_t start = 0; start + area <= n; ++start) {
            std::int64_t x = 0;
            for (std::int64_t i = start; i < start + area; ++i) x += row[static_cast<std::size_t>(i)] == 'X';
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
    auto x = static_cast<std::size_t>(rng() % 2 ? (side - 2) * (side - 2) : 4 * side - 4);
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
        if (rng() % 2) continue;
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
    std::size_t length = static_cast<std::size_t>(n) + (rng() % 2 ? rng() % 40 : 0);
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
    std::string lead = rng() % 2 ? randomSpace(rng, 0) : "";
    // Without a separator the row must not begin with a digit, which would
    // continue n.
    bool glued = rng() % 8 == 0 && !row.empty() && (row[0] < '0' || row[0] > '9');
    std::string separator = glued ? "" : randomSpace(rng, 1);
    std::string tail = rng() % 2 ? randomSpace(rng, 1) + "XXXXOXXXX" : "";
    return {lead + number + separator + row + tail, row, n};
}

class PatioDifferential : public testing::TestWithParam<Shape> {};

TEST_P(PatioDifferential, MatchesBruteForce) {
    std::uint64_t total = envNumber("DIFF_CASES", 700);
    std::uint64_t seed = envNumber("DIFF_SEED", 20261215) + static_cast<std::uint64_t>(GetParam());
    std::mt19937_64 rng(seed);
    for (std::uint64_t i = 0; i < total; ++i) {
        Generated g = generate(rng, GetParam());
        RunResult r = run(patio, g.input);
        std::string expected = std::to_string(oracle(g.row, g.n)) + "\n";
        ASSERT_EQ(r.out, expected) << "case " << i << " seed " << seed << " n " << g.n
                                   << " input " << testing::PrintToString(g.input.substr(0, 200));
        ASSERT_EQ(r.exitCode, 0);
        ASSERT_EQ(r.err, "");
    }
}

const char* name(Shape shape) {
    switch (shape) {
        case Shape::density: return "Density";
        case Shape::matching: return "MatchingSide";
        case Shape::bytes: return "AnyBytes";
    }
    return "Unknown";
}

void PrintTo(Shape shape, std::ostream* os) { *os << name(shape); }
std::string shapeName(const testing::TestParamInfo<Shape>& info) { return name(info.param); }

INSTANTIATE_TEST_SUITE_P(Shapes, PatioDifferential,
                         testing::Values(Shape::density, Shape::matching, Shape::bytes), shapeName);

}  // namespace
