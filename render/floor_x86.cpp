#include "render/floor_offsets.h"

#if defined(__x86_64__)

#include <cstring>
#include <utility>

#include "render/x86_intrinsics.h"

namespace {

VELMORA_AVX512 void floorOffsetsAvx512(uint16_t* offsets, const Fixed* distances, int32_t count,
                                       uint32_t originX, uint32_t originY, uint32_t dirX, uint32_t dirY)
{
    floorOffsetsLoop(offsets, distances, count, originX, originY, dirX, dirY);
}

VELMORA_AVX512 void skyOffsetsAvx512(uint16_t* offsets, const Fixed* distances, int32_t count,
                                     uint32_t originX, uint32_t originY, Fixed dirX, Fixed dirY,
                                     uint32_t origin)
{
    skyOffsetsLoop(offsets, distances, count, originX, originY, dirX, dirY, origin);
}

}   // namespace

struct Avx512Caster {
    __attribute__((noinline)) VELMORA_AVX512 static void
    floor(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX, Fixed dirY)
    {
        OffsetCaster<floorOffsetsAvx512, skyOffsetsAvx512>::floor(dest, stride, distances, count, dirX, dirY);
    }
    __attribute__((noinline)) VELMORA_AVX512 static void
    sky(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX, Fixed dirY)
    {
        OffsetCaster<floorOffsetsAvx512, skyOffsetsAvx512>::sky(dest, stride, distances, count, dirX, dirY);
    }
};

template <bool kOpen>
VELMORA_AVX512 void floorAndSkyAvx512(const WallSlice& slice)
{
    castFloorAndSky<kOpen, Avx512Caster>(slice);
}

template void floorAndSkyAvx512<false>(const WallSlice&);
template void floorAndSkyAvx512<true>(const WallSlice&);

// ---- SSE4.1 and AVX2 ----------------------------------------------------------------------------

namespace {

// Sixteen rows a block: the offsets of whole blocks are made, past the run's end into the
// slack, and then the run's texels are looked up. The texels' code is the same for both
// kernels (the byte inserts are SSE4.1's), built into each one's runs.
constexpr int32_t kBlockRows = 16;
static_assert(kOffsetLanes == kBlockRows);

// Eight or sixteen texels, one per offset, as the bytes of a vector: chains of byte inserts,
// each insert a load too. With kWords (AVX2) the offsets are read four to a 64-bit word and
// taken apart by shifts: fewer loads, which set the rate of the lookups, for more arithmetic
// (SSE4.1 measured slower so). All of it is inlined into each kernel's runs: left out of line,
// built for SSE4.1 and called from the AVX2 runs, it made the AVX2 cast take 1.9 times as long.
// (The offsets are in parentheses inside _mm_insert_epi8, which clang defines as a macro.)
template <bool kWords, int k>
VELMORA_SSE41 VELMORA_LOOP_BODY uint32_t offsetAt(const uint16_t* offsets, const uint64_t* words)
{
    if (kWords) {
        return static_cast<uint16_t>(words[k / 4] >> (16 * (k % 4)));
    }
    return offsets[k];
}

template <bool kWords, int... k>
VELMORA_SSE41 VELMORA_LOOP_BODY __m128i eightTexels(const uint8_t* texels, const uint16_t* offsets,
                                                    std::integer_sequence<int, k...>)
{
    uint64_t words[2];
    if (kWords) {
        std::memcpy(words, offsets, sizeof words);
    }
    __m128i v = _mm_undefined_si128();
    ((v = _mm_insert_epi8(v, texels[(offsetAt<kWords, k>(offsets, words))], k)), ...);
    return v;
}

template <bool kWords, int... k>
VELMORA_SSE41 VELMORA_LOOP_BODY __m128i sixteenTexels(const uint8_t* texels, const uint16_t* offsets,
                                                      std::integer_sequence<int, k...>)
{
    uint64_t words[4];
    if (kWords) {
        std::memcpy(words, offsets, sizeof words);
    }
    __m128i low = _mm_undefined_si128();
    __m128i high = _mm_undefined_si128();
    ((low = _mm_insert_epi8(low, texels[(offsetAt<kWords, k>(offsets, words))], k),
      high = _mm_insert_epi8(high, texels[(offsetAt<kWords, k + 8>(offsets, words))], k)),
     ...);
    return _mm_unpacklo_epi64(low, high);
}

template <bool kWords>
VELMORA_SSE41 VELMORA_LOOP_BODY void storeEight(uint8_t* dest, const uint8_t* texels, const uint16_t* offsets)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dest),
                     eightTexels<kWords>(texels, offsets, std::make_integer_sequence<int, 8>{}));
}

