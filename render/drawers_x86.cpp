#include "render/drawers_x86.h"

#if defined(__x86_64__)

#include <cstring>

#include "render/x86_intrinsics.h"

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

namespace {

// ---- AVX2 ---------------------------------------------------------------------------------------

// n bytes, 1 .. 32, by at most two moves of a fixed size that overlap where n is not one.
inline void copyShort(uint8_t* to, const uint8_t* from, int32_t n)
{
    if (n >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (int32_t i = 0; i < n; ++i) {
            to[i] = from[i];
        }
    }
}

// A byte shuffle looks up sixteen bytes within each half of a register, so the column of up to
// 64 texels is held as its four quarters, each in both halves, and 32 rows take four shuffles
// and three blends chosen by bits 4 and 5 of the texel. The rows of a block are made eight at a
// time in 32-bit lanes and narrowed to bytes.
class WideRows256 {
public:
    VELMORA_AVX2 WideRows256(const uint8_t* source, int32_t lastTexel, uint32_t step)
        : last(_mm256_set1_epi32(lastTexel))
    {
        const int32_t n = lastTexel + 1;
        const uint8_t* texels = source;
        alignas(32) uint8_t column[kBlock];
        if (n != kBlock) {
            // A shorter column is copied so that no load reads past it; the lanes past its end
            // stay zero.
            std::memset(column, 0, kBlock);
            if (n > 32) {
                std::memcpy(column, source, 32);
                copyShort(column + 32, source + 32, n - 32);
            } else {
                copyShort(column, source, n);
            }
            texels = column;
        }
        for (int q = 0; q < 4; ++q) {
            quarter[q] = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 16 * q)));
        }
        // Rows 0-3 and 16-19 of a block in lanes[0], each of the others four rows on: the packs
        // in at() work within halves and so put the rows in order.
        const __m256i steps = _mm256_set1_epi32(static_cast<int>(step));
        for (int k = 0; k < 4; ++k) {
            lanes[k] = _mm256_mullo_epi32(_mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19),
                                                           _mm256_set1_epi32(4 * k)),
                                          steps);
        }
    }

    // The texels of the 32 rows from texture row texRow.
    template <bool kClamp>
    VELMORA_AVX2 __m256i at(uint32_t texRow) const
    {
        const __m256i base = _mm256_set1_epi32(static_cast<int>(texRow));
        __m256i texel[4];
        for (int k = 0; k < 4; ++k) {
            texel[k] = _mm256_srai_epi32(_mm256_add_epi32(base, lanes[k]), 16);
            if (kClamp) {
                texel[k] = _mm256_min_epi32(_mm256_max_epi32(texel[k], _mm256_setzero_si256()), last);
            }
        }
        const __m256i index = _mm256_packus_epi16(_mm256_packs_epi32(texel[0], texel[1]),
                                                  _mm256_packs_epi32(texel[2], texel[3]));
        // Bit 4 and bit 5 of each index moved to its byte's top bit, which the blends read.
        const __m256i bit4 = _mm256_slli_epi16(index, 3);
        const __m256i bit5 = _mm256_slli_epi16(index, 2);
        const __m256i low = _mm256_blendv_epi8(_mm256_shuffle_epi8(quarter[0], index),
                                               _mm256_shuffle_epi8(quarter[1], index), bit4);
        const __m256i high = _mm256_blendv_epi8(_mm256_shuffle_epi8(quarter[2], index),
                                                _mm256_shuffle_epi8(quarter[3], index), bit4);
        return _mm256_blendv_epi8(low, high, bit5);
    }

private:
    __m256i quarter[4];
    __m256i lanes[4];   // the texture row steps of rows 4k .. 4k + 3 and 4k + 16 .. 4k + 19 of a block
    __m256i last;
};

inline constexpr int32_t kHalf = 32;   // rows of one AVX2 lookup

// Bit i of bits as all ones or zero in byte i.
VELMORA_AVX2 inline __m256i byteMask(uint32_t bits)
{
    const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                                               _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202,
                                                                  0x0303030303030303));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// The texels whose bits are set in drawn into the rows of dest, rows 1 .. 32 of them there.
