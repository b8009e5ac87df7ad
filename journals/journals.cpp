// journals: count the runs of entries that differ from the first.
//
// Standard input holds one token, after any leading whitespace. Its bytes at
// even offsets are the entries, and the entry at offset 0 is the reference.
// The count is the number of maximal runs of consecutive later entries that
// differ from the reference, written as one decimal line.
//
// The token has no length limit, so it is never held: standard input is
// scanned block by block, and only the scan's state crosses a block edge.

// GCC 12's AVX-512 header fills lanes from _mm512_undefined_epi32(), and
// its uninitialized-use warnings then fire inside the header (GCC bug
// 105593); they are silenced for the header's own lines only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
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

#ifdef COVERAGE_BUILD
// The coverage runtime writes its counters from exit hooks, which _exit
// skips; a coverage build writes them before it.
extern "C" void __gcov_dump();  // NOLINT(bugprone-reserved-identifier): the compiler's own
#endif

// Writes "journals: <what>" to stderr and exits 1.
[[noreturn]] void fail(std::string_view what) {
    std::string line = "journals: " + std::string(what) + "\n";
    for (std::size_t done = 0; done < line.size();) {
        ssize_t wrote = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
#ifdef COVERAGE_BUILD
    __gcov_dump();
#endif
    ::_exit(1);  // GCOVR_EXCL_LINE: a coverage build has written its counters just before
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

// Each chunk kernel counts the run starts in whole 64-byte chunks, until
// the first chunk that holds whitespace, and returns the bytes done. With
// the entries of a chunk as a bit mask, the entry before each one sits two
// bits lower, so the starts are the differing entries whose bit two below
// is an equal entry; the last entry of a chunk, bit 62 or 63, carries into
// bit 0 or 1 of the next. Chunks are of even length, so the parity of the
// entry bits holds. The kernels differ only in how they find the bytes
// equal to the reference and the whitespace.

// The entry bits of a chunk for the scan's parity.
std::uint64_t entryBits(const Scan& scan) {
    constexpr std::uint64_t evenBits = 0x5555555555555555;
    return scan.odd ? evenBits << 1 : evenBits;
}

// The run starts of one chunk; `carry` holds the last entry's equality.
[[gnu::always_inline]] inline std::uint64_t startsIn(std::uint64_t equal, std::uint64_t entries, std::uint64_t& carry) {
    equal &= entries;
    const std::uint64_t starts = entries & ~equal & (equal << 2 | carry);
    carry = equal >> 62;
    return starts;
}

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

// SSE2, 16 bytes at a time; the whitespace test is one OR and one movemask.
[[gnu::always_inline]] inline std::size_t chunksSse2(Scan& scan, const unsigned char* bytes, std::size_t size) {
    const std::uint64_t entries = entryBits(scan);
    const __m128i reference = _mm_set1_epi8(static_cast<char>(scan.reference));
    std::uint64_t carry = scan.lastEqual ? entries & 3 : 0;
    std::uint64_t runs = 0;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        __m128i spaces = _mm_setzero_si128();
        std::uint64_t equal = 0;
        for (unsigned q = 0; q < 4; ++q) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + std::size_t{16} * q));
            spaces = _mm_or_si128(spaces, spaceLanes(v));
            equal |= laneBits(_mm_cmpeq_epi8(v, reference), q);
        }
        if (_mm_movemask_epi8(spaces) != 0) break;
        runs += static_cast<std::uint64_t>(std::popcount(startsIn(equal, entries, carry)));
    }
    scan.runs += runs;
    scan.lastEqual = carry != 0;
    return at;
}

// A byte is whitespace when the table entry for its low nibble is the byte
// itself: space is the only whitespace byte with nibble 0, and tab to
// carriage return the only ones with nibbles 9 to 13. Every other entry is
// a byte of another nibble, and bytes from 0x80 look up 0.
#define SPACE_TABLE 0x20, 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0

// AVX2, 32 bytes at a time, whitespace by table lookup.
__attribute__((target("avx2,popcnt"))) std::size_t
chunksAvx2(Scan& scan, const unsigned char* bytes, std::size_t size) {
    const std::uint64_t entries = entryBits(scan);
    const __m256i reference = _mm256_set1_epi8(static_cast<char>(scan.reference));
    const __m256i table = _mm256_setr_epi8(SPACE_TABLE, SPACE_TABLE);
    std::uint64_t carry = scan.lastEqual ? entries & 3 : 0;
    std::uint64_t runs = 0;
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 32));
        __m256i spaces = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, low), low),
                                         _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, high), high));
        if (_mm256_testz_si256(spaces, spaces) == 0) break;
        std::uint64_t equal =
            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, reference)))} |
            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, reference)))} << 32;
        runs += static_cast<std::uint64_t>(std::popcount(startsIn(equal, entries, carry)));
    }
    scan.runs += runs;
    scan.lastEqual = carry != 0;
    return at;
}

