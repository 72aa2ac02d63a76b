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
        : last(_mm256_set1_epi8(static_cast<char>(lastTexel))), source(source), lastWindow(lastTexel + 1 - 16)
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
        // Rows 0, 2, 4, 6 and 16, 18, 20, 22 of a block in lanes[0], the rows one on in lanes[1],
        // eight on in lanes[2] and nine on in lanes[3]: at() interleaves the 16-bit halves of
        // lanes 0 and 1, and of 2 and 3, and the pack works within halves, which puts the rows in
        // order.
        const __m256i steps = _mm256_set1_epi32(static_cast<int>(step));
        constexpr int kOffset[4] = {0, 1, 8, 9};
        for (int k = 0; k < 4; ++k) {
            lanes[k] = _mm256_mullo_epi32(_mm256_add_epi32(_mm256_setr_epi32(0, 2, 4, 6, 16, 18, 20, 22),
                                                           _mm256_set1_epi32(kOffset[k])),
                                          steps);
        }
    }

    // Whether 32 rows, wherever they start, read at most sixteen neighbouring texels of the
    // column: under 15/31 of a texel a row, from a column of sixteen texels or more.
    static bool narrow(int32_t lastTexel, uint32_t step) { return step <= kNarrowStep && lastTexel >= 15; }

    // The texels of the 32 rows from texture row texRow.
    template <bool kClamp>
    VELMORA_AVX2 __m256i at(uint32_t texRow) const
    {
        const __m256i index = indexOf<kClamp>(texRow);
        // Bit 4 and bit 5 of each index moved to its byte's top bit, which the blends read.
        const __m256i bit4 = _mm256_slli_epi16(index, 3);
        const __m256i bit5 = _mm256_slli_epi16(index, 2);
        const __m256i low = _mm256_blendv_epi8(_mm256_shuffle_epi8(quarter[0], index),
                                               _mm256_shuffle_epi8(quarter[1], index), bit4);
        const __m256i high = _mm256_blendv_epi8(_mm256_shuffle_epi8(quarter[2], index),
                                                _mm256_shuffle_epi8(quarter[3], index), bit4);
        return _mm256_blendv_epi8(low, high, bit5);
    }

    // As at(), for a narrow walk inside the column: the sixteen texels from the first one read
    // (at the column's end, from sixteen texels before it) and one shuffle.
    VELMORA_AVX2 __m256i narrowAt(uint32_t texRow) const
    {
        const int32_t window = std::min(static_cast<int32_t>(texRow >> 16), lastWindow);
        const __m256i index = indexOf<false>(texRow - (static_cast<uint32_t>(window) << 16));
        const __m256i texels =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + window)));
        return _mm256_shuffle_epi8(texels, index);
    }

private:
    static constexpr uint32_t kNarrowStep = (15 << 16) / 31;

    // The texels' numbers of the 32 rows from texture row texRow, as bytes.
    template <bool kClamp>
    VELMORA_AVX2 __m256i indexOf(uint32_t texRow) const
    {
        const __m256i base = _mm256_set1_epi32(static_cast<int>(texRow));
        __m256i row[4];
        for (int k = 0; k < 4; ++k) {
            row[k] = _mm256_add_epi32(base, lanes[k]);
        }
        // A row's texel is the top half of its 32-bit texture row, which as a signed 16-bit
        // number is that row shifted down arithmetically: the even halves come from the shifted
        // lanes 0 and 2, the odd ones in place from lanes 1 and 3. The pack to bytes saturates,
        // so that below zero becomes zero and past the column at most 255, which the minimum
        // with the last texel finishes clamping.
        const __m256i firstEight = _mm256_blend_epi16(_mm256_srli_epi32(row[0], 16), row[1], 0xAA);
        const __m256i lastEight = _mm256_blend_epi16(_mm256_srli_epi32(row[2], 16), row[3], 0xAA);
        __m256i index = _mm256_packus_epi16(firstEight, lastEight);
        if (kClamp) {
            index = _mm256_min_epu8(index, last);
        }
        return index;
    }

    __m256i quarter[4];
    __m256i lanes[4];   // the texture row steps of eight rows of a block each, as indexOf() takes them
    __m256i last;       // the column's last texel in every byte
    const uint8_t* source;
    int32_t lastWindow;   // the first of the column's last sixteen texels
};

inline constexpr int32_t kHalf = 32;   // rows of one AVX2 lookup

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

static_assert(sizeof(RowSpan) == 2 * sizeof(int16_t), "a span list is read as its rows' ends");

// The rows of a see-through face as bits, bit i its row i, in as many words as its rows and the
// two below it take: the face's open rows taken out of the open list, and what is left of them
// open after drawing put back as spans.
class FaceBits {
public:
    FaceBits(int32_t firstRow, int32_t count) : firstRow(firstRow), count(count) { }

