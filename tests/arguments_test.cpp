// The command line, the same for both programs: --help and --version
// answer on stdout without reading stdin, and any other argument is a
// usage error, status 2, before a byte of input is read.

#include <gtest/gtest.h>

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

// The set that each emulated x86 model gets, or empty when the programs
// run natively.
std::string modelKernels() {
    const char* cpu = std::getenv("RUN_CPU");
    const std::string model = cpu != nullptr ? cpu : "";
    if (model == "Conroe") return "x86-64 SSE2";
    if (model == "Nehalem") return "x86-64 SSE2 with popcount";
    if (model == "max") return "x86-64 AVX2";
    return "";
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
    const std::string model = modelKernels();
    EXPECT_TRUE(model.empty() || kernels == model + "\n") << kernels << " under " << model;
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
