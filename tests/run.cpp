#include "run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void makePipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throwErrno("pipe2");
}

// Child side: `target` becomes the file at `path`, or else the pipe end.
void redirectOutput(const std::string& path, int pipeEnd, int target) {
    const int fd = path.empty() ? pipeEnd : ::open(path.c_str(), O_WRONLY);
    if (fd < 0 || ::dup2(fd, target) < 0) ::_exit(126);
}

// Child side: only async-signal-safe calls between fork and exec. `argv`
// is the emulator's words, if any, then the program.
[[noreturn]] void startChild(char* const* argv, const RunOptions& options, int in[2], int out[2], int err[2]) {
    ::signal(SIGPIPE, options.ignoreSigpipe ? SIG_IGN : SIG_DFL);
    if (options.closeStdin) {
        ::close(STDIN_FILENO);
    } else if (!options.stdinPath.empty()) {
        int fd = ::open(options.stdinPath.c_str(), O_RDONLY);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ::_exit(126);
    } else if (options.stdinFd >= 0) {
        if (::dup2(options.stdinFd, STDIN_FILENO) < 0) ::_exit(126);
    } else if (::dup2(in[0], STDIN_FILENO) < 0) {
        ::_exit(126);
    }
    redirectOutput(options.stdoutPath, out[1], STDOUT_FILENO);
    redirectOutput(options.stderrPath, err[1], STDERR_FILENO);
    if (options.addressSpace != 0) {
        rlimit limit{options.addressSpace, options.addressSpace};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    ::execvp(argv[0], argv);
    ::_exit(127);
}

// The command line that runs `exe`: the emulator's words, split at
// spaces, then the program and its arguments.
std::vector<std::string> commandLine(const std::string& exe, const std::vector<std::string>& arguments) {
    std::vector<std::string> words;
    std::istringstream split(emulator());
    for (std::string word; split >> word;) words.push_back(word);
    words.push_back(exe);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// Writes all of the input, then closes the pipe. A reader that has gone
// (EPIPE) ends the writing quietly: the program may stop early.
void feed(int fd, const RunOptions& options) {
    auto put = [fd](const char* data, std::size_t size) {
        while (size > 0) {
            ssize_t wrote = ::write(fd, data, size);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) return false;
            data += wrote;
            size -= static_cast<std::size_t>(wrote);
        }
        return true;
    };
    const std::string& input = options.input;
    std::size_t step = options.chunk == 0 ? input.size() : options.chunk;
    bool open = true;
    for (std::size_t at = 0; open && at < input.size(); at += step) {
        if (at != 0 && options.pause.count() > 0) std::this_thread::sleep_for(options.pause);
        open = put(input.data() + at, std::min(step, input.size() - at));
    }
    std::string piece;
    while (open && options.more && options.more(piece)) {
        open = put(piece.data(), piece.size());
        piece.clear();
    }
    ::close(fd);
}

// Drains stdout and stderr together, so that neither pipe fills and blocks
// the child.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    if (outFd < 0) {
        fds[0].fd = -1;
        --open;
    }
    char buf[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throwErrno("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buf, static_cast<std::size_t>(got));
            }
        }
    }
}

}  // namespace

RunResult run(const std::string& exe, const RunOptions& options) {
    // The test process writes into pipes whose reader may exit early.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    int err[2];
    makePipe(in);
    makePipe(out);
    makePipe(err);
    if (options.stdoutReaderGone) {
        // Closed before the fork, so that no process ever holds the reader.
        ::close(out[0]);
        out[0] = -1;
    }
    // Made before the fork: the child may only make async-signal-safe calls.
    std::vector<std::string> words = commandLine(exe, options.arguments);
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) throwErrno("fork");
    if (pid == 0) startChild(argv.data(), options, in, out, err);

    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    std::thread writer;
    if (options.closeStdin || !options.stdinPath.empty() || options.stdinFd >= 0) ::close(in[1]);
    else writer = std::thread(feed, in[1], std::cref(options));
    if (options.started) options.started(pid);

    RunResult result;
    int outFd = out[0];
    if (!options.stdoutPath.empty() && outFd >= 0) {
        ::close(outFd);
        outFd = -1;
    }
    drain(outFd, err[0], result.out, result.err);
    if (writer.joinable()) writer.join();

    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) throwErrno("wait4");
    }
    result.peakKiB = usage.ru_maxrss;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

namespace {

// The environment variable's text; empty where it is unset.
std::string envText(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? text : "";
}

}  // namespace

std::string emulator() {
    std::string command = envText("RUN_EMULATOR");
    if (!command.empty()) return command;
    const std::string cpu = envText("RUN_CPU");
    if (!cpu.empty()) return "qemu-x86_64 -cpu " + cpu;
#ifdef PROGRAM_EMULATOR
    return PROGRAM_EMULATOR;  // the programs are built for another architecture
#else
    return "";
#endif
}

std::string program(const char* variable, const std::string& built) {
    std::string other = envText(variable);
    return other.empty() ? built : other;
}

RunResult run(const std::string& exe, const std::string& input) {
    RunOptions options;
    options.input = input;
    return run(exe, options);
}
