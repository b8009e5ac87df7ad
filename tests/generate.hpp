// Seeded random pieces of input shared by the differential tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

inline const std::string whitespace = " \t\n\v\f\r";

// A number from the environment, or the fallback: the soak runs set the
// number of cases and the seed this way.
inline std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// How many random cases a differential test runs: DIFF_CASES, or by
// default 700, and fewer where each case starts an emulator.
inline std::uint64_t diffCases() {
#ifdef EMULATED_DIFF_CASES
    return envNumber("DIFF_CASES", EMULATED_DIFF_CASES);
#else
    return envNumber("DIFF_CASES", 700);
#endif
}

// At least `least` whitespace bytes, each one of the six.
inline std::string randomSpace(std::mt19937_64& rng, std::size_t least) {
    std::string s(least + rng() % 3, ' ');
    for (char& c : s) c = whitespace[rng() % whitespace.size()];
    return s;
}

inline bool isSpace(char c) { return whitespace.find(c) != std::string::npos; }