template <bool kWords>
VELMORA_SSE41 VELMORA_LOOP_BODY void storeSixteen(uint8_t* dest, const uint8_t* texels,
                                                  const uint16_t* offsets)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest),
                     sixteenTexels<kWords>(texels, offsets, std::make_integer_sequence<int, 8>{}));
}

// The run's texels from its offsets. Where the rows are consecutive bytes, a run of eight rows
// or more is stored in blocks, the last one ending at the run's end, over rows already stored
// with the same bytes.
template <bool kWords>
VELMORA_SSE41 VELMORA_LOOP_BODY void texelsOf(uint8_t* dest, int32_t stride, const uint8_t* texels,
                                              const uint16_t* offsets, int32_t count)
{
    if (stride == 1 && count >= 8) {
        if (count < kBlockRows) {
            storeEight<kWords>(dest, texels, offsets);
            storeEight<kWords>(dest + count - 8, texels, offsets + count - 8);
            return;
        }
        int32_t i = 0;
        for (; i + kBlockRows <= count; i += kBlockRows) {
            storeSixteen<kWords>(dest + i, texels, offsets + i);
        }
        if (count - i > 8) {
            storeSixteen<kWords>(dest + count - kBlockRows, texels, offsets + count - kBlockRows);
        } else if (count > i) {
            storeEight<kWords>(dest + count - 8, texels, offsets + count - 8);
        }
        return;
    }
    texelRun(dest, stride, texels, offsets, count);
}

// SSE4.1: the AVX2 scheme below, four rows a vector. The floor's bits 10..15 of x are bits
// 26..31 of d * dir + (eye << 16), modulo 2^32.
VELMORA_SSE41 inline void floorOffsetsSse41(uint16_t* offsets, const Fixed* distances, int32_t count,
                                            __m128i dx, __m128i dy, __m128i ox, __m128i oy)
{
    const __m128i columnBits = _mm_set1_epi16(0xFC0);
    for (int32_t i = 0; i < count; i += 8) {
        const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(distances + i));
        const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(distances + i + 4));
        const __m128i x0 = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi32(d0, dx), ox), 20);
        const __m128i x1 = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi32(d1, dx), ox), 20);
        const __m128i y0 = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi32(d0, dy), oy), 26);
        const __m128i y1 = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi32(d1, dy), oy), 26);
        const __m128i offset =
            _mm_or_si128(_mm_and_si128(_mm_packus_epi32(x0, x1), columnBits), _mm_packus_epi32(y0, y1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets + i), offset);
    }
}

// The sky's coordinates as the AVX2 loop makes them (SkyCoordinate below), four rows a vector.
struct SkyCoordinateSse41 {
    VELMORA_SSE41 SkyCoordinateSse41(Fixed dir, uint32_t origin)
        : high(_mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(dir) & 0xFFFF))),
          pair(_mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(dir) << 16) | (dir < 0 ? 0xFFFF : 0)))),
          origin(_mm_set1_epi32(static_cast<int>(origin)))
    { }
    __m128i high;
    __m128i pair;
    __m128i origin;
};

template <bool kNegative>
VELMORA_SSE41 inline __m128i skyCoordinateSse41(__m128i d, const SkyCoordinateSse41& c)
{
    const __m128i product = _mm_mulhi_epu16(d, c.high);
    if (kNegative) {
        return _mm_add_epi32(_mm_madd_epi16(_mm_sub_epi16(d, product), c.pair), c.origin);
    }
    return _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(d, c.pair), product), c.origin);
}

template <bool kNegativeX, bool kNegativeY>
VELMORA_SSE41 inline void skyOffsetsSse41(uint16_t* offsets, const Fixed* distances, int32_t count,
                                          const SkyCoordinateSse41& cx, const SkyCoordinateSse41& cy,
                                          uint32_t origin)
{
    const __m128i rowByte = _mm_set1_epi32(0xFF);
    const __m128i lowHalf = _mm_set1_epi32(0xFFFF);
    const __m128i base = _mm_set1_epi16(static_cast<int16_t>(origin));
    for (int32_t i = 0; i < count; i += 8) {
        __m128i half[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(distances + i + 4 * h));
            const __m128i x = _mm_srli_epi32(skyCoordinateSse41<kNegativeX>(d, cx), 6);
            const __m128i y = _mm_srli_epi32(skyCoordinateSse41<kNegativeY>(d, cy), 14);
            half[h] = _mm_and_si128(_mm_blendv_epi8(x, y, rowByte), lowHalf);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets + i),
                         _mm_add_epi16(_mm_packus_epi32(half[0], half[1]), base));
    }
}

