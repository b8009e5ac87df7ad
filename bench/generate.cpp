// Writes benchmark inputs to stdout, seeded, so every run sees the same bytes.
//
//   generate patio SHAPE N [SEED]     n and a row of N tiles
//   generate journals SHAPE BYTES [SEED]  one token of BYTES bytes
//
// patio shapes: random-0.5 random-0.1 random-0.9 random-0.02 random-0.98
//   (X density), all-x, periodic (a period of 9 holding one X), matching
//   (every stretch of side 35 matches), drift (the density drifts slowly
//   through all values, so that many sides come close to matching),
//   blocks-R (runs of R X tiles and R others in turn; blocks-4096 is the
//   slowest row found for patio), runs-M (runs of each kind in turn, of
//   lengths spread evenly over M +- 3M/4), self-similar (a density that
//   varies alike at every scale from 64 tiles up, so that many sides at
//   once come close to matching), segments (segments of 10^4 to 10^6
//   tiles, each of another of these shapes), near (a sparse, even
//   background of X tiles and packed clusters of them, spaced so that many
//   large sides keep near their ring target over the whole row; the
//   slowest family of rows found for the large sides' slides),
//   near-swapped (the same with the kinds swapped, near the interior
//   target), near-jittered (each background tile and cluster moved by up
//   to a quarter of its gap).
// journals shapes: random-2 random-256 (letters), runs-4 runs-64 runs-4096
//   (runs of about that length), repeated (one byte).

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t chunk = std::size_t{1} << 20;

[[noreturn]] void usage() {
    std::fputs("usage: generate patio|journals SHAPE SIZE [SEED]\n", stderr);
    std::exit(2);
}

void put(const std::string& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        std::perror("generate: write");
        std::exit(1);
    }
}

// Calls next(i) for every byte i of the output and writes them in chunks.
template <class Next>
void emit(std::uint64_t size, Next next) {
    std::string buf;
    buf.reserve(chunk);
    for (std::uint64_t i = 0; i < size; ++i) {
        buf.push_back(next(i));
        if (buf.size() == chunk) {
            put(buf);
            buf.clear();
        }
    }
    put(buf);
}

// The density at tile i of a self-similar row: each bit of i from bit 6
// up halves or raises it by the same factors, a multiplicative cascade,
// so that a stretch of any length 2^k looks like the stretches twice as long.
// The levels stop at the length of the row, so that its density averages
// one half.
double cascade(std::uint64_t i, std::uint64_t length) {
    double p = 0.5;
    for (unsigned level = 6; level < std::bit_width(length); ++level) p *= (i >> level & 1) != 0 ? 1.5 : 0.5;
    return std::min(p, 1.0);
}

// One of the other shapes for segments, as the tile at i within it.
struct Segment {
    unsigned kind;
    double p;
    std::uint64_t run;
    std::uint64_t length;
};

char segmentTile(const Segment& s, std::uint64_t i, double u) {
    switch (s.kind) {
        case 0:
            return u < s.p ? 'X' : 'O';
        case 1:
            return (i / s.run) % 2 == 0 ? 'X' : 'O';
        case 2:
            return i % 9 == 4 ? 'X' : 'O';
        case 3:
            return u < cascade(i, s.length) ? 'X' : 'O';
        default:
            return 'X';
    }
}

// A row whose windows keep near the ring target for many large sides at
// once: X tiles one every g tiles, with g = s/2 for s = 0.4·sqrt(n), which
// gives a window of side s about 2s of them and one side more about 4
// more, as the ring target grows; and packed clusters of c X tiles every
// P tiles, two of which a window of s² holds, bringing it to 4s - 4.
// Between a cluster's entry and the next one's exit the count of every
// side near s stays within a few X of its target; a cluster in transit
// takes it through the target. Swapped, the other kind takes the X
// tiles' places and the interior target is the one kept near; jittered,
// each background tile and cluster moves by up to a quarter of its gap.
void nearTarget(std::uint64_t n, bool swapped, bool jittered, std::mt19937_64& rng) {
    const double s = std::max(0.4 * std::sqrt(static_cast<double>(n)), 16.0);
    const auto gap = static_cast<std::uint64_t>(s / 2);
    const std::uint64_t clusters = 2;
    const auto cluster = static_cast<std::uint64_t>((2 * s - 4) / clusters);
    const auto period = static_cast<std::uint64_t>(s * s / (clusters + 0.05));
    const char rare = swapped ? 'O' : 'X';
    const char common = swapped ? 'X' : 'O';
    std::uniform_int_distribution<std::int64_t> gapJitter(-static_cast<std::int64_t>(gap / 4),
                                                          static_cast<std::int64_t>(gap / 4));
    std::uniform_int_distribution<std::int64_t> periodJitter(-static_cast<std::int64_t>(period / 4),
                                                             static_cast<std::int64_t>(period / 4));
    std::uint64_t nextTile = gap / 2;
    std::uint64_t nextCluster = period / 2;
    std::uint64_t inCluster = 0;
    emit(n, [&](std::uint64_t i) {
        if (i == nextCluster) {
            inCluster = cluster;
            nextCluster += period + static_cast<std::uint64_t>(jittered ? periodJitter(rng) : 0);
        }
        bool isRare = false;
        if (i == nextTile) {
            isRare = true;
            nextTile += gap + static_cast<std::uint64_t>(jittered ? gapJitter(rng) : 0);
        }
        if (inCluster > 0) {
            isRare = true;
            --inCluster;
        }
        return isRare ? rare : common;
    });
}

