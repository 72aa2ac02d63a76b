#include "render/floor.h"

#include <cstring>

#include "display/video.h"
#include "render/column.h"
#include "render/floor_offsets.h"
#include "render/kernels.h"
#include "render/kernels_wasm.h"
#include "render/sky.h"
#include "world/player.h"

const uint8_t* floorTexture = nullptr;

void buildRowDistances()
{
    const int32_t h = viewHeight >> 1;
    const Fixed floorHeight = 0x10000 - eyeHeight;
    const Fixed skyHeight = eyeHeight + 0x80000;
    Fixed j = pixelSize;
    for (int32_t k = 0; k < h; ++k) {
        rowDistance[h + k] = fixedDiv(floorHeight, j);
        rowDistance[h - 1 - k] = fixedDiv(skyHeight, j);
        j += pixelSize;
    }
}

namespace {

// Floor and sky runs are cast in two passes: the texel offsets of the whole run first, in a
// loop of plain 32-bit arithmetic that the compiler turns into vector code (render/floor_offsets.h),
// then one load and one store per row. Runs are short, a few dozen rows.

void floorOffsetsPlain(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                       uint32_t originY, uint32_t dirX, uint32_t dirY)
{
    floorOffsetsLoop(offsets, distances, count, originX, originY, dirX, dirY);
}

void skyOffsetsPlain(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                     uint32_t originY, Fixed dirX, Fixed dirY, uint32_t origin)
{
    skyOffsetsLoop(offsets, distances, count, originX, originY, dirX, dirY, origin);
}

// Each kernel's offset loops, in the order of kKernels; a call through the table costs what a
// call does, and the run's own loop stays small enough to be inlined.
struct OffsetLoops {
    void (*floor)(uint16_t*, const Fixed*, int32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*sky)(uint16_t*, const Fixed*, int32_t, uint32_t, uint32_t, Fixed, Fixed, uint32_t);
};

#if defined(__x86_64__)
constexpr OffsetLoops kOffsetLoops[] = {{floorOffsetsPlain, skyOffsetsPlain},
                                        {floorOffsetsSse41, skyOffsetsSse41},
                                        {floorOffsetsAvx2, skyOffsetsAvx2},
                                        {floorOffsetsAvx512, skyOffsetsAvx512}};
#else
constexpr OffsetLoops kOffsetLoops[] = {{floorOffsetsPlain, skyOffsetsPlain}};
#endif

const OffsetLoops& offsetLoops()
{
    return kOffsetLoops[static_cast<uint8_t>(activeKernel)];
}

// The same offsets for any direction, by the full 64-bit products.
void skyOffsetsWide(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                    uint32_t originY, Fixed dirX, Fixed dirY, uint32_t origin)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t x = originX + static_cast<uint32_t>(fixedMul(distances[i], dirX));
        const uint32_t y = originY + static_cast<uint32_t>(fixedMul(distances[i], dirY));
        offsets[i] = static_cast<uint16_t>(origin + (((x >> 6) & 0xFF00) | ((y >> 14) & 0xFF)));
    }
}

void texelRun(uint8_t* dest, int32_t stride, const uint8_t* texels, const uint16_t* offsets, int32_t count)
{
#pragma GCC unroll 4
    for (int32_t i = 0; i < count; ++i) {
        *dest = texels[offsets[i]];
        dest += stride;
    }
}

void floorRun(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX, Fixed dirY)
{
#if defined(__wasm_simd128__)
    if (activeKernel == Kernel::Simd128) {
        floorTexelsSimd128(dest, stride, floorTexture, distances, count, static_cast<uint32_t>(eyeX),
                           static_cast<uint32_t>(eyeY), static_cast<uint32_t>(dirX),
                           static_cast<uint32_t>(dirY));
        return;
    }
#endif
    uint16_t offsets[kMaxRun];
    offsetLoops().floor(offsets, distances, count, static_cast<uint32_t>(eyeX), static_cast<uint32_t>(eyeY),
                        static_cast<uint32_t>(dirX), static_cast<uint32_t>(dirY));
    texelRun(dest, stride, floorTexture, offsets, count);
}

void skyRun(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX, Fixed dirY)
{
    uint16_t offsets[kMaxRun];
    const uint32_t originX = static_cast<uint32_t>(eyeX);
    const uint32_t originY = static_cast<uint32_t>(eyeY);
    if (shortDirection(dirX) && shortDirection(dirY)) {
#if defined(__wasm_simd128__)
        if (activeKernel == Kernel::Simd128) {
            skyTexelsSimd128(dest, stride, skyBase, distances, count, originX, originY, dirX, dirY,
                             skyOrigin);
            return;
        }
#endif
        offsetLoops().sky(offsets, distances, count, originX, originY, dirX, dirY, skyOrigin);
    } else {
        skyOffsetsWide(offsets, distances, count, originX, originY, dirX, dirY, skyOrigin);
    }
    texelRun(dest, stride, skyBase, offsets, count);
}

void fillRun(uint8_t* dest, int32_t stride, int32_t count, uint8_t colour)
{
    if (stride == 1) {   // a column of the tile
        std::memset(dest, colour, static_cast<size_t>(count));
        return;
    }
    for (int32_t i = count; i > 0; --i) {
        *dest = colour;
        dest += stride;
    }
}

template <bool kOpen>
void floorAndSky(const WallSlice& slice)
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

    // Safety: besides the row-count guard, a foot above the window's top (or a top below its
    // bottom), which only an eye outside 0 .. 0xFFFF can give, draws nothing.
    const int16_t floorRows = static_cast<int16_t>(floorLimit - slice.bottomRow);
    if (floorRows > 0 && floorRows < viewHeight && slice.bottomRow >= 0) {
        // Row r of the floor is at the distance of row r - 1.
        auto floorPiece = [&](int32_t first, int32_t last) {
            const int32_t count = last - first + 1;
            rowsDrawn += count;
            uint8_t* dest = pixels + first * stride;
            if (floorOn) {
                floorRun(dest, stride, rowDistance + first - 1, count, dirX, dirY);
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

    const int16_t skyRows = static_cast<int16_t>(slice.topRow - skyLimit);
    if (skyRows > 0 && skyRows < viewHeight && slice.topRow <= viewHeight) {
        forEachRowPiece<kOpen>(skyLimit, slice.topRow - 1, [&](int32_t first, int32_t last) {
            const int32_t count = last - first + 1;
            rowsDrawn += count;
            uint8_t* dest = pixels + first * stride;
            if (skyOn) {
                skyRun(dest, stride, rowDistance + first, count, dirX, dirY);
            } else {
                fillRun(dest, stride, count, kPlainSky);
            }
        });
        skyLimit = slice.topRow;
    }
}

}   // namespace

void drawFloorAndSky(const WallSlice& slice)
{
    floorAndSky<false>(slice);
}

void drawFloorAndSkyOpen(const WallSlice& slice)
{
    floorAndSky<true>(slice);
}
