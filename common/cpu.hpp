// What this processor has, of what the programs' kernels need, the cap
// that a build may put on the kernels they take, and the regions of code
// compiled for a target.
#pragma once

#include <string_view>

#if defined(__x86_64__)
#include <cpuid.h>
// GCC 12's AVX-512 header fills lanes from _mm512_undefined_epi32(), and
// its uninitialized-use warnings then fire inside the header (GCC bug
// 105593); they are silenced for the header's own lines only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cstdint>
#endif

// The functions between these are compiled for `features`, a string of
// the compiler's target features. GCC takes its own pragma, clang (which
// clang-tidy uses to parse the code) an attribute pushed on every function.
#define TARGET_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define TARGET_REGION(features)                                                                                        \
    TARGET_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define END_TARGET_REGION _Pragma("clang attribute pop")
#else
#define TARGET_REGION(features) TARGET_PRAGMA(GCC push_options) TARGET_PRAGMA(GCC target(features))
#define END_TARGET_REGION _Pragma("GCC pop_options")
#endif

// HIGHEST_SET, the key of a kernel set (avx512, avx2, sse2-popcount,
// sse2), drops the sets above it, so that tests, coverage and benchmarks
// can run a lower set on any processor; empty, as a release build leaves
// it, takes every set.
#ifndef HIGHEST_SET
#define HIGHEST_SET ""
#endif

namespace {

// NOLINTNEXTLINE(readability-redundant-string-init): empty where the build sets no cap
constexpr std::string_view highestSet = HIGHEST_SET;

#if defined(__x86_64__)

// One bit a feature, each true only where the system saves the registers
// it needs; the vector features only with popcount, which every kernel
// set above SSE2 takes.
struct Features {
    bool popcount = false;
    bool avx2 = false;
    bool bmi = false;     // BMI and BMI2
    bool avx512 = false;  // BW and VL
    bool vbmi = false;
    bool vpopcntdq = false;
    bool dq = false;
};

// Asked of the processor by the cpuid leaves that decide it: in a virtual
// machine every cpuid traps to the hypervisor, and the compiler's own
// feature check asks every leaf it knows at each start. The vector
// registers count only where the system saves them: XCR0 has the SSE and
// AVX states for AVX2, and the three AVX-512 states too for AVX-512.
__attribute__((target("xsave"))) inline Features askProcessor() {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    Features has;
    const unsigned leaves = __get_cpuid_max(0, nullptr);
    if (leaves < 1) return has;
    __cpuid(1, a, b, c, d);
    has.popcount = (c & bit_POPCNT) != 0;
    if (!has.popcount || leaves < 7 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return has;
    const auto saved = static_cast<std::uint64_t>(_xgetbv(0));
    __cpuid_count(7, 0, a, b, c, d);
    constexpr std::uint64_t vectorStates = 0x6;   // SSE, AVX
    constexpr std::uint64_t avx512States = 0xE6;  // and the mask, ZMM_Hi256 and Hi16_ZMM states
    has.avx2 = (saved & vectorStates) == vectorStates && (b & bit_AVX2) != 0;
    has.bmi = (b & bit_BMI) != 0 && (b & bit_BMI2) != 0;
    has.avx512 =
        has.avx2 && (saved & avx512States) == avx512States && (b & bit_AVX512BW) != 0 && (b & bit_AVX512VL) != 0;
    has.vbmi = has.avx512 && (c & bit_AVX512VBMI) != 0;
    has.vpopcntdq = has.avx512 && (c & bit_AVX512VPOPCNTDQ) != 0;
    has.dq = has.avx512 && (b & bit_AVX512DQ) != 0;
    return has;
}

// Asked at the first call. The programs have one thread, so a flag does
// what a guarded static would, without the runtime's guard, whose failure
// path would link in the exception support and its heap at every start.
// The flag starts set, so that it lies among the program's data, which the
// start maps, not in a page of zeros that the first read would map and the
// first write map again.
struct AskedFeatures {
    bool pending = true;
    Features features;
};

inline const Features& processorFeatures() {
    static AskedFeatures asked;
    if (asked.pending) asked = AskedFeatures{false, askProcessor()};
    return asked.features;
}

#endif

}  // namespace