struct Sse41Caster {
    __attribute__((noinline)) VELMORA_SSE41 static void
    floor(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX, Fixed dirY)
    {
        uint16_t offsets[kMaxRun];
        floorOffsetsSse41(offsets, distances, count, _mm_set1_epi32(dirX), _mm_set1_epi32(dirY),
                          _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(eyeX) << 16)),
                          _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(eyeY) << 16)));
        texelsOf<false>(dest, stride, floorTexture, offsets, count);
    }

    __attribute__((noinline)) VELMORA_SSE41 static void
    sky(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX, Fixed dirY)
    {
        uint16_t offsets[kMaxRun];
        const SkyCoordinateSse41 x(dirX, static_cast<uint32_t>(eyeX));
        const SkyCoordinateSse41 y(dirY, static_cast<uint32_t>(eyeY));
        if (dirX < 0) {
            if (dirY < 0) {
                skyOffsetsSse41<true, true>(offsets, distances, count, x, y, skyOrigin);
            } else {
                skyOffsetsSse41<true, false>(offsets, distances, count, x, y, skyOrigin);
            }
        } else if (dirY < 0) {
            skyOffsetsSse41<false, true>(offsets, distances, count, x, y, skyOrigin);
        } else {
            skyOffsetsSse41<false, false>(offsets, distances, count, x, y, skyOrigin);
        }
        texelsOf<false>(dest, stride, skyBase, offsets, count);
    }
};

}   // namespace

template <bool kOpen>
VELMORA_SSE41 void floorAndSkySse41(const WallSlice& slice)
{
    castFloorAndSky<kOpen, Sse41Caster>(slice);
}

template void floorAndSkySse41<false>(const WallSlice&);
template void floorAndSkySse41<true>(const WallSlice&);

// ---- AVX2 ---------------------------------------------------------------------------------------

namespace {

// The floor's bits 10..15 of x are bits 26..31 of d * dir + (eye << 16), modulo 2^32: one
// 32-bit multiply and one add a coordinate and row.
VELMORA_AVX2 inline void floorOffsetsAvx2(uint16_t* offsets, const Fixed* distances, int32_t count,
                                          __m256i dx, __m256i dy, __m256i ox, __m256i oy)
{
    const __m256i columnBits = _mm256_set1_epi16(0xFC0);
    for (int32_t i = 0; i < count; i += kBlockRows) {
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(distances + i));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(distances + i + 8));
        const __m256i x0 = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(d0, dx), ox), 20);
        const __m256i x1 = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(d1, dx), ox), 20);
        const __m256i y0 = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(d0, dy), oy), 26);
        const __m256i y1 = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(d1, dy), oy), 26);
        // The packs take rows 0-3, 8-11 | 4-7, 12-15; the permute puts them in order.
        const __m256i offset = _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi32(x0, x1), columnBits),
                                               _mm256_packus_epi32(y0, y1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets + i), _mm256_permute4x64_epi64(offset, 0xD8));
    }
}

// The sky's x = eye + (d >> 16) * dir + (((d & 0xFFFF) * dir) >> 16) (render/floor_offsets.h),
// eight rows at once in 32-bit lanes, each lane's d as its two 16-bit halves. The second term
// is the high half of an unsigned 16-bit product, less d & 0xFFFF for a negative dir; one
// multiply-add of 16-bit pairs adds the first. kNegative for dir below zero; dir is -32767 ..
// 32767.
struct SkyCoordinate {
    VELMORA_AVX2 SkyCoordinate(Fixed dir, uint32_t origin)
        : high(_mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(dir) & 0xFFFF))),
          pair(_mm256_set1_epi32(
              static_cast<int>((static_cast<uint32_t>(dir) << 16) | (dir < 0 ? 0xFFFF : 0)))),
          origin(_mm256_set1_epi32(static_cast<int>(origin)))
    { }
    __m256i high;     // low half: dir modulo 2^16; high half: zero
    __m256i pair;     // low half: 0, or -1 for a negative dir; high half: dir
    __m256i origin;   // the eye's coordinate
};

