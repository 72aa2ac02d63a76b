#include "render/kernels_wasm.h"

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

namespace {

// Bits 10..15 of x and y of four floor points, as the plain loops (render/floor_offsets.h) make them.
struct FloorOffsets {
    FloorOffsets(uint32_t originX, uint32_t originY, uint32_t dirX, uint32_t dirY)
        : ox(wasm_i32x4_splat(static_cast<int32_t>(originX))),
          oy(wasm_i32x4_splat(static_cast<int32_t>(originY))),
          dx(wasm_i32x4_splat(static_cast<int32_t>(dirX))),
          dy(wasm_i32x4_splat(static_cast<int32_t>(dirY)))
    { }
    v128_t operator()(v128_t d) const
    {
        const v128_t x = wasm_i32x4_add(ox, wasm_u32x4_shr(wasm_i32x4_mul(d, dx), 16));
        const v128_t y = wasm_i32x4_add(oy, wasm_u32x4_shr(wasm_i32x4_mul(d, dy), 16));
        return wasm_v128_or(wasm_v128_and(wasm_u32x4_shr(x, 4), wasm_i32x4_splat(0xFC0)),
                            wasm_v128_and(wasm_u32x4_shr(y, 10), wasm_i32x4_splat(0x3F)));
    }
    v128_t ox, oy, dx, dy;
};

// Bits 14..21 of x and y of four sky points, by the split product of render/floor_offsets.h.
struct SkyOffsets {
    SkyOffsets(uint32_t originX, uint32_t originY, Fixed dirX, Fixed dirY, uint32_t origin)
        : ox(wasm_i32x4_splat(static_cast<int32_t>(originX))),
          oy(wasm_i32x4_splat(static_cast<int32_t>(originY))),
          dx(wasm_i32x4_splat(dirX)),
          dy(wasm_i32x4_splat(dirY)),
          base(wasm_i32x4_splat(static_cast<int32_t>(origin)))
    { }
    v128_t operator()(v128_t d) const
    {
        const v128_t lowHalf = wasm_i32x4_splat(0xFFFF);
        const v128_t high = wasm_i32x4_shr(d, 16);
        const v128_t low = wasm_v128_and(d, lowHalf);
        const v128_t x = wasm_i32x4_add(wasm_i32x4_add(ox, wasm_i32x4_mul(high, dx)),
                                        wasm_i32x4_shr(wasm_i32x4_mul(low, dx), 16));
        const v128_t y = wasm_i32x4_add(wasm_i32x4_add(oy, wasm_i32x4_mul(high, dy)),
                                        wasm_i32x4_shr(wasm_i32x4_mul(low, dy), 16));
        const v128_t offset =
            wasm_i32x4_add(base, wasm_v128_or(wasm_v128_and(wasm_u32x4_shr(x, 6), wasm_i32x4_splat(0xFF00)),
                                              wasm_v128_and(wasm_u32x4_shr(y, 14), wasm_i32x4_splat(0xFF))));
        return wasm_v128_and(offset, lowHalf);
    }
    v128_t ox, oy, dx, dy, base;
};

// The texels of the run's rows straight from the offsets' vectors, without a buffer between.
template <class Offsets>
inline void texelsRun(uint8_t* dest, int32_t stride, const uint8_t* texels, const Fixed* distances,
                      int32_t count, const Offsets& offsetsOf)
{
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const v128_t offset = offsetsOf(wasm_v128_load(distances + i));
        dest[0] = texels[wasm_i32x4_extract_lane(offset, 0)];
        dest[stride] = texels[wasm_i32x4_extract_lane(offset, 1)];
        dest[2 * stride] = texels[wasm_i32x4_extract_lane(offset, 2)];
        dest[3 * stride] = texels[wasm_i32x4_extract_lane(offset, 3)];
        dest += 4 * stride;
    }
    if (i < count) {
        // The slack of rowDistance holds the lanes past the run's end.
        const v128_t offset = offsetsOf(wasm_v128_load(distances + i));
        dest[0] = texels[wasm_i32x4_extract_lane(offset, 0)];
        if (i + 1 < count) {
            dest[stride] = texels[wasm_i32x4_extract_lane(offset, 1)];
        }
        if (i + 2 < count) {
            dest[2 * stride] = texels[wasm_i32x4_extract_lane(offset, 2)];
        }
    }
}

}   // namespace

void floorTexelsSimd128(uint8_t* dest, int32_t stride, const uint8_t* texels, const Fixed* distances,
                        int32_t count, uint32_t originX, uint32_t originY, uint32_t dirX, uint32_t dirY)
{
    texelsRun(dest, stride, texels, distances, count, FloorOffsets(originX, originY, dirX, dirY));
}

void skyTexelsSimd128(uint8_t* dest, int32_t stride, const uint8_t* texels, const Fixed* distances,
                      int32_t count, uint32_t originX, uint32_t originY, Fixed dirX, Fixed dirY,
                      uint32_t origin)
{
    texelsRun(dest, stride, texels, distances, count, SkyOffsets(originX, originY, dirX, dirY, origin));
}

#endif
