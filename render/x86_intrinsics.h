#pragma once
// The x86 intrinsics, for the files of the kernels' x86 code (render/x86_targets.h).

#if defined(__x86_64__)
// gcc warns that the AVX-512 casts' undefined upper lanes may be used uninitialized.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