VELMORA_AVX2 inline void storeRows(uint8_t* dest, __m256i texels, uint32_t drawn, int32_t rows)
{
    if (drawn == 0) {
        return;
    }
    if (rows == kHalf) {
        __m256i* const to = reinterpret_cast<__m256i*>(dest);
        _mm256_storeu_si256(to, drawn == ~uint32_t{0}
                                    ? texels
                                    : _mm256_blendv_epi8(_mm256_loadu_si256(to), texels, byteMask(drawn)));
        return;
    }
    // Fewer rows than the register: the bytes past them are not this run's to touch.
    alignas(32) uint8_t block[kHalf];
    _mm256_store_si256(reinterpret_cast<__m256i*>(block), texels);
    for (uint32_t left = drawn; left != 0; left &= left - 1) {
        const int32_t row = __builtin_ctz(left);
        dest[row] = block[row];
    }
}

}   // namespace

template <bool kClamp>
VELMORA_AVX2 void wideRunAvx2(const uint8_t* source, int32_t lastTexel, uint32_t step, uint32_t texRow,
                              uint8_t* dest, int32_t count)
{
    const WideRows256 texels(source, lastTexel, step);
    if (count < kHalf) {
        alignas(32) uint8_t block[kHalf];
        _mm256_store_si256(reinterpret_cast<__m256i*>(block), texels.at<kClamp>(texRow));
        copyShort(dest, block, count);
        return;
    }
    int32_t i = 0;
    for (; i + kHalf <= count; i += kHalf) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i),
                            texels.at<kClamp>(texRow + static_cast<uint32_t>(i) * step));
    }
    if (i < count) {
        // The last 32 rows again, over the rows already drawn.
        const int32_t from = count - kHalf;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + from),
                            texels.at<kClamp>(texRow + static_cast<uint32_t>(from) * step));
    }
}

namespace {

// The rows from .. to of a lookup as bits, 0 <= from <= to <= 31.
inline uint32_t bitRange(int32_t from, int32_t to)
{
    return (~uint32_t{0} << from) & (~uint32_t{0} >> (31 - to));
}

// A list of spans built in order, each added where it touches the last one.
class SpanList {
public:
    explicit SpanList(OpenRows& rows) : spans(rows.spans) { }

    void add(int32_t first, int32_t last) { appendRows(spans, count, first, last); }
    void copy(const RowSpan& span) { spans[count++] = span; }

    // The runs of set bits of clear as spans, bit i being row first + i.
    void addRuns(uint32_t clear, int32_t first)
    {
        uint64_t rest = clear;
        while (rest != 0) {
            const int32_t from = __builtin_ctzll(rest);
            // Adding the lowest bit carries through its run to the bit above it.
            const uint64_t carried = rest + (rest & (~rest + 1));
            const int32_t end = __builtin_ctzll(carried);
            add(first + from, first + end - 1);
            rest &= carried;
        }
    }

    RowSpan* spans;
    int count = 0;
};

// The 32-row lookups of a see-through face of count rows: lookup h is of face rows 32 h ..
// 32 h + 31, but the last one of a face of 32 rows or more is of its last 32 rows, over part of
// the one before, so that every store is of 32 rows of the face. Bit i of coloured is face row
// base + i. The last lookup made is kept: the open spans come in order, and one lookup often
// serves two of them.
template <bool kClamp>
class ColouredLookups {
public:
    VELMORA_AVX2 explicit ColouredLookups(const ColumnRun& run)
        : texels(run.source, run.lastTexel, run.step),
          dest(run.dest),
          texRow(run.texRow),
          step(run.step),
          count(run.count),
          lastBase(std::max(run.count - kHalf, 0))
    { }

    VELMORA_AVX2 void look(int32_t h)
    {
        if (h == current) {
            return;
        }
        current = h;
        base = std::min(h * kHalf, lastBase);
        rows = texels.at<kClamp>(texRow + static_cast<uint32_t>(base) * step);
        coloured =
            ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(rows, _mm256_setzero_si256())));
    }

    // The rows of the last lookup whose bits are set in drawn.
    VELMORA_AVX2 void draw(uint32_t drawn) const
    {
        storeRows(dest + base, rows, drawn, std::min(count, kHalf));
    }

    int32_t base = 0;
    uint32_t coloured = 0;

