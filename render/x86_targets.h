#pragma once
// The instruction sets of the x86 kernels (render/kernels.h), as function attributes: a kernel's
// functions carry its attribute where they are declared and where they are defined, and run
// only when that kernel is active, so nothing else in the program is built for them.

#if defined(__x86_64__)
#define VELMORA_SSE41 __attribute__((target("sse4.1")))
#define VELMORA_AVX2 __attribute__((target("avx2,bmi2,fma,popcnt")))
#define VELMORA_AVX512                                                                                       \
    __attribute__((target("avx2,bmi2,fma,popcnt,avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))
#endif
