#pragma once
// The floor and sky of a column, one body for every kernel (castFloorAndSky): render/floor.cpp
// builds it with the plain loops, render/floor_x86.cpp with each x86 kernel's. A kernel's
// Caster casts the runs; the offset loops below are the plain ones, which the compiler turns
// into vector code for each instruction set. The offsets are made kOffsetLanes at a time, past
// the run's end into the slack of rowDistance and of the offsets buffer, so that the vector
// loop has no scalar tail.

#include <cstdint>
#include <cstring>

#include "display/video.h"
#include "render/column.h"
#include "render/floor.h"
#include "render/sky.h"
#include "render/slice.h"
#include "render/x86_targets.h"
#include "support/fixed.h"
#include "world/player.h"

inline constexpr int32_t kOffsetLanes = kRowDistanceSlack;
// A run is shorter than the window, which is no taller than the screen.
inline constexpr int32_t kMaxRun = kMaxScreenRows + kOffsetLanes;
// The 16-bit loops' lanes: one vector of eight on SSE2.
inline constexpr int32_t kHalvesLanes = 8;
static_assert(kHalvesLanes <= kOffsetLanes);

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
// direction does (its length is below 0.46). The AVX2 loop also leaves out -32768.
inline bool shortDirection(Fixed dir)
{
    return dir >= -32767 && dir <= 32767;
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

// The same offsets for any direction, by the full 64-bit products.
inline void skyOffsetsWide(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                           uint32_t originY, Fixed dirX, Fixed dirY, uint32_t origin)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t x = originX + static_cast<uint32_t>(fixedMul(distances[i], dirX));
        const uint32_t y = originY + static_cast<uint32_t>(fixedMul(distances[i], dirY));
        offsets[i] = static_cast<uint16_t>(origin + (((x >> 6) & 0xFF00) | ((y >> 14) & 0xFF)));
    }
}

// The same offsets from the 16-bit halves of the distances (rowHalves, render/floor.h), for
// a target without a 32-bit vector multiply: every product is one of 16 x 16 bits, which
// SSE2 has whole. With d = high * 2^16 + low, low signed, fixedMul(d, dir) is
// high * dir + ((low * dir) >> 16) exactly for a dir of 16 bits.
inline bool sixteenBitDirection(Fixed dir)
{
    return dir == static_cast<int16_t>(dir);
}

// The floor's bits 0..15 of x: the low half of high * dir (high modulo 2^16 is enough) and
// the high half of low * dir. dirX and dirY have 16 bits.
VELMORA_LOOP_BODY void floorOffsetsHalves(uint16_t* offsets, const int16_t* high, const int16_t* low,
                                          int32_t count, uint32_t originX, uint32_t originY, Fixed dirX,
                                          Fixed dirY)
{
    const auto dx = static_cast<int16_t>(dirX);
    const auto dy = static_cast<int16_t>(dirY);
    const auto ox = static_cast<uint16_t>(originX);
    const auto oy = static_cast<uint16_t>(originY);
    for (int32_t i = 0; i < count; i += kHalvesLanes) {
#pragma GCC unroll 16
        for (int32_t lane = i; lane < i + kHalvesLanes; ++lane) {
            const auto x = static_cast<uint16_t>(ox + static_cast<uint16_t>(high[lane] * dx) +
                                                 static_cast<uint16_t>((low[lane] * dx) >> 16));
            const auto y = static_cast<uint16_t>(oy + static_cast<uint16_t>(high[lane] * dy) +
                                                 static_cast<uint16_t>((low[lane] * dy) >> 16));
            offsets[lane] = static_cast<uint16_t>(((x >> 4) & 0xFC0) | (y >> 10));
        }
    }
}