private:
    const WideRows256 texels;
    uint8_t* const dest;
    const uint32_t texRow;
    const uint32_t step;
    const int32_t count;
    const int32_t lastBase;   // the base of the last lookup
    int32_t current = -1;
    __m256i rows = _mm256_setzero_si256();
};

}   // namespace

// The open spans are walked in order: the rows of each within the face are drawn where
// coloured, and what is left of them open goes to the spare list.
template <bool kClamp, bool kOpen>
VELMORA_AVX2 void wideColouredAvx2(const ColumnRun& run, int32_t firstRow)
{
    const int32_t count = run.count;
    ColouredLookups<kClamp> lookups(run);
    int32_t drawnRows = 0;
    if (!kOpen) {
        for (int32_t h = 0; h * kHalf < count; ++h) {
            lookups.look(h);
            const uint32_t drawn =
                lookups.coloured &
                bitRange(h * kHalf - lookups.base, std::min(h * kHalf + kHalf, count) - 1 - lookups.base);
            lookups.draw(drawn);
            drawnRows += __builtin_popcount(drawn);
        }
        rowsDrawn += drawnRows;
        return;
    }
    const OpenRows& open = *openRows;
    SpanList left(*spareOpenRows);
    const int32_t lastRow = firstRow + count - 1;
    int i = 0;
    for (; i < open.count && open.spans[i].last < firstRow; ++i) {
        left.copy(open.spans[i]);
    }
    for (; i < open.count && open.spans[i].first <= lastRow; ++i) {
        const RowSpan span = open.spans[i];
        if (span.first < firstRow) {
            left.add(span.first, firstRow - 1);
        }
        // Face rows from .. to of the span.
        const int32_t from = std::max<int32_t>(span.first, firstRow) - firstRow;
        const int32_t to = std::min<int32_t>(span.last, lastRow) - firstRow;
        // Neither is negative, which an unsigned divide tells the compiler.
        const auto lookupOf = [](int32_t row) {
            return static_cast<int32_t>(static_cast<uint32_t>(row) / kHalf);
        };
        for (int32_t h = lookupOf(from); h <= lookupOf(to); ++h) {
            lookups.look(h);
            const int32_t base = lookups.base;
            const uint32_t here =
                bitRange(std::max(from, h * kHalf) - base, std::min(to, h * kHalf + kHalf - 1) - base);
            const uint32_t drawn = lookups.coloured & here;
            lookups.draw(drawn);
            drawnRows += __builtin_popcount(drawn);
            left.addRuns(here & ~drawn, firstRow + base);
        }
        if (span.last > lastRow) {
            left.add(lastRow + 1, span.last);
        }
    }
    for (; i < open.count; ++i) {
        left.copy(open.spans[i]);
    }
    spareOpenRows->count = static_cast<int16_t>(left.count);
    swapOpenRows();
    rowsDrawn += drawnRows;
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

template void wideRunAvx2<false>(const uint8_t*, int32_t, uint32_t, uint32_t, uint8_t*, int32_t);
template void wideRunAvx2<true>(const uint8_t*, int32_t, uint32_t, uint32_t, uint8_t*, int32_t);
template void wideRunAvx512<false>(const uint8_t*, int32_t, uint32_t, uint32_t, uint8_t*, int32_t);
template void wideRunAvx512<true>(const uint8_t*, int32_t, uint32_t, uint32_t, uint8_t*, int32_t);
template void wideColouredAvx2<false, false>(const ColumnRun&, int32_t);
template void wideColouredAvx2<false, true>(const ColumnRun&, int32_t);
template void wideColouredAvx2<true, false>(const ColumnRun&, int32_t);
template void wideColouredAvx2<true, true>(const ColumnRun&, int32_t);
template void wideColouredAvx512<false, false>(const ColumnRun&, int32_t);
template void wideColouredAvx512<false, true>(const ColumnRun&, int32_t);
template void wideColouredAvx512<true, false>(const ColumnRun&, int32_t);
template void wideColouredAvx512<true, true>(const ColumnRun&, int32_t);

#endif
