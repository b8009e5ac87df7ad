// The kernel sets of this machine, in priority order, and the cap on them
// (HIGHEST_SET, common/cpu.hpp).
//
// x86-64 chooses at run time; arm64 has NEON, which every ARMv8-A
// processor runs; every other machine, and PORTABLE_ONLY on any, the
// portable set. The first set in the list that the cap allows and the
// processor runs is the one taken.
//
// The includer defines `tile`, `innerSize`, `outerSize` and
// `outOfMemory()`, as patio.cpp does.
#pragma once

#include <string_view>
#include <type_traits>

#include "../common/cpu.hpp"

namespace {
template <class... Sets>
struct PriorityList {};
}  // namespace

#if defined(__x86_64__) && !defined(PORTABLE_ONLY)
#include "x86/avx2.hpp"
#include "x86/avx512.hpp"
#include "x86/sse2.hpp"
namespace {
using KernelSets = PriorityList<Avx512Kernels, Avx2Kernels, Sse2PopcountKernels, Sse2Kernels>;
}  // namespace
#elif defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !defined(PORTABLE_ONLY)
#include "arm64/neon.hpp"
namespace {
using KernelSets = PriorityList<NeonKernels>;
}  // namespace
#else
#include "portable.hpp"
namespace {
using KernelSets = PriorityList<PortableKernels>;
}  // namespace
#endif

namespace {

template <class... Sets>
constexpr bool namesASet(PriorityList<Sets...> /*sets*/, std::string_view key) {
    return ((Sets::key == key) || ...);
}
static_assert(highestSet.empty() || namesASet(KernelSets{}, highestSet), "HIGHEST_SET names no set of this machine");

// Whether `Set` is in the list at or below the cap.
template <class Set, class... Sets>
constexpr bool belowCap(PriorityList<Sets...> /*sets*/) {
    bool capPassed = highestSet.empty();
    bool below = false;
    ((capPassed = capPassed || Sets::key == highestSet, below = below || (std::is_same_v<Set, Sets> && capPassed)),
     ...);
    return below;
}

// Whether the program may take `Set` on this processor. The processor is
// asked first, so that a capped build asks it as any other does.
template <class Set>
bool takes() {
    return Set::runs() && belowCap<Set>(KernelSets{});
}

}  // namespace
