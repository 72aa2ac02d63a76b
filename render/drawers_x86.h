#pragma once
// The drawers' x86 kernels (render/drawers_x86.cpp), each built for its instruction set and
// called only when that kernel is the active one (render/kernels.h). The plain loops of
// render/drawers.cpp do the same work row by row and are what the tests hold these to.

#include <cstdint>

#include "render/column_run.h"
#include "render/x86_targets.h"

#if defined(__x86_64__)
// SSE4.1. Rows of a face nearer than its texture is tall (a texel step below one) into
// consecutive bytes, sixteen at a time, from a column of at least sixteen texels. Returns the
// rows drawn, a multiple of sixteen.
VELMORA_SSE41 int32_t magnifiedRun(const uint8_t* source, int32_t lastTexel, uint32_t step, uint32_t texRow,
                                   uint8_t* dest, int32_t count);

// AVX2 and AVX-512 VBMI. count rows of the run into consecutive bytes, from a column of at most
// kBlock texels, kClamp as the plain loops' texelOf: a block of rows by one lookup.
template <bool kClamp>
VELMORA_AVX2 void wideRunAvx2(const uint8_t* source, int32_t lastTexel, uint32_t step, uint32_t texRow,
                              uint8_t* dest, int32_t count);
template <bool kClamp>
VELMORA_AVX512 void wideRunAvx512(const uint8_t* source, int32_t lastTexel, uint32_t step, uint32_t texRow,
                                  uint8_t* dest, int32_t count);

// A see-through face into consecutive bytes, from a column of at most kBlock texels: each
// block's coloured texels are found by one compare and drawn into every row or (kOpen) the open
// ones, which they close.
template <bool kClamp, bool kOpen>
VELMORA_AVX2 void wideColouredAvx2(const ColumnRun& run, int32_t firstRow);
template <bool kClamp, bool kOpen>
VELMORA_AVX512 void wideColouredAvx512(const ColumnRun& run, int32_t firstRow);
#endif