void patio(const std::string& shape, std::uint64_t n, std::mt19937_64& rng) {
    put(std::to_string(n) + "\n");
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    if (shape.rfind("random-", 0) == 0) {
        double p = std::atof(shape.c_str() + 7);
        emit(n, [&](std::uint64_t) { return unit(rng) < p ? 'X' : 'O'; });
    } else if (shape == "all-x") {
        emit(n, [](std::uint64_t) { return 'X'; });
    } else if (shape == "periodic") {
        emit(n, [](std::uint64_t i) { return i % 9 == 4 ? 'X' : 'O'; });
    } else if (shape == "matching") {
        // Side 35: 1225 tiles, 136 of them X in the ring.
        std::string period(1225, 'O');
        std::fill(period.begin(), period.begin() + 136, 'X');
        std::shuffle(period.begin(), period.end(), rng);
        emit(n, [&](std::uint64_t i) { return period[i % period.size()]; });
    } else if (shape.rfind("blocks-", 0) == 0) {
        // Runs of R X tiles and R others in turn: the windows of the sides
        // up to about sqrt(R) are shorter than a run, so their counts sweep
        // from none to the whole area and back at every run boundary, past
        // both targets, and every side's count swings by up to R.
        std::uint64_t run = std::strtoull(shape.c_str() + 7, nullptr, 10);
        emit(n, [&](std::uint64_t i) { return (i / run) % 2 == 0 ? 'X' : 'O'; });
    } else if (shape.rfind("runs-", 0) == 0) {
        const std::uint64_t mean = std::strtoull(shape.c_str() + 5, nullptr, 10);
        std::uniform_int_distribution<std::uint64_t> length(mean / 4, mean + mean * 3 / 4);
        std::uint64_t left = 0;
        char current = 'X';
        emit(n, [&](std::uint64_t) {
            if (left == 0) {
                current = current == 'X' ? 'O' : 'X';
                left = std::max<std::uint64_t>(length(rng), 1);
            }
            --left;
            return current;
        });
    } else if (shape == "self-similar") {
        emit(n, [&](std::uint64_t i) { return unit(rng) < cascade(i, n) ? 'X' : 'O'; });
    } else if (shape == "segments") {
        std::uniform_real_distribution<double> logLength(std::log(1e4), std::log(1e6));
        std::uint64_t left = 0;
        std::uint64_t at = 0;
        Segment segment{0, 0.5, 1, 1};
        emit(n, [&](std::uint64_t) {
            if (left == 0) {
                left = static_cast<std::uint64_t>(std::exp(logLength(rng)));
                at = 0;
                segment = Segment{static_cast<unsigned>(rng() % 5), unit(rng), 1 + rng() % 8192, left};
            }
            --left;
            return segmentTile(segment, at++, unit(rng));
        });
    } else if (shape.rfind("near", 0) == 0) {
        nearTarget(n, shape.find("swapped") != std::string::npos, shape.find("jittered") != std::string::npos, rng);
    } else if (shape == "drift") {
        // The density sweeps 0 -> 1 -> 0 a few times, slowly.
        double sweeps = 4.0;
        emit(n, [&](std::uint64_t i) {
            double phase = sweeps * static_cast<double>(i) / static_cast<double>(n);
            double p = 0.5 - 0.5 * std::cos(3.14159265358979 * phase);
            return unit(rng) < p ? 'X' : 'O';
        });
    } else {
        usage();
    }
    put("\n");
}

void journals(const std::string& shape, std::uint64_t size, std::mt19937_64& rng) {
    if (shape == "random-2") {
        emit(size, [&](std::uint64_t) { return static_cast<char>('a' + rng() % 2); });
    } else if (shape == "random-256") {
        emit(size, [&](std::uint64_t) {
            char c;
            do c = static_cast<char>(rng() % 256);
            while (c == ' ' || (c >= '\t' && c <= '\r'));
            return c;
        });
    } else if (shape.rfind("runs-", 0) == 0) {
        std::uint64_t mean = std::strtoull(shape.c_str() + 5, nullptr, 10);
        std::uint64_t left = 0;
        char current = 'a';
        emit(size, [&](std::uint64_t) {
            if (left == 0) {
                current = current == 'a' ? 'b' : 'a';
                left = 1 + rng() % (2 * mean);
            }
            --left;
            return current;
        });
    } else if (shape == "repeated") {
        emit(size, [](std::uint64_t) { return 'a'; });
    } else {
        usage();
    }
    put("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) usage();
    std::string program = argv[1], shape = argv[2];
    std::uint64_t size = std::strtoull(argv[3], nullptr, 10);
    std::mt19937_64 rng(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
    if (program == "patio") patio(shape, size, rng);
    else if (program == "journals") journals(shape, size, rng);
    else usage();
    if (std::fflush(stdout) != 0) {
        std::perror("generate: write");
        return 1;
    }
    return 0;
}
