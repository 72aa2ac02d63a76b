#pragma once
// The browser build's kernel, simd128 (render/kernels.h): WebAssembly SIMD, which every browser
// of the last years runs (render/kernels_wasm.cpp). Called only when it is the active kernel;
// the plain loops do the same work and are what the tests hold it to.

#include <cstdint>

#include "support/fixed.h"

#if defined(__wasm_simd128__)
// The floor and sky offset loops of render/floor_offsets.h, four lanes to a vector: the same
// offsets, kOffsetLanes at a time, past the run's end into the slack.
void floorOffsetsSimd128(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                         uint32_t originY, uint32_t dirX, uint32_t dirY);
void skyOffsetsSimd128(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                       uint32_t originY, Fixed dirX, Fixed dirY, uint32_t origin);
#endif