template <bool kNegative>
VELMORA_AVX2 inline __m256i skyCoordinate(__m256i d, const SkyCoordinate& c)
{
    const __m256i product = _mm256_mulhi_epu16(d, c.high);   // ((d & 0xFFFF) * (dir mod 2^16)) >> 16
    if (kNegative) {
        // Less d & 0xFFFF, the low half is ((d & 0xFFFF) * dir) >> 16, at most 32767 below
        // zero: negated it is a 16-bit value, and the pair's -1 negates it back.
        return _mm256_add_epi32(_mm256_madd_epi16(_mm256_sub_epi16(d, product), c.pair), c.origin);
    }
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(d, c.pair), product), c.origin);
}

template <bool kNegativeX, bool kNegativeY>
VELMORA_AVX2 inline void skyOffsetsAvx2(uint16_t* offsets, const Fixed* distances, int32_t count,
                                        const SkyCoordinate& cx, const SkyCoordinate& cy, uint32_t origin)
{
    const __m256i rowByte = _mm256_set1_epi32(0xFF);
    const __m256i lowHalf = _mm256_set1_epi32(0xFFFF);
    const __m256i base = _mm256_set1_epi16(static_cast<int16_t>(origin));
    for (int32_t i = 0; i < count; i += kBlockRows) {
        __m256i half[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(distances + i + 8 * h));
            // Bits 14..21 of x into byte 1 and of y into byte 0.
            const __m256i x = _mm256_srli_epi32(skyCoordinate<kNegativeX>(d, cx), 6);
            const __m256i y = _mm256_srli_epi32(skyCoordinate<kNegativeY>(d, cy), 14);
            half[h] = _mm256_and_si256(_mm256_blendv_epi8(x, y, rowByte), lowHalf);
        }
        const __m256i offset = _mm256_permute4x64_epi64(_mm256_packus_epi32(half[0], half[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets + i), _mm256_add_epi16(offset, base));
    }
}

// The offsets from the distances' 16-bit halves (rowHalves, render/floor.h), sixteen rows a
// vector of 16-bit lanes: the plain loops' arithmetic (floorOffsetsHalves and skyOffsetsHalves in
// render/floor_offsets.h, where it is derived), with no packing, and for the sky no case for each
// sign of the direction. The floor's takes four 16-bit multiplies a block where the distances
// take four 32-bit multiplies and two packs. dirX and dirY have 16 bits.
VELMORA_AVX2 VELMORA_LOOP_BODY void floorOffsetsHalvesAvx2(uint16_t* offsets, const int16_t* high,
                                                           const int16_t* low, int32_t count, Fixed dirX,
                                                           Fixed dirY)
{
    const __m256i dx = _mm256_set1_epi16(static_cast<int16_t>(dirX));
    const __m256i dy = _mm256_set1_epi16(static_cast<int16_t>(dirY));
    const __m256i ox = _mm256_set1_epi16(static_cast<int16_t>(eyeX));
    const __m256i oy = _mm256_set1_epi16(static_cast<int16_t>(eyeY));
    const __m256i columnBits = _mm256_set1_epi16(0xFC0);
    for (int32_t i = 0; i < count; i += kBlockRows) {
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high + i));
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low + i));
        const __m256i x =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(h, dx), _mm256_mulhi_epi16(l, dx)), ox);
        const __m256i y =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(h, dy), _mm256_mulhi_epi16(l, dy)), oy);
        const __m256i offset =
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(x, 4), columnBits), _mm256_srli_epi16(y, 10));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets + i), offset);
    }
}

VELMORA_AVX2 VELMORA_LOOP_BODY void skyOffsetsHalvesAvx2(uint16_t* offsets, const int16_t* high4,
                                                         const int16_t* low, int32_t count, Fixed dirX,
                                                         Fixed dirY)
{
    const auto originX = static_cast<uint32_t>(eyeX);
    const auto originY = static_cast<uint32_t>(eyeY);
    const __m256i dx = _mm256_set1_epi16(static_cast<int16_t>(dirX));
    const __m256i dy = _mm256_set1_epi16(static_cast<int16_t>(dirY));
    const __m256i restX = _mm256_set1_epi16(static_cast<int16_t>((originX & 0x3FFF) + 0x4000));
    const __m256i restY = _mm256_set1_epi16(static_cast<int16_t>((originY & 0x3FFF) + 0x4000));
    const __m256i baseY = _mm256_set1_epi16(static_cast<int16_t>((originY >> 14) - 1));
    const __m256i base = _mm256_set1_epi16(static_cast<int16_t>(skyOrigin + (((originX >> 14) - 1) << 8)));
    const __m256i rowByte = _mm256_set1_epi16(0x00FF);
    for (int32_t i = 0; i < count; i += kBlockRows) {
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high4 + i));
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low + i));
        // s = r + (origin & 0x3FFF) + 0x4000 + hi16(low * dir), r = lo16(high4 * dir) >> 2.
        const __m256i sx =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(h, dx), 2), restX),
                             _mm256_mulhi_epi16(l, dx));
        const __m256i sy =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(h, dy), 2), restY),
                             _mm256_mulhi_epi16(l, dy));
        // x = hi16(high4 * dir) + (s >> 14), the image column into the high byte, the row below.
        const __m256i x = _mm256_add_epi16(_mm256_mulhi_epi16(h, dx), _mm256_srli_epi16(sx, 14));
        const __m256i y =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(h, dy), _mm256_srli_epi16(sy, 14)), baseY);
        const __m256i offset =
            _mm256_add_epi16(_mm256_blendv_epi8(_mm256_slli_epi16(x, 8), y, rowByte), base);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets + i), offset);
    }
}

