// Faults of the environment, the same for both programs: a failed read or
// write is one line on stderr and status 1, never a count that looks like
// success.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "run.hpp"

namespace {

struct Program {
    std::string name;
    std::string exe;
    std::string input;     // a small valid input
    std::string bigInput;  // one that takes the program a moment
};

std::ostream& operator<<(std::ostream& os, const Program& p) { return os << p.name; }

const Program programs[] = {
    {"patio", PATIO_EXE, "9 XXXXOXXXX\n", "1000000 " + std::string(1000000, 'X') + "\n"},
    {"journals", JOURNALS_EXE, "a.b\n", std::string(1000000, 'a') + "b\n"},
};

class Fault : public testing::TestWithParam<Program> {};

// A failing environment, and the message after the program's name that it
// must give: none where stderr cannot take one and only the status tells.
// Empty paths leave stdin, stdout or stderr a pipe.
struct FaultCase {
    const char* name = "";
    std::string stdinPath = {};
    std::string stdoutPath = {};
    std::string stderrPath = {};
    bool closeStdin = false;
    const char* message = nullptr;
};

const FaultCase faultCases[] = {
    {.name = "full stdout", .stdoutPath = "/dev/full", .message = "cannot write the count: No space left on device"},
    {.name = "a directory as stdin", .stdinPath = "/", .message = "cannot read standard input: Is a directory"},
    {.name = "a failure with full stderr", .stdinPath = "/", .stderrPath = "/dev/full", .message = nullptr},
    {.name = "closed stdin", .closeStdin = true, .message = "cannot read standard input: Bad file descriptor"},
};

TEST_P(Fault, AFailingEnvironmentIsOneLineAndStatusOne) {
    const Program& p = GetParam();
    for (const FaultCase& c : faultCases) {
        SCOPED_TRACE(c.name);
        RunOptions o;
        o.input = p.input;
        o.stdinPath = c.stdinPath;
        o.stdoutPath = c.stdoutPath;
        o.stderrPath = c.stderrPath;
        o.closeStdin = c.closeStdin;
        const RunResult r = run(p.exe, o);
        EXPECT_EQ(r.out, "");
        if (c.message != nullptr) {
            EXPECT_EQ(r.err, p.name + ": " + c.message + "\n");
        }
        EXPECT_EQ(r.exitCode, 1);
    }
}

// A reader that has gone, as in `program < big | head -c0`: the program may
// die of SIGPIPE, as standard tools do, or, with SIGPIPE ignored, report the
// failed write. It must never claim success.
// The EXPECT macros' hidden branches are what the complexity check counts.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TEST_P(Fault, GoneReaderIsNeverSuccess) {
    const Program& p = GetParam();
    for (bool ignored : {false, true}) {
        RunOptions o;
        o.input = p.bigInput;
        o.stdoutReaderGone = true;
        o.ignoreSigpipe = ignored;
        RunResult r = run(p.exe, o);
        if (ignored) {
            EXPECT_EQ(r.err, p.name + ": cannot write the count: Broken pipe\n");
            EXPECT_EQ(r.exitCode, 1);
        } else {
            EXPECT_EQ(r.signal, SIGPIPE);
        }
    }
}

std::string programName(const testing::TestParamInfo<Program>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Programs, Fault, testing::ValuesIn(programs), programName);

// The emulated runs cover the processors up to AVX2; the AVX-512 kernels
// run only where this processor has AVX-512, and patio's AVX-512 set only
// where it has VBMI, VPOPCNTDQ and DQ too. A machine without them says so
// here rather than passing silently.
TEST(ProcessorPaths, NativeRunsCoverAvx512) {
    if (!emulator().empty()) GTEST_SKIP() << "emulated run";
#if defined(PORTABLE_ONLY)
    GTEST_SKIP() << "the programs are built with the portable kernels only";
#elif defined(__x86_64__)
#ifdef HIGHEST_SET
    if (std::string(HIGHEST_SET) != "avx512") GTEST_SKIP() << "the build takes no set above " HIGHEST_SET;
#endif
    if (!__builtin_cpu_supports("avx512bw") || !__builtin_cpu_supports("avx512vl"))
        GTEST_SKIP() << "this processor has no AVX-512BW/VL and qemu emulates none: the AVX-512 kernels are not run";
    if (!__builtin_cpu_supports("avx512vbmi") || !__builtin_cpu_supports("avx512vpopcntdq") ||
        !__builtin_cpu_supports("avx512dq"))
        GTEST_SKIP() << "this processor has no AVX-512 VBMI, VPOPCNTDQ and DQ, and qemu emulates none: patio's "
                        "AVX-512 set is not run";
#else
    GTEST_SKIP() << "not an x86-64 machine: the programs have one set of kernels here";
#endif
}

}  // namespace
