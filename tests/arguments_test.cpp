// The command line, the same for both programs: --help and --version
// answer on stdout without reading stdin, and any other argument is a
// usage error, status 2, before a byte of input is read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "run.hpp"

namespace {

struct Program {
    std::string name;
    std::string exe;
    std::string input;  // a valid input, which no answer may count
};

std::ostream& operator<<(std::ostream& os, const Program& p) { return os << p.name; }

const Program programs[] = {
    {"patio", PATIO_EXE, "9 XXXXOXXXX\n"},
    {"journals", JOURNALS_EXE, "a.b\n"},
};

class Arguments : public testing::TestWithParam<Program> {};

RunResult runWith(const Program& p, std::vector<std::string> arguments) {
    RunOptions o;
    o.arguments = std::move(arguments);
    o.input = p.input;
    return run(p.exe, o);
}

TEST_P(Arguments, HelpPrintsUsage) {
    const Program& p = GetParam();
    RunResult r = runWith(p, {"--help"});
    EXPECT_EQ(r.out.rfind("Usage: " + p.name + " [--help | --version] < INPUT\n", 0), 0U) << r.out;
    EXPECT_NE(r.out.find("Exit status:"), std::string::npos);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
}

#ifndef HIGHEST_SET
#define HIGHEST_SET ""
#endif

// The x86-64 sets by the keys that HIGHEST_SET takes, lowest first, and
// the name that --version gives, or its start: patio's AVX-512 set names
// more than journals'.
struct X86Set {
    std::string key;
    std::string name;
};
const X86Set x86Sets[] = {{"sse2", "x86-64 SSE2\n"},
                          {"sse2-popcount", "x86-64 SSE2 with popcount\n"},
                          {"avx2", "x86-64 AVX2\n"},
                          {"avx512", "x86-64 AVX-512"}};
constexpr std::size_t noSet = 4;

std::size_t rankOfKey(const std::string& key) {
    for (std::size_t k = 0; k < noSet; ++k)
        if (x86Sets[k].key == key) return k;
    return noSet;
}

std::size_t rankOfKernels(const std::string& kernels) {
    for (std::size_t k = noSet; k-- > 0;)
        if (kernels.rfind(x86Sets[k].name, 0) == 0) return k;
    return noSet;
}

// The set that each emulated x86 model gets, lowered to the build's cap,
// or noSet when the programs run natively.
std::size_t modelRank() {
    const char* cpu = std::getenv("RUN_CPU");
    const std::string model = cpu != nullptr ? cpu : "";
    const std::size_t cap = rankOfKey(HIGHEST_SET);
    if (model == "Conroe") return std::min<std::size_t>(0, cap);
    if (model == "Nehalem") return std::min<std::size_t>(1, cap);
    if (model == "max") return std::min<std::size_t>(2, cap);
    return noSet;
}

// The second line names the kernels this processor gets: one of the sets
// the programs have, never empty.
TEST_P(Arguments, VersionPrintsTheVersionAndTheKernels) {
    const Program& p = GetParam();
    RunResult r = runWith(p, {"--version"});
    const std::string first = p.name + " " PROGRAM_VERSION "\nkernels: ";
    ASSERT_EQ(r.out.rfind(first, 0), 0U) << r.out;
    const std::string kernels = r.out.substr(first.size());
    EXPECT_TRUE(kernels.rfind("x86-64 ", 0) == 0 || kernels == "arm64 NEON\n" || kernels == "portable\n") << kernels;
    EXPECT_EQ(kernels.find('\n'), kernels.size() - 1);
    const std::size_t model = modelRank();
    EXPECT_TRUE(model == noSet || rankOfKernels(kernels) == model) << kernels << " under " << std::getenv("RUN_CPU");
    // A capped build takes no set above its cap.
    const std::size_t cap = rankOfKey(HIGHEST_SET);
    EXPECT_TRUE(cap == noSet || rankOfKernels(kernels) <= cap) << kernels << " capped at " << HIGHEST_SET;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
}

// An operand, an unknown option, or a good option beside a bad one: one
// line on stderr naming the first bad one, nothing on stdout, status 2.
TEST_P(Arguments, AnyOtherArgumentIsAUsageError) {
    const Program& p = GetParam();
    struct Line {
        std::vector<std::string> arguments;
        std::string bad;
    };
    const Line lines[] = {
        {{"examples/input.in"}, "examples/input.in"},
        {{"-"}, "-"},
        {{"--"}, "--"},
        {{"-h"}, "-h"},
        {{"--helps"}, "--helps"},
        {{""}, ""},
        {{"--help", "extra"}, "extra"},
        {{"extra", "--version"}, "extra"},
    };
    for (const Line& line : lines) {
        RunResult r = runWith(p, line.arguments);
        EXPECT_EQ(r.out, "") << line.bad;
        EXPECT_EQ(r.err, p.name + ": unexpected argument '" + line.bad + "'; try '" + p.name + " --help'\n");
        EXPECT_EQ(r.exitCode, 2) << line.bad;
    }
}

std::string programName(const testing::TestParamInfo<Program>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, Arguments, testing::ValuesIn(programs), programName);

}  // namespace