// The runs, out of line: the caller stays small. The halves take every real row and direction;
// the distances' own loops are there for the rest.
struct Avx2Caster {
    __attribute__((noinline)) VELMORA_AVX2 static void floorOfDistances(uint8_t* dest, int32_t stride,
                                                                        const Fixed* distances, int32_t count,
                                                                        Fixed dirX, Fixed dirY)
    {
        uint16_t offsets[kMaxRun];
        floorOffsetsAvx2(offsets, distances, count, _mm256_set1_epi32(dirX), _mm256_set1_epi32(dirY),
                         _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(eyeX) << 16)),
                         _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(eyeY) << 16)));
        texelsOf<true>(dest, stride, floorTexture, offsets, count);
    }

    __attribute__((noinline)) VELMORA_AVX2 static void
    floor(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX, Fixed dirY)
    {
        if (!sixteenBitDirection(dirX) || !sixteenBitDirection(dirY)) {
            floorOfDistances(dest, stride, distances, count, dirX, dirY);
            return;
        }
        uint16_t offsets[kMaxRun];
        const ptrdiff_t row = distances - rowDistance;
        floorOffsetsHalvesAvx2(offsets, rowHalves.high + row, rowHalves.low + row, count, dirX, dirY);
        texelsOf<true>(dest, stride, floorTexture, offsets, count);
    }

    __attribute__((noinline)) VELMORA_AVX2 static void skyOfDistances(uint8_t* dest, int32_t stride,
                                                                      const Fixed* distances, int32_t count,
                                                                      Fixed dirX, Fixed dirY)
    {
        uint16_t offsets[kMaxRun];
        const SkyCoordinate x(dirX, static_cast<uint32_t>(eyeX));
        const SkyCoordinate y(dirY, static_cast<uint32_t>(eyeY));
        if (dirX < 0) {
            if (dirY < 0) {
                skyOffsetsAvx2<true, true>(offsets, distances, count, x, y, skyOrigin);
            } else {
                skyOffsetsAvx2<true, false>(offsets, distances, count, x, y, skyOrigin);
            }
        } else if (dirY < 0) {
            skyOffsetsAvx2<false, true>(offsets, distances, count, x, y, skyOrigin);
        } else {
            skyOffsetsAvx2<false, false>(offsets, distances, count, x, y, skyOrigin);
        }
        texelsOf<true>(dest, stride, skyBase, offsets, count);
    }

    // The sky's directions are short (castFloorAndSky), so of 16 bits.
    __attribute__((noinline)) VELMORA_AVX2 static void
    sky(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count, Fixed dirX, Fixed dirY)
    {
        if (!rowHalves.skyFits) {
            skyOfDistances(dest, stride, distances, count, dirX, dirY);
            return;
        }
        uint16_t offsets[kMaxRun];
        const ptrdiff_t row = distances - rowDistance;
        skyOffsetsHalvesAvx2(offsets, rowHalves.high4 + row, rowHalves.low + row, count, dirX, dirY);
        texelsOf<true>(dest, stride, skyBase, offsets, count);
    }
};

}   // namespace

template <bool kOpen>
VELMORA_AVX2 void floorAndSkyAvx2(const WallSlice& slice)
{
    castFloorAndSky<kOpen, Avx2Caster>(slice);
}

template void floorAndSkyAvx2<false>(const WallSlice&);
template void floorAndSkyAvx2<true>(const WallSlice&);

#endif