    // The spans above the face go to the spare list as they are; those within it become bits.
    // A span is the bit of its end (exclusive) less the bit of its start, so the open rows are
    // one subtraction with borrow over the words. Whether every row of the face is open.
    bool takeOut()
    {
        const OpenRows& in = *openRows;
        RowSpan* const out = spareOpenRows->spans;
        const int32_t lastRow = firstRow + count - 1;
        if (in.count == 1 && in.spans[0].first <= firstRow && in.spans[0].last >= lastRow) {
            // The face's own rows, as the hit handler opens them for the first see-through face
            // of a column: all open.
            above = in.spans[0].first < firstRow;
            aboveFirst = in.spans[0].first;
            below = in.spans[0].last > lastRow;
            belowLast = in.spans[0].last;
            after = 1;
            openAll();
            return true;
        }
        int i = 0;
        for (; i < in.count && in.spans[i].last < firstRow; ++i) {
            out[i] = in.spans[i];
        }
        kept = i;
        uint64_t starts[kWords] = {};
        uint64_t ends[kWords] = {};
        if (i < in.count && in.spans[i].first < firstRow) {
            above = true;
            aboveFirst = in.spans[i].first;
        }
        int32_t belowEnd = lastRow;
        for (; i < in.count && in.spans[i].first <= lastRow; ++i) {
            const int32_t from = std::max<int32_t>(in.spans[i].first, firstRow) - firstRow;
            const int32_t to = std::min<int32_t>(in.spans[i].last, lastRow) + 1 - firstRow;
            starts[from >> 6] |= uint64_t{1} << (from & 63);
            ends[to >> 6] |= uint64_t{1} << (to & 63);
            belowEnd = in.spans[i].last;
        }
        after = i;
        below = belowEnd > lastRow;
        belowLast = belowEnd;
        unsigned char borrow = 0;
        for (int32_t w = 0; w < words(); ++w) {
            unsigned long long difference = 0;
            borrow = _subborrow_u64(borrow, ends[w], starts[w], &difference);
            setWord(w, difference);
        }
        return false;
    }

    // Every row of the face open.
    void openAll()
    {
        for (int32_t w = 0; w < words(); ++w) {
            setWord(w, lowBits(std::max(count - w * 64, 0)));
        }
    }

    // Rows 32 h .. 32 h + 31 of the face.
    uint32_t chunk(int32_t h) const { return chunks[h]; }
    void setChunk(int32_t h, uint32_t rows) { chunks[h] = rows; }

    // The rows left open, with those above and below the face, to the spare list, which becomes
    // the open one. Each change between an open and a closed row is the start or the end of a
    // span, in turn: the spans' first and last rows are written one after the other, a last
    // row one up from its change.
    void putBack()
    {
        const OpenRows& in = *openRows;
        RowSpan* const out = spareOpenRows->spans;
        if (below) {
            // The row below the face stands for the span below it: a run of open rows that
            // reaches it goes on there, and its end is the span's.
            chunks[count >> 5] |= uint32_t{1} << (count & 31);
        }
        char* const first = reinterpret_cast<char*>(out + kept);
        char* end = first;
        int32_t last = 0;   // 1 where the next change ends a span
        uint64_t carry = 0;
        if (above) {
            end = put(end, aboveFirst);
            last = 1;
            carry = 1;
        }
        for (int32_t w = 0; w < words(); ++w) {
            const uint64_t rows = word(w);
            const int32_t row = firstRow + w * 64;
            for (uint64_t changes = rows ^ ((rows << 1) | carry); changes != 0; changes &= changes - 1) {
                end = put(end, row + __builtin_ctzll(changes) - last);
                last ^= 1;
            }
            carry = rows >> 63;
        }
        if (below) {
            put(end - sizeof(int16_t), belowLast);
        }
        const auto k = static_cast<int32_t>((end - first) / sizeof(int16_t));
        int n = kept + k / 2;
        for (int i = after; i < in.count; ++i) {
            out[n++] = in.spans[i];
        }
        spareOpenRows->count = static_cast<int16_t>(n);
        swapOpenRows();
    }

private:
    static constexpr int32_t kWords = kMaxBlocks + 1;

    // The words that hold the face's rows and the two below it.
    int32_t words() const { return (count + 1) / 64 + 1; }

    // Writes one of a span's rows at to, and gives where the next goes.
    static char* put(char* to, int32_t row)
    {
        const auto value = static_cast<int16_t>(row);
        std::memcpy(to, &value, sizeof value);
        return to + sizeof value;
    }

    uint64_t word(int32_t w) const
    {
        uint64_t rows = 0;
        std::memcpy(&rows, chunks + 2 * w, sizeof rows);
        return rows;
    }
    void setWord(int32_t w, uint64_t rows) { std::memcpy(chunks + 2 * w, &rows, sizeof rows); }

    alignas(8) uint32_t chunks[2 * kWords] = {};   // chunk h: rows 32 h .. 32 h + 31
    int32_t firstRow;
    int32_t count;
    int kept = 0;    // the spans above the face
    int after = 0;   // the first span below it
    bool above = false;
    bool below = false;
    int32_t aboveFirst = 0;
    int32_t belowLast = 0;
};

// Byte i all ones where bit i of bits is clear, zero where it is set.
VELMORA_AVX2 inline __m256i clearBitMask(uint32_t bits)
{
    const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                                               _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202,
                                                                  0x0303030303030303));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), _mm256_setzero_si256());
}

