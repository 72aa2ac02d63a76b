#include "render/kernels_wasm.h"

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include "render/floor_offsets.h"

namespace {

inline v128_t load(const Fixed* p)
{
    return wasm_v128_load(p);
}

// Lanes 0-3 of a and 0-3 of b, each below 0x10000, as eight 16-bit lanes.
inline v128_t narrow(v128_t a, v128_t b)
{
    return wasm_u16x8_narrow_i32x4(a, b);
}

}   // namespace

// clang's own vectoriser takes the plain loops' sixteen lanes as four groups of every fourth
// lane and moves each lane in and out of the vectors by itself; written out, a vector is four
// neighbouring rows.
void floorOffsetsSimd128(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                         uint32_t originY, uint32_t dirX, uint32_t dirY)
{
    const v128_t ox = wasm_i32x4_splat(static_cast<int32_t>(originX));
    const v128_t oy = wasm_i32x4_splat(static_cast<int32_t>(originY));
    const v128_t dx = wasm_i32x4_splat(static_cast<int32_t>(dirX));
    const v128_t dy = wasm_i32x4_splat(static_cast<int32_t>(dirY));
    const v128_t maskX = wasm_i32x4_splat(0xFC0);
    const v128_t maskY = wasm_i32x4_splat(0x3F);
    static_assert(kOffsetLanes % 8 == 0);
    for (int32_t i = 0; i < count; i += 8) {
        v128_t lane[2];
        for (int k = 0; k < 2; ++k) {
            const v128_t d = load(distances + i + 4 * k);
            const v128_t x = wasm_i32x4_add(ox, wasm_u32x4_shr(wasm_i32x4_mul(d, dx), 16));
            const v128_t y = wasm_i32x4_add(oy, wasm_u32x4_shr(wasm_i32x4_mul(d, dy), 16));
            lane[k] = wasm_v128_or(wasm_v128_and(wasm_u32x4_shr(x, 4), maskX),
                                   wasm_v128_and(wasm_u32x4_shr(y, 10), maskY));
        }
        wasm_v128_store(offsets + i, narrow(lane[0], lane[1]));
    }
}

void skyOffsetsSimd128(uint16_t* offsets, const Fixed* distances, int32_t count, uint32_t originX,
                       uint32_t originY, Fixed dirX, Fixed dirY, uint32_t origin)
{
    const v128_t ox = wasm_i32x4_splat(static_cast<int32_t>(originX));
    const v128_t oy = wasm_i32x4_splat(static_cast<int32_t>(originY));
    const v128_t dx = wasm_i32x4_splat(dirX);
    const v128_t dy = wasm_i32x4_splat(dirY);
    const v128_t base = wasm_i32x4_splat(static_cast<int32_t>(origin));
    const v128_t lowHalf = wasm_i32x4_splat(0xFFFF);
    const v128_t maskX = wasm_i32x4_splat(0xFF00);
    const v128_t maskY = wasm_i32x4_splat(0xFF);
    for (int32_t i = 0; i < count; i += 8) {
        v128_t lane[2];
        for (int k = 0; k < 2; ++k) {
            const v128_t d = load(distances + i + 4 * k);
            const v128_t high = wasm_i32x4_shr(d, 16);
            const v128_t low = wasm_v128_and(d, lowHalf);
            const v128_t x = wasm_i32x4_add(wasm_i32x4_add(ox, wasm_i32x4_mul(high, dx)),
                                            wasm_i32x4_shr(wasm_i32x4_mul(low, dx), 16));
            const v128_t y = wasm_i32x4_add(wasm_i32x4_add(oy, wasm_i32x4_mul(high, dy)),
                                            wasm_i32x4_shr(wasm_i32x4_mul(low, dy), 16));
            const v128_t offset =
                wasm_i32x4_add(base, wasm_v128_or(wasm_v128_and(wasm_u32x4_shr(x, 6), maskX),
                                                  wasm_v128_and(wasm_u32x4_shr(y, 14), maskY)));
            lane[k] = wasm_v128_and(offset, lowHalf);
        }
        wasm_v128_store(offsets + i, narrow(lane[0], lane[1]));
    }
}

#endif
