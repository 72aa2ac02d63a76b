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

namespace {

// Quarter q of the column: texels 16 q .. 16 q + 15, zero past its last. No load reads past the
// column: a quarter it ends in is taken from the column's last sixteen texels, moved down.
v128_t quarterOf(const uint8_t* source, int32_t lastTexel, int32_t q)
{
    const int32_t first = 16 * q;
    if (first + 15 <= lastTexel) {
        return wasm_v128_load(source + first);
    }
    if (first > lastTexel) {
        return wasm_i8x16_splat(0);
    }
    const int32_t rest = lastTexel + 1 - first;   // 1 .. 15 texels
    if (lastTexel >= 15) {
        const v128_t tail = wasm_v128_load(source + lastTexel - 15);
        const v128_t from =
            wasm_i8x16_add(wasm_i8x16_make(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           wasm_i8x16_splat(static_cast<int8_t>(16 - rest)));
        return wasm_i8x16_swizzle(tail, from);   // lanes from 16 up read zero
    }
    alignas(16) uint8_t bytes[16] = {};
    for (int32_t i = 0; i < rest; ++i) {
        bytes[i] = source[first + i];
    }
    return wasm_v128_load(bytes);
}

}   // namespace

// A byte swizzle looks up sixteen bytes and gives zero for an index from 16 up, so the column
// of up to 64 texels is held as its four quarters and sixteen rows are the four lookups, each
// with the index less 16 q, put together. The rows are made four at a time in 32-bit lanes and
// narrowed to bytes. The last sixteen rows end at the run's end, over rows already drawn with
// the same bytes.
template <bool kClamp>
void wideRunSimd128(const uint8_t* source, int32_t lastTexel, uint32_t step, uint32_t texRow, uint8_t* dest,
                    int32_t count)
{
    v128_t quarter[4];
    for (int q = 0; q < 4; ++q) {
        quarter[q] = quarterOf(source, lastTexel, q);
    }
    const v128_t steps = wasm_i32x4_splat(static_cast<int32_t>(step));
    v128_t lanes[4];
    for (int k = 0; k < 4; ++k) {
        lanes[k] = wasm_i32x4_mul(wasm_i32x4_make(4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3), steps);
    }
    const v128_t last = wasm_i32x4_splat(lastTexel);
    const v128_t zero = wasm_i32x4_splat(0);
    const v128_t sixteen = wasm_i8x16_splat(16);
    for (int32_t i = 0;; i += 16) {
        if (i + 16 > count) {
            i = count - 16;
        }
        const v128_t base = wasm_i32x4_splat(static_cast<int32_t>(texRow + static_cast<uint32_t>(i) * step));
        v128_t texel[4];
        for (int k = 0; k < 4; ++k) {
            const v128_t row = wasm_i32x4_add(base, lanes[k]);
            if (kClamp) {
                texel[k] = wasm_i32x4_min(wasm_i32x4_max(wasm_i32x4_shr(row, 16), zero), last);
            } else {
                texel[k] = wasm_u32x4_shr(row, 16);
            }
        }
        v128_t index = wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(texel[0], texel[1]),
                                               wasm_i16x8_narrow_i32x4(texel[2], texel[3]));
        v128_t pixels = wasm_i8x16_swizzle(quarter[0], index);
        for (int q = 1; q < 4; ++q) {
            index = wasm_i8x16_sub(index, sixteen);
            pixels = wasm_v128_or(pixels, wasm_i8x16_swizzle(quarter[q], index));
        }
        wasm_v128_store(dest + i, pixels);
        if (i + 16 >= count) {
            break;
        }
    }
}

template void wideRunSimd128<false>(const uint8_t*, int32_t, uint32_t, uint32_t, uint8_t*, int32_t);
template void wideRunSimd128<true>(const uint8_t*, int32_t, uint32_t, uint32_t, uint8_t*, int32_t);

#endif
