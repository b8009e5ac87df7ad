// journals: count the runs of entries that differ from the first.
//
// Standard input holds one token, after any leading whitespace. Its bytes at
// even offsets are the entries, and the entry at offset 0 is the reference.
// The count is the number of maximal runs of consecutive later entries that
// differ from the reference, written as one decimal line.
//
// The token has no length limit, so it is never held: standard input is
// scanned block by block, and only the scan's state crosses a block edge
// (scan.hpp); the chunk kernel is the best of this machine's (sets.hpp).
//
// The run: read a block, scan it, until whitespace ends the token or the
// input ends; hand back what was read past the token; write the count.

#include <array>
#include <cstdint>
#include <string_view>

#include "../common/bytes.hpp"
#include "../common/process.hpp"
#include "../common/sets.hpp"
#include "scan.hpp"
#include "sets.hpp"

namespace {

constexpr std::string_view programName = "journals";

// ---- the choice of chunk kernel ----------------------------------------------

// The chunk kernel this processor gets, and its name for --version.
struct ScanChoice {
    ChunkKernel chunks;
    std::string_view name;
};

ScanChoice chosenScan() {
    return firstThatRuns(ScanSets{}, []<class Set>(std::type_identity<Set> /*set*/) {
        return ScanChoice{.chunks = Set::chunks, .name = Set::name};
    });
}

// ---- the scan of standard input --------------------------------------------

// The scan of standard input as it goes: the scan state, whether the
// reference has been seen, and the kernel for this processor.
struct Reader {
    Scan scan;
    bool started = false;
    ChunkKernel chunks = chosenScan().chunks;
};

// Feeds the next bytes of standard input: leading whitespace, the
// reference, then the entries. Returns how many bytes were the token's, or
// fewer than size when whitespace ended it there.
std::size_t feed(Reader& reader, const unsigned char* bytes, std::size_t size) {
    std::size_t at = 0;
    if (!reader.started) {
        while (at < size && isSpace(bytes[at])) ++at;
        if (at == size) return size;
        reader.scan.reference = bytes[at++];
        reader.scan.odd = true;
        reader.started = true;
    }
    // A run is counted where it starts: at an entry that differs from the
    // reference after one that equalled it. The chunk kernel takes whole
    // chunks, the byte scan the rest up to the whitespace.
    at += reader.chunks(reader.scan, bytes + at, size - at);
    return at + scanBytes(reader.scan, bytes + at, size - at);
}

// Streams standard input up to the whitespace or end of input that ends
// the token.
std::uint64_t countRuns() {
    Reader reader;
    // Static, as the run allocates nothing whatever the token's length, and
    // out of the stack, whose limit may be small.
    alignas(4096) static std::array<unsigned char, readSize> buf;
    for (std::size_t size; (size = readBlock(programName, buf.data())) > 0;) {
        const std::size_t taken = feed(reader, buf.data(), size);
        if (taken < size) {
            handBack(size - taken);
            break;
        }
    }
    return reader.scan.runs;
}

// ---- arguments -----------------------------------------------------------

constexpr std::string_view usage = "Usage: journals [--help | --version] < INPUT\n"
                                   "Read one token from standard input, take its bytes at even offsets as\n"
                                   "entries, and print how many maximal runs of later entries differ from\n"
                                   "the first.\n"
                                   "\n"
                                   "  --help     print this help and exit\n"
                                   "  --version  print the version and the kernels this processor runs, and exit\n"
                                   "\n"
                                   "Exit status: 0 when the count is written, 1 on a failed read or write,\n"
                                   "2 on a bad argument.\n";

}  // namespace

int main(int argc, char** argv) {
    if (answerArguments(
            programName, usage, [] { return chosenScan().name; }, argc, argv))
        return 0;
    writeCount(programName, countRuns());
    return 0;
}
