#include "render/drawers_x86.h"

#if defined(__x86_64__)

// gcc warns that the AVX-512 casts' undefined upper lanes may be used uninitialized.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// ---- SSE4.1 -------------------------------------------------------------------------------------

// With a texel step below one, sixteen rows read at most sixteen neighbouring texels, so one
// load of those and one byte shuffle give the sixteen pixels. The load stays inside the column
// (at its end it starts higher up).
VELMORA_SSE41 int32_t magnifiedRun(const uint8_t* source, int32_t lastTexel, uint32_t step, uint32_t texRow,
                                   uint8_t* dest, int32_t count)
{
    const int32_t lastWindow = lastTexel + 1 - 16;
    const __m128i lanes = _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(static_cast<int>(step)));
    const __m128i fourSteps = _mm_set1_epi32(static_cast<int>(step << 2));
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const int32_t window = std::min<int32_t>(static_cast<int32_t>(texRow >> 16), lastWindow);
        const __m128i base = _mm_set1_epi32(window);
        __m128i row = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(texRow)), lanes);
        __m128i texel[4];
        for (__m128i& t : texel) {
            t = _mm_sub_epi32(_mm_srli_epi32(row, 16), base);
            row = _mm_add_epi32(row, fourSteps);
        }
        const __m128i offsets =
            _mm_packus_epi16(_mm_packs_epi32(texel[0], texel[1]), _mm_packs_epi32(texel[2], texel[3]));
        const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + window));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), _mm_shuffle_epi8(texels, offsets));
        dest += 16;
        texRow += step << 4;
    }
    return i;
}

// ---- AVX-512 VBMI -------------------------------------------------------------------------------

namespace {

// A whole texture column of up to 64 texels fits one register, and one byte permute looks up 64
// rows at once, whatever the step: the texture rows of the 64 rows are made sixteen at a time
// in 32-bit lanes and narrowed to bytes.
class WideRows512 {
public:
    VELMORA_AVX512 WideRows512(const uint8_t* source, int32_t lastTexel, uint32_t texRow, uint32_t step)
        // The load reads the column's texels only: the lanes past its end are left zero.
        : column(_mm512_maskz_loadu_epi8(lowBits(lastTexel + 1), source)),
          rows(_mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(texRow)),
                                _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                                     13, 14, 15),
                                                   _mm512_set1_epi32(static_cast<int>(step))))),
          sixteenSteps(_mm512_set1_epi32(static_cast<int>(step << 4))),
          last(_mm512_set1_epi32(lastTexel))
    { }

    // The texels of the next 64 rows.
    template <bool kClamp>
    VELMORA_AVX512 __m512i next()
    {
        __m128i texel[4];
        for (__m128i& t : texel) {
            __m512i row = _mm512_srai_epi32(rows, 16);
            if (kClamp) {
                row = _mm512_min_epi32(_mm512_max_epi32(row, _mm512_setzero_si512()), last);
            }
            t = _mm512_cvtepi32_epi8(row);
            rows = _mm512_add_epi32(rows, sixteenSteps);
        }
        const __m512i lo = _mm512_inserti32x4(_mm512_castsi128_si512(texel[0]), texel[1], 1);
        const __m512i hi = _mm512_inserti32x4(_mm512_castsi128_si512(texel[2]), texel[3], 1);
        return _mm512_permutexvar_epi8(_mm512_inserti64x4(lo, _mm512_castsi512_si256(hi), 1), column);
    }

private:
    __m512i column;
    __m512i rows;
    __m512i sixteenSteps;
    __m512i last;
};

}   // namespace

template <bool kClamp>
VELMORA_AVX512 void wideRunAvx512(const uint8_t* source, int32_t lastTexel, uint32_t step, uint32_t texRow,
                                  uint8_t* dest, int32_t count)
{
    WideRows512 texels(source, lastTexel, texRow, step);
    for (int32_t i = 0; i < count; i += kBlock) {
        _mm512_mask_storeu_epi8(dest + i, lowBits(count - i), texels.next<kClamp>());
    }
}

template <bool kClamp, bool kOpen>
VELMORA_AVX512 void wideColouredAvx512(const ColumnRun& run, int32_t firstRow)
{
    const int32_t count = run.count;
    const int32_t blocks = (count + kBlock - 1) / kBlock;
    OpenBits open(firstRow, count);
    if (kOpen) {
        open.takeOut();
    }
    WideRows512 texels(run.source, run.lastTexel, run.texRow, run.step);
    for (int32_t block = 0; block < blocks; ++block) {
        const __m512i block64 = texels.next<kClamp>();
        const uint64_t coloured = _mm512_test_epi8_mask(block64, block64) & lowBits(count - block * kBlock);
        const uint64_t drawn = kOpen ? coloured & open.bits[block] : coloured;
        _mm512_mask_storeu_epi8(run.dest + block * kBlock, drawn, block64);
        rowsDrawn += __builtin_popcountll(drawn);
        open.bits[block] &= ~coloured;
    }
    if (kOpen) {
        open.putBack();
    }
}

template void wideRunAvx512<false>(const uint8_t*, int32_t, uint32_t, uint32_t, uint8_t*, int32_t);
template void wideRunAvx512<true>(const uint8_t*, int32_t, uint32_t, uint32_t, uint8_t*, int32_t);
template void wideColouredAvx512<false, false>(const ColumnRun&, int32_t);
template void wideColouredAvx512<false, true>(const ColumnRun&, int32_t);
template void wideColouredAvx512<true, false>(const ColumnRun&, int32_t);
template void wideColouredAvx512<true, true>(const ColumnRun&, int32_t);

#endif