// AVX-512, the whole chunk in one register, both tests straight to masks.
// After the first chunk the entry two bytes before each one is loaded from
// two bytes back, so a start is one masked compare of two loads and needs
// no carry.
__attribute__((target("avx512bw,avx512vl,avx2,popcnt"))) std::size_t
chunksAvx512(Scan& scan, const unsigned char* bytes, std::size_t size) {
    const std::uint64_t entries = entryBits(scan);
    const __m512i reference = _mm512_set1_epi8(static_cast<char>(scan.reference));
    const __m512i table = _mm512_broadcast_i32x4(_mm_setr_epi8(SPACE_TABLE));
    if (size < 64) return 0;
    __m512i v = _mm512_loadu_si512(bytes);
    if (_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, v), v) != 0) return 0;
    std::uint64_t carry = scan.lastEqual ? entries & 3 : 0;
    auto runs =
        static_cast<std::uint64_t>(std::popcount(startsIn(_mm512_cmpeq_epi8_mask(v, reference), entries, carry)));
    std::size_t at = 64;
    for (; at + 64 <= size; at += 64) {
        v = _mm512_loadu_si512(bytes + at);
        if (_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, v), v) != 0) break;
        __mmask64 before = _mm512_mask_cmpeq_epi8_mask(entries, _mm512_loadu_si512(bytes + at - 2), reference);
        runs += static_cast<std::uint64_t>(std::popcount(_mm512_mask_cmpneq_epi8_mask(before, v, reference)));
    }
    scan.runs += runs;
    // The last entry of the last chunk done, for what follows.
    scan.lastEqual = (_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(bytes + at - 64), reference) & entries) >> 62 != 0;
    return at;
}
#undef SPACE_TABLE

// One byte at a time, for the bytes that whole chunks leave: the chunk
// where the token ends, and the tail of a block.
std::size_t scanBytes(Scan& scan, const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char c = bytes[i];
        if (isSpace(c)) return i;
        if (!scan.odd) {
            bool equal = c == scan.reference;
            if (!equal && scan.lastEqual) ++scan.runs;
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
using ChunkKernel = std::size_t (*)(Scan&, const unsigned char*, std::size_t);

template <ChunkKernel chunks>
[[gnu::always_inline]] inline std::size_t scanToken(Scan& scan, const unsigned char* bytes, std::size_t size) {
    std::size_t done = chunks(scan, bytes, size);
    return done + scanBytes(scan, bytes + done, size - done);
}

// One copy for each kind of processor: AVX-512, AVX2, SSE2 with a popcount
// instruction, and plain x86-64.
__attribute__((target("avx512bw,avx512vl,avx2,popcnt"))) std::size_t
scanAvx512(Scan& scan, const unsigned char* bytes, std::size_t size) {
    return scanToken<chunksAvx512>(scan, bytes, size);
}

__attribute__((target("avx2,popcnt"))) std::size_t scanAvx2(Scan& scan, const unsigned char* bytes, std::size_t size) {
    return scanToken<chunksAvx2>(scan, bytes, size);
}

__attribute__((target("popcnt"))) std::size_t scanPopcount(Scan& scan, const unsigned char* bytes, std::size_t size) {
    return scanToken<chunksSse2>(scan, bytes, size);
}

std::size_t scanPlain(Scan& scan, const unsigned char* bytes, std::size_t size) {
    return scanToken<chunksSse2>(scan, bytes, size);
}

using ScanKernel = std::size_t (*)(Scan&, const unsigned char*, std::size_t);

ScanKernel pickScan() {
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) return scanAvx512;
    if (__builtin_cpu_supports("avx2")) return scanAvx2;
    if (__builtin_cpu_supports("popcnt")) return scanPopcount;
    return scanPlain;
}

// The scan of standard input as it goes: the scan state, whether the
// reference has been seen, and the kernel for this processor.
struct Reader {
    Scan scan;
    bool started = false;
    ScanKernel scanChunk = pickScan();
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
    return at + reader.scanChunk(reader.scan, bytes + at, size - at);
}

// Hands the bytes read past the token back to a seekable input, so that a
// regular file's offset is left at the whitespace byte that ends the
// token. A pipe or a terminal cannot seek (ESPIPE); those bytes are gone,
// as they would be for any reader of a pipe.
void handBack(std::size_t unread) { ::lseek(STDIN_FILENO, -static_cast<off_t>(unread), SEEK_CUR); }

// Streams standard input up to the whitespace or end of input that ends
// the token.
std::uint64_t countRuns() {
    Reader reader;
    // On the stack: the run allocates nothing, whatever the token's length.
    alignas(64) unsigned char buf[blockSize];
    for (std::size_t size; (size = readBlock(buf)) > 0;) {
        const std::size_t taken = feed(reader, buf, size);
        if (taken < size) {
            handBack(size - taken);
            break;
        }
    }
    return reader.scan.runs;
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