// The sky's bits 14..21 of x, from high4 = 4 * high where that has 16 bits (rowHalves):
// high * dir = 2^14 * q + r with q = (high4 * dir) >> 16 and r the low half of that product
// over 4; the eye's coordinate as 2^14 * (origin >> 14) + (origin & 0x3FFF). What is left,
// r + (origin & 0x3FFF) + ((low * dir) >> 16), lies in -2^14 .. 49150: offset by 2^14 it is a
// 16-bit sum, whose bits 14 and 15 carry into q.
VELMORA_LOOP_BODY void skyOffsetsHalves(uint16_t* offsets, const int16_t* high4, const int16_t* low,
                                        int32_t count, uint32_t originX, uint32_t originY, Fixed dirX,
                                        Fixed dirY, uint32_t origin)
{
    const auto dx = static_cast<int16_t>(dirX);
    const auto dy = static_cast<int16_t>(dirY);
    const auto restX = static_cast<uint16_t>((originX & 0x3FFF) + 0x4000);
    const auto restY = static_cast<uint16_t>((originY & 0x3FFF) + 0x4000);
    const auto baseY = static_cast<uint16_t>((originY >> 14) - 1);
    // The sky's origin and x's share, which the image row's byte takes whole.
    const auto base = static_cast<uint16_t>(origin + (((originX >> 14) - 1) << 8));
    for (int32_t i = 0; i < count; i += kHalvesLanes) {
#pragma GCC unroll 16
        for (int32_t lane = i; lane < i + kHalvesLanes; ++lane) {
            const auto qx = static_cast<uint16_t>((high4[lane] * dx) >> 16);
            const auto qy = static_cast<uint16_t>((high4[lane] * dy) >> 16);
            const auto rx = static_cast<uint16_t>(static_cast<uint16_t>(high4[lane] * dx) >> 2);
            const auto ry = static_cast<uint16_t>(static_cast<uint16_t>(high4[lane] * dy) >> 2);
            const auto sx = static_cast<uint16_t>(rx + restX + static_cast<uint16_t>((low[lane] * dx) >> 16));
            const auto sy = static_cast<uint16_t>(ry + restY + static_cast<uint16_t>((low[lane] * dy) >> 16));
            const auto x = static_cast<uint16_t>(qx + (sx >> 14));
            const auto y = static_cast<uint16_t>(qy + (sy >> 14) + baseY);
            offsets[lane] = static_cast<uint16_t>(base + (x << 8) + (y & 0xFF));
        }
    }
}

// One load and one store per row.
VELMORA_LOOP_BODY void texelRun(uint8_t* dest, int32_t stride, const uint8_t* texels, const uint16_t* offsets,
                                int32_t count)
{
#pragma GCC unroll 4
    for (int32_t i = 0; i < count; ++i) {
        *dest = texels[offsets[i]];
        dest += stride;
    }
}

// The same, a column of the tile (rows one byte apart) eight rows a loop: one index for both
// arrays. The plain runs' own, as its code would keep the x86 kernels' texel stores from
// being inlined.
VELMORA_LOOP_BODY void texelRunByEights(uint8_t* dest, int32_t stride, const uint8_t* texels,
                                        const uint16_t* offsets, int32_t count)
{
    if (stride != 1) {
        texelRun(dest, stride, texels, offsets, count);
        return;
    }
#pragma GCC unroll 8
    for (int32_t i = 0; i < count; ++i) {
        dest[i] = texels[offsets[i]];
    }
}

// A run of one colour, and a sky run for a direction too long for the split product: out of
// the way of the runs that are cast.
void fillRun(uint8_t* dest, int32_t stride, int32_t count, uint8_t colour);
void wideSkyRun(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX, Fixed dirY);

// The runs of the plain offset loops, or of those built for an instruction set: offsets first,
// then texels.
template <auto kFloorOffsets, auto kSkyOffsets>
struct OffsetCaster {
    VELMORA_LOOP_BODY static void floor(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count,
                                        Fixed dirX, Fixed dirY)
    {
        uint16_t offsets[kMaxRun];
        kFloorOffsets(offsets, distances, count, static_cast<uint32_t>(eyeX), static_cast<uint32_t>(eyeY),
                      static_cast<uint32_t>(dirX), static_cast<uint32_t>(dirY));
        texelRun(dest, stride, floorTexture, offsets, count);
    }
    VELMORA_LOOP_BODY static void sky(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count,
                                      Fixed dirX, Fixed dirY)
    {
        uint16_t offsets[kMaxRun];
        kSkyOffsets(offsets, distances, count, static_cast<uint32_t>(eyeX), static_cast<uint32_t>(eyeY), dirX,
                    dirY, skyOrigin);
        texelRun(dest, stride, skyBase, offsets, count);
    }
};