// The lookups of a face of 32 rows or more, look(h, shift, texRow, to): lookup h of rows
// 32 h .. 32 h + 31 from texture row texRow into to, but the last one of the last 32 rows, its
// bits shift up from those of its chunk.
template <typename Look>
VELMORA_AVX2 inline void eachLookup(const ColumnRun& run, Look look)
{
    const int32_t count = run.count;
    const int32_t whole = count / kHalf;
    const uint32_t step = run.step;
    uint32_t texRow = run.texRow;
    uint8_t* to = run.dest;
    for (int32_t h = 0; h < whole; ++h) {
        look(h, 0, texRow, to);
        texRow += step * kHalf;
        to += kHalf;
    }
    if (whole * kHalf < count) {
        const int32_t base = count - kHalf;
        look(whole, whole * kHalf - base, run.texRow + static_cast<uint32_t>(base) * step, run.dest + base);
    }
}

// The face is looked up 32 rows at a time, lookup h of face rows 32 h .. 32 h + 31, but the
// last one of a face of 32 rows or more is of its last 32 rows, over part of the one before,
// whose rows it leaves as they are. Each lookup draws its coloured open rows and closes them.
template <bool kOpen, typename RowsAt>
VELMORA_AVX2 inline void colouredFace(const ColumnRun& run, int32_t firstRow, RowsAt rowsAt)
{
    const int32_t count = run.count;
    FaceBits face(firstRow, count);
    bool allOpen = true;
    if (kOpen) {
        allOpen = face.takeOut();
    } else {
        face.openAll();
    }
    int32_t drawnRows = 0;
    if (count < kHalf) {
        // Fewer rows than the register: the bytes past them are not this run's to touch.
        const uint32_t open = face.chunk(0);
        alignas(32) uint8_t block[kHalf];
        const __m256i rows = rowsAt(run.texRow);
        _mm256_store_si256(reinterpret_cast<__m256i*>(block), rows);
        const uint32_t coloured =
            ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(rows, _mm256_setzero_si256())));
        const uint32_t drawn = open & coloured;
        for (uint32_t left = drawn; left != 0; left &= left - 1) {
            const int32_t row = __builtin_ctz(left);
            run.dest[row] = block[row];
        }
        drawnRows = __builtin_popcount(drawn);
        face.setChunk(0, open & ~coloured);
    } else if (allOpen) {
        // Every row open: a lookup draws its coloured rows, and the last one, over rows of the
        // one before, draws the same texels there again.
        const auto look = [&](int32_t h, int32_t shift, uint32_t texRow, uint8_t* to) VELMORA_AVX2 {
            const __m256i rows = rowsAt(texRow);
            const __m256i clear = _mm256_cmpeq_epi8(rows, _mm256_setzero_si256());
            const uint32_t coloured = ~static_cast<uint32_t>(_mm256_movemask_epi8(clear)) >> shift;
            auto* const at = reinterpret_cast<__m256i*>(to);
            _mm256_storeu_si256(at, _mm256_blendv_epi8(rows, _mm256_loadu_si256(at), clear));
            drawnRows += __builtin_popcount(coloured);
            face.setChunk(h, ~coloured & (~uint32_t{0} >> shift));
        };
        eachLookup(run, look);
    } else {
        const auto look = [&](int32_t h, int32_t shift, uint32_t texRow, uint8_t* to) VELMORA_AVX2 {
            const uint32_t open = face.chunk(h);
            const uint32_t window = open << shift;
            if (window == 0) {
                return;
            }
            const __m256i rows = rowsAt(texRow);
            const __m256i clear = _mm256_cmpeq_epi8(rows, _mm256_setzero_si256());
            const uint32_t coloured = ~static_cast<uint32_t>(_mm256_movemask_epi8(clear));
            __m256i keep = clear;
            if (window != ~uint32_t{0}) {
                keep = _mm256_or_si256(keep, clearBitMask(window));
            }
            auto* const at = reinterpret_cast<__m256i*>(to);
            _mm256_storeu_si256(at, _mm256_blendv_epi8(rows, _mm256_loadu_si256(at), keep));
            drawnRows += __builtin_popcount(window & coloured);
            face.setChunk(h, open & ~(coloured >> shift));
        };
        eachLookup(run, look);
    }
    rowsDrawn += drawnRows;
    if (kOpen) {
        face.putBack();
    }
}

}   // namespace

template <bool kClamp, bool kOpen>
VELMORA_AVX2 void wideColouredAvx2(const ColumnRun& run, int32_t firstRow)
{
    const WideRows256 texels(run.source, run.lastTexel, run.step);
    if (!kClamp && WideRows256::narrow(run.lastTexel, run.step)) {
        colouredFace<kOpen>(run, firstRow,
                            [&](uint32_t texRow) VELMORA_AVX2 { return texels.narrowAt(texRow); });
    } else {
        colouredFace<kOpen>(run, firstRow,
                            [&](uint32_t texRow) VELMORA_AVX2 { return texels.at<kClamp>(texRow); });
    }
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
