#pragma once
// The browser build's kernel, simd128 (render/kernels.h): WebAssembly SIMD, which every browser
// of the last years runs (render/kernels_wasm.cpp). Called only when it is the active kernel;
// the plain loops do the same work and are what the tests hold it to.

#include <cstdint>

#include "render/column_run.h"
#include "support/fixed.h"

#if defined(__wasm_simd128__)
// A floor or sky run's texels, from the same offsets, made and looked up four rows at a time.
void floorTexelsSimd128(uint8_t* dest, int32_t stride, const uint8_t* texels, const Fixed* distances,
                        int32_t count, uint32_t originX, uint32_t originY, uint32_t dirX, uint32_t dirY);
void skyTexelsSimd128(uint8_t* dest, int32_t stride, const uint8_t* texels, const Fixed* distances,
                      int32_t count, uint32_t originX, uint32_t originY, Fixed dirX, Fixed dirY,
                      uint32_t origin);
// count rows, at least sixteen, of the run into consecutive bytes, from a column of at most
// kBlock texels, kClamp as the plain loops' texelOf: sixteen rows by one lookup of the column's
// four quarters.
template <bool kClamp>
void wideRunSimd128(const uint8_t* source, int32_t lastTexel, uint32_t step, uint32_t texRow, uint8_t* dest,
                    int32_t count);
// Whether wideRunSimd128 takes such rows.
inline bool wideSimd128(int32_t lastTexel, int32_t count, int32_t stride)
{
    return stride == 1 && count >= 16 && lastTexel < kBlock;
}
#endif
