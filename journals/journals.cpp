// journals: count the runs of entries that differ from the first.
//
// Standard input holds one token, after any leading whitespace. Its bytes at
// even offsets are the entries, and the entry at offset 0 is the reference.
// The count is the number of maximal runs of consecutive later entries that
// differ from the reference, written as one decimal line.
//
// The token has no length limit, so it is never held: standard input is
// scanned block by block, and only the scan's state crosses a block edge.

#include <emmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t blockSize = std::size_t{1} << 18;

// ---- failure -------------------------------------------------------------

// Writes "journals: <what>" to stderr and exits 1.
[[noreturn]] void fail(std::string_view what) {
    std::string line = "journals: " + std::string(what) + "\n";
    for (std::size_t done = 0; done < line.size();) {
        ssize_t wrote = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    ::_exit(1);
}

[[noreturn]] void failWithErrno(std::string_view what, int error) {
    fail(std::string(what) + ": " + std::strerror(error));
}

// ---- input ---------------------------------------------------------------

// Fills buf with the next block and returns its size; 0 at end of input. A
// short read is a normal block.
std::size_t readBlock(unsigned char* buf) {
    for (;;) {
        ssize_t got = ::read(STDIN_FILENO, buf, blockSize);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) failWithErrno("cannot read standard input", errno);
    }
}

bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ---- count ---------------------------------------------------------------

// All that one block hands to the next.
struct Scan {
    unsigned char reference = 0;
    bool odd = false;        // the next byte is at an odd offset
    bool lastEqual = true;   // the last entry equalled the reference
    std::uint64_t runs = 0;  // a token of a few GB can hold more than 2^31 runs
};

// Whitespace bytes of v as 0xFF lanes. Tab to carriage return are
// 0x09..0x0D: v - 9 is then at most 4, unsigned.
[[gnu::always_inline]] inline __m128i spaceLanes(__m128i v) {
    __m128i control = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
    __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8(4)), control);
    return _mm_or_si128(isControl, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
}

[[gnu::always_inline]] inline std::uint64_t laneBits(__m128i lanes, unsigned quarter) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lanes))} << (16 * quarter);
}

// Counts the run starts in whole 64-byte chunks, until the first chunk that
// holds whitespace, and returns the bytes done. With the entries of a chunk
// as a bit mask, the entry before each one sits two bits lower, so the
// starts are the differing entries whose bit two below is an equal entry;
// the last entry of a chunk, bit 62 or 63, carries into bit 0 or 1 of the
// next. Chunks are of even length, so the parity of the entry bits holds.
[[gnu::always_inline]] inline std::size_t scanChunks(Scan& scan, const unsigned char* bytes, std::size_t size) {
    constexpr std::uint64_t evenBits = 0x5555555555555555;
    const std::uint64_t entries = scan.odd ? evenBits << 1 : evenBits;
    const __m128i reference = _mm_set1_epi8(static_cast<char>(scan.reference));
    std::uint64_t carry = scan.lastEqual ? entries & 3 : 0;
    std::uint64_t runs = 0;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        __m128i spaces = _mm_setzero_si128();
        std::uint64_t equal = 0;
        for (unsigned q = 0; q < 4; ++q) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16 * q));
            spaces = _mm_or_si128(spaces, spaceLanes(v));
            equal |= laneBits(_mm_cmpeq_epi8(v, reference), q);
        }
        if (_mm_movemask_epi8(spaces) != 0) break;
        equal &= entries;
        runs += static_cast<std::uint64_t>(std::popcount(entries & ~equal & (equal << 2 | carry)));
        carry = equal >> 62;
    }
    scan.runs += runs;
    scan.lastEqual = carry != 0;
    return at;
}

// One byte at a time, for the bytes that whole chunks leave: the chunk
// where the token ends, and the tail of a block.
std::size_t scanBytes(Scan& scan, const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char c = bytes[i];
        if (isSpace(c)) return i;
        if (!scan.odd) {
            bool equal = c == scan.reference;
            scan.runs += !equal && scan.lastEqual;
            scan.lastEqual = equal;
        }
        scan.odd = !scan.odd;
    }
    return size;
}

// Scans the token bytes that follow the reference. A run is counted where it
// starts: at an entry that differs from the reference after one that
// equalled it. Returns the offset of the whitespace byte that ends the
// token, or size when the token goes on.
[[gnu::always_inline]] inline std::size_t scanToken(Scan& scan, const unsigned char* bytes, std::size_t size) {
    std::size_t done = scanChunks(scan, bytes, size);
    return done + scanBytes(scan, bytes + done, size - done);
}

// The scan is compiled twice: for processors with a popcount instruction,
// and for the rest.
__attribute__((target("popcnt"))) std::size_t scanWithPopcount(Scan& scan, const unsigned char* bytes,
                                                                std::size_t size) {
    return scanToken(scan, bytes, size);
}

std::size_t scanPlain(Scan& scan, const unsigned char* bytes, std::size_t size) {
    return scanToken(scan, bytes, size);
}

// Streams standard input: leading whitespace, the reference, then the
// entries up to the whitespace or end of input that ends the token.
std::uint64_t countRuns() {
    // On the stack: the run allocates nothing, whatever the token's length.
    alignas(64) unsigned char buf[blockSize];
    Scan scan;
    bool started = false;
    const bool popcount = __builtin_cpu_supports("popcnt");
    for (std::size_t size; (size = readBlock(buf)) > 0;) {
        std::size_t at = 0;
        if (!started) {
            while (at < size && isSpace(buf[at])) ++at;
            if (at == size) continue;
            scan.reference = buf[at++];
            scan.odd = true;
            started = true;
        }
        std::size_t left = size - at;
        std::size_t scanned = popcount ? scanWithPopcount(scan, buf + at, left) : scanPlain(scan, buf + at, left);
        if (scanned < left) break;
    }
    return scan.runs;
}

// ---- output --------------------------------------------------------------

void writeCount(std::uint64_t count) {
    char line[24];
    char* end = std::to_chars(line, line + sizeof line - 1, count).ptr;
    *end++ = '\n';
    for (const char* p = line; p < end;) {
        ssize_t wrote = ::write(STDOUT_FILENO, p, static_cast<std::size_t>(end - p));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) failWithErrno("cannot write the count", errno);
        if (wrote == 0) fail("cannot write the count: no progress");
        p += wrote;
    }
}

}  // namespace

int main() {
    writeCount(countRuns());
    return 0;
}
