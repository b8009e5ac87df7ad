// Runs a built program as a user would: given stdin bytes in, stdout, stderr
// and the exit status out.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct RunOptions {
    // The program's arguments, after its name.
    std::vector<std::string> arguments;
    std::string input;
    // Write stdin in pieces of this many bytes, pausing between them; 0 writes
    // it in one go.
    std::size_t chunk = 0;
    std::chrono::milliseconds pause{0};
    // Called after input is written, until it returns false; each call
    // appends more stdin bytes to its argument. For inputs too large to hold.
    std::function<bool(std::string&)> more;
    // Instead of a pipe: stdin opened from this path, or closed altogether.
    std::string stdinPath;
    bool closeStdin = false;
    // Instead of a pipe: this open descriptor, shared with the caller, who
    // then sees where the program left its offset.
    int stdinFd = -1;
    // Instead of a pipe: stdout opened for writing on this path.
    std::string stdoutPath;
    // Instead of a pipe: stderr opened for writing on this path; err is then
    // empty.
    std::string stderrPath;
    // stdout is a pipe whose reader has already gone, as in `| head -c0`.
    bool stdoutReaderGone = false;
    // The child starts with SIGPIPE ignored, as under some shells and
    // services; otherwise it has the default action.
    bool ignoreSigpipe = false;
    // RLIMIT_AS for the child, in bytes; 0 leaves it unlimited.
    rlim_t addressSpace = 0;
    // Called with the child's pid once it has started, before its output
    // is read: to change its input under it.
    std::function<void(pid_t)> started;
};

struct RunResult {
    std::string out;
    std::string err;
    int exitCode = -1;  // -1 when ended by a signal
    int signal = 0;     // the signal that ended it, or 0
    long peakKiB = 0;   // the child's peak resident set, in KiB
};

// Under RUN_CPU=MODEL the program runs in qemu-x86_64 as that processor
// model (Conroe, Nehalem, max), so that the kernels it picks for older
// processors run here too. Under RUN_EMULATOR=COMMAND it runs in that
// command, such as "qemu-aarch64 -L /usr/aarch64-linux-gnu" for a program
// built for another architecture; a test build for such programs starts
// them in its emulator by default.
RunResult run(const std::string& exe, const RunOptions& options = {});
// The emulator the programs run in, as one command line, or empty when
// they run natively.
std::string emulator();
// The program to run: `built`, or the one that the environment variable
// `variable` names, for a test run against another build of it.
std::string program(const char* variable, const std::string& built);
RunResult run(const std::string& exe, const std::string& input);
