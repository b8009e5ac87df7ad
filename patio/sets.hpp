// patio's kernel sets of this machine, in priority order (common/sets.hpp
// takes the first that the cap allows and the processor runs).
//
// x86-64 chooses at run time; arm64 has NEON, which every ARMv8-A
// processor runs; every other machine, and PORTABLE_ONLY on any, the
// portable set.
//
// The includer defines `tile`, `innerSize`, `outerSize` and
// `outOfMemory()`, as patio.cpp does.
#pragma once

#include "../common/sets.hpp"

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

static_assert(highestSet.empty() || namesASet(KernelSets{}, highestSet), "HIGHEST_SET names no set of this machine");

}  // namespace