// Whether the face has floor rows below its foot, up to floorLimit, and sky rows above its top,
// down to skyLimit, to cast. Safety: besides the row-count guard, a foot above the window's top
// (or a top below its bottom), which only an eye outside 0 .. 0xFFFF can give, has none.
VELMORA_LOOP_BODY bool hasFloorRows(const WallSlice& slice)
{
    const int16_t floorRows = static_cast<int16_t>(floorLimit - slice.bottomRow);
    return floorRows > 0 && floorRows < viewHeight && slice.bottomRow >= 0;
}

VELMORA_LOOP_BODY bool hasSkyRows(const WallSlice& slice)
{
    const int16_t skyRows = static_cast<int16_t>(slice.topRow - skyLimit);
    return skyRows > 0 && skyRows < viewHeight && slice.topRow <= viewHeight;
}

// Between the faces of the column: floor below the face's foot and sky above its top, up to
// the limits that nearer faces left, or (kOpen) the open rows among them. A Caster's
// floor(dest, stride, distances, count, dirX, dirY) and sky(...) cast one run each, the sky's
// for short directions only.
template <bool kOpen, class Caster>
VELMORA_LOOP_BODY void castFloorAndSky(const WallSlice& slice)
{
    const bool floorOn = (displayFlags & kShowFloor) != 0;
    const bool skyOn = (displayFlags & kShowSky) != 0;
    Fixed dirX = 0;
    Fixed dirY = 0;
    if (floorOn || skyOn) {
        dirX = columnDirX[currentColumn];
        dirY = columnDirY[currentColumn];
        if (mirroredX != 0) {
            dirX = -dirX;
        }
        if (mirroredY != 0) {
            dirY = -dirY;
        }
    }
    const int32_t stride = drawTarget.stride;
    uint8_t* const pixels = drawTarget.pixels;

    if (hasFloorRows(slice)) {
        // Row r of the floor is at the distance of row r - 1.
        auto floorPiece = [&](int32_t first, int32_t last) {
            const int32_t count = last - first + 1;
            rowsDrawn += count;
            uint8_t* dest = pixels + first * stride;
            if (floorOn) {
                Caster::floor(dest, stride, rowDistance + first - 1, count, dirX, dirY);
            } else {
                fillRun(dest, stride, count, kPlainFloor);
            }
        };
        if (kOpen) {
            forEachOpenPieceFromBelow(slice.bottomRow + 1, floorLimit, floorPiece);
        } else {
            floorPiece(slice.bottomRow + 1, floorLimit);
        }
        floorLimit = slice.bottomRow;
    }

    if (hasSkyRows(slice)) {
        const bool shortSky = shortDirection(dirX) && shortDirection(dirY);
        forEachRowPiece<kOpen>(skyLimit, slice.topRow - 1, [&](int32_t first, int32_t last) {
            const int32_t count = last - first + 1;
            rowsDrawn += count;
            uint8_t* dest = pixels + first * stride;
            if (!skyOn) {
                fillRun(dest, stride, count, kPlainSky);
            } else if (shortSky) {
                Caster::sky(dest, stride, rowDistance + first, count, dirX, dirY);
            } else {
                wideSkyRun(dest, stride, rowDistance + first, count, dirX, dirY);
            }
        });
        skyLimit = slice.topRow;
    }
}

#if defined(__x86_64__)
// render/floor_x86.cpp: castFloorAndSky with each x86 kernel's runs.
template <bool kOpen>
VELMORA_SSE41 void floorAndSkySse41(const WallSlice& slice);
template <bool kOpen>
VELMORA_AVX2 void floorAndSkyAvx2(const WallSlice& slice);
template <bool kOpen>
VELMORA_AVX512 void floorAndSkyAvx512(const WallSlice& slice);
#endif
