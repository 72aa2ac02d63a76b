#include "render/floor.h"

#include <cstring>

#include "render/column.h"
#include "render/floor_offsets.h"
#include "render/kernels.h"
#include "render/kernels_wasm.h"
#include "world/player.h"

const uint8_t* floorTexture = nullptr;
RowHalves rowHalves;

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
    splitRowDistances();
}

void splitRowDistances()
{
    bool fits = true;
    const int32_t rows = rowDistance == nullptr ? 0 : viewHeight + kRowDistanceSlack;
    for (int32_t r = 0; r < rows; ++r) {
        const int64_t d = rowDistance[r];
        const int64_t high = (d + 0x8000) >> 16;
        rowHalves.high[r] = static_cast<int16_t>(high);
        rowHalves.high4[r] = static_cast<int16_t>(high * 4);
        rowHalves.low[r] = static_cast<int16_t>(d - high * 0x10000);
        fits = fits && high >= -0x2000 && high < 0x2000;
    }
    rowHalves.skyFits = fits;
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

// The plain runs: from the distances' 16-bit halves (rowHalves, at the run's rows) where the
// products allow, inside the face's body (a call of its own cost a run about 10
// instructions); from the distances themselves where not, out of line.
struct PlainCaster {
    using Distances = OffsetCaster<floorOffsetsPlain, skyOffsetsPlain>;

    __attribute__((noinline)) static void floorOfDistances(uint8_t* dest, int32_t stride,
                                                           const Fixed* distances, int32_t count, Fixed dirX,
                                                           Fixed dirY)
    {
        Distances::floor(dest, stride, distances, count, dirX, dirY);
    }
    __attribute__((noinline)) static void skyOfDistances(uint8_t* dest, int32_t stride,
                                                         const Fixed* distances, int32_t count, Fixed dirX,
                                                         Fixed dirY)
    {
        Distances::sky(dest, stride, distances, count, dirX, dirY);
    }

    VELMORA_LOOP_BODY static void floor(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count,
                                        Fixed dirX, Fixed dirY)
    {
        if (!sixteenBitDirection(dirX) || !sixteenBitDirection(dirY)) {
            floorOfDistances(dest, stride, distances, count, dirX, dirY);
            return;
        }
        uint16_t offsets[kMaxRun];
        const ptrdiff_t row = distances - rowDistance;
        floorOffsetsHalves(offsets, rowHalves.high + row, rowHalves.low + row, count,
                           static_cast<uint32_t>(eyeX), static_cast<uint32_t>(eyeY), dirX, dirY);
        texelRunByEights(dest, stride, floorTexture, offsets, count);
    }
    VELMORA_LOOP_BODY static void sky(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count,
                                      Fixed dirX, Fixed dirY)
    {
        if (!rowHalves.skyFits) {
            skyOfDistances(dest, stride, distances, count, dirX, dirY);
            return;
        }
        uint16_t offsets[kMaxRun];
        const ptrdiff_t row = distances - rowDistance;
        skyOffsetsHalves(offsets, rowHalves.high4 + row, rowHalves.low + row, count,
                         static_cast<uint32_t>(eyeX), static_cast<uint32_t>(eyeY), dirX, dirY, skyOrigin);
        texelRunByEights(dest, stride, skyBase, offsets, count);
    }
};

#if defined(__wasm_simd128__)
// The browser's kernel: offsets and texels four rows at a time (render/kernels_wasm.h).
struct Simd128Caster {
    static void floor(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX,
                      Fixed dirY)
    {
        floorTexelsSimd128(dest, stride, floorTexture, distances, count, static_cast<uint32_t>(eyeX),
                           static_cast<uint32_t>(eyeY), static_cast<uint32_t>(dirX),
                           static_cast<uint32_t>(dirY));
    }
    static void sky(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX,
                    Fixed dirY)
    {
        skyTexelsSimd128(dest, stride, skyBase, distances, count, static_cast<uint32_t>(eyeX),
                         static_cast<uint32_t>(eyeY), dirX, dirY, skyOrigin);
    }
};
#endif

template <bool kOpen, class Caster>
__attribute__((noinline)) void floorAndSkyWith(const WallSlice& slice)
{
    castFloorAndSky<kOpen, Caster>(slice);
}

// The active kernel's floor and sky: one call per face, which the switch only passes on. Most
// faces behind nearer ones, outside open rows, have no rows left to cast, and are turned back
// before the kernel's body, which saves its registers first. (Turning back faces in open rows
// too, most of which do cast, measured slower facing the mirror.)
template <bool kOpen>
void floorAndSky(const WallSlice& slice)
{
    if (!kOpen && !hasFloorRows(slice) && !hasSkyRows(slice)) {
        return;
    }
    switch (activeKernel) {
#if defined(__x86_64__)
    case Kernel::Sse41: floorAndSkySse41<kOpen>(slice); return;
    case Kernel::Avx2: floorAndSkyAvx2<kOpen>(slice); return;
    case Kernel::Avx512: floorAndSkyAvx512<kOpen>(slice); return;
#endif
#if defined(__wasm_simd128__)
    case Kernel::Simd128: floorAndSkyWith<kOpen, Simd128Caster>(slice); return;
#endif
    default: floorAndSkyWith<kOpen, PlainCaster>(slice); return;
    }
}

}   // namespace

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

void wideSkyRun(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX, Fixed dirY)
{
    uint16_t offsets[kMaxRun];
    skyOffsetsWide(offsets, distances, count, static_cast<uint32_t>(eyeX), static_cast<uint32_t>(eyeY), dirX,
                   dirY, skyOrigin);
    texelRun(dest, stride, skyBase, offsets, count);
}

void drawFloorAndSky(const WallSlice& slice)
{
    floorAndSky<false>(slice);
}

void drawFloorAndSkyOpen(const WallSlice& slice)
{
    floorAndSky<true>(slice);
}
