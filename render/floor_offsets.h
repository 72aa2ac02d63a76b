#pragma once
// The floor and sky offset loops, one body for every kernel: render/floor.cpp builds them
// plain, render/floor_x86.cpp for each x86 instruction set, whose wide 32-bit multiplies the
// baseline lacks. The offsets are made kOffsetLanes at a time, past the run's end into the slack
// of rowDistance and of the offsets buffer, so that the vector loop has no scalar tail.

#include <cstdint>

#include "display/video.h"
#include "render/column.h"
#include "render/x86_targets.h"
#include "support/fixed.h"

inline constexpr int32_t kOffsetLanes = kRowDistanceSlack;
// A run is shorter than the window, which is no taller than the screen.
inline constexpr int32_t kMaxRun = kMaxScreenRows + kOffsetLanes;

#define VELMORA_LOOP_BODY inline __attribute__((always_inline))

// Bits 0..15 of x = eye + fixedMul(d, dir) are bits 0..15 of eye plus bits 16..31 of the
// 64-bit product d * dir, which are those of its low 32 bits; the floor reads bits 10..15.
VELMORA_LOOP_BODY void floorOffsetsLoop(uint16_t* offsets, const Fixed* distances, int32_t count,
                                        uint32_t originX, uint32_t originY, uint32_t dirX, uint32_t dirY)
{
    for (int32_t i = 0; i < count; i += kOffsetLanes) {
#pragma GCC unroll 16
        for (int32_t lane = i; lane < i + kOffsetLanes; ++lane) {
            const uint32_t d = static_cast<uint32_t>(distances[lane]);
            const uint32_t x = originX + ((d * dirX) >> 16);
            const uint32_t y = originY + ((d * dirY) >> 16);
            offsets[lane] = static_cast<uint16_t>(((x >> 4) & 0xFC0) | ((y >> 10) & 0x3F));
        }
    }
}

// The sky reads bits 14..21, which need the product's upper half. With d split into
// d >> 16 and d & 0xFFFF, fixedMul(d, dir) = (d >> 16) * dir + (((d & 0xFFFF) * dir) >> 16)
// exactly, in 32-bit arithmetic, whenever dir lies in -32768 .. 32767, as every ray
// direction does (its length is below 0.46).
inline bool shortDirection(Fixed dir)
{
    return dir >= -32768 && dir <= 32767;
}

VELMORA_LOOP_BODY void skyOffsetsLoop(uint16_t* offsets, const Fixed* distances, int32_t count,
                                      uint32_t originX, uint32_t originY, Fixed dirX, Fixed dirY,
                                      uint32_t origin)
{
    for (int32_t i = 0; i < count; i += kOffsetLanes) {
#pragma GCC unroll 16
        for (int32_t lane = i; lane < i + kOffsetLanes; ++lane) {
            const int32_t d = distances[lane];
            const int32_t high = d >> 16;
            const int32_t low = d & 0xFFFF;
            const uint32_t x =
                originX + static_cast<uint32_t>(high * dirX) + static_cast<uint32_t>((low * dirX) >> 16);
            const uint32_t y =
                originY + static_cast<uint32_t>(high * dirY) + static_cast<uint32_t>((low * dirY) >> 16);
            offsets[lane] = static_cast<uint16_t>(origin + (((x >> 6) & 0xFF00) | ((y >> 14) & 0xFF)));
        }
    }
}

#if defined(__x86_64__)
// render/floor_x86.cpp: the two loops built for SSE4.1, AVX2 and AVX-512.
VELMORA_SSE41 void floorOffsetsSse41(uint16_t* offsets, const Fixed* distances, int32_t count,
                                     uint32_t originX, uint32_t originY, uint32_t dirX, uint32_t dirY);
VELMORA_AVX2 void floorOffsetsAvx2(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                                   uint32_t originY, uint32_t dirX, uint32_t dirY);
VELMORA_AVX512 void floorOffsetsAvx512(uint16_t* offsets, const Fixed* distances, int32_t count,
                                       uint32_t originX, uint32_t originY, uint32_t dirX, uint32_t dirY);
VELMORA_SSE41 void skyOffsetsSse41(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                                   uint32_t originY, Fixed dirX, Fixed dirY, uint32_t origin);
VELMORA_AVX2 void skyOffsetsAvx2(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                                 uint32_t originY, Fixed dirX, Fixed dirY, uint32_t origin);
VELMORA_AVX512 void skyOffsetsAvx512(uint16_t* offsets, const Fixed* distances, int32_t count,
                                     uint32_t originX, uint32_t originY, Fixed dirX, Fixed dirY,
                                     uint32_t origin);
#endif
