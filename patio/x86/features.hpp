// What each x86-64 kernel set needs of the processor: the compiler's target
// features of its region, and the bits of the processor check
// (common/cpu.hpp, which also brings the intrinsics) that say it runs.
#pragma once

#include "../../common/cpu.hpp"

// The targets, as string literals for the target regions (TARGET_REGION,
// common/cpu.hpp).
#define POPCOUNT_TARGET "popcnt"
#define AVX2_TARGET "avx2,bmi,bmi2,popcnt"
#define AVX512_TARGET "avx512bw,avx512vl,avx512vbmi,avx512dq,avx512vpopcntdq,avx2,bmi,bmi2,popcnt"

namespace {

// Each set's struct names its check as `runs`. The checks are defined
// here, outside every target region: a check compiled for its set's
// target, with the processor's answer inlined into it, may itself take
// the instructions it asks about, and a processor without them would then
// stop at the ask.
inline bool runsPopcount() { return processorFeatures().popcount; }
inline bool runsAvx2() {
    const Features& has = processorFeatures();
    return has.avx2 && has.bmi;
}
inline bool runsAvx512() {
    const Features& has = processorFeatures();
    return runsAvx2() && has.avx512 && has.vbmi && has.vpopcntdq && has.dq;
}

}  // namespace
