#include "render/tile.h"

#include <cstring>

#include "render/column.h"
#include "render/kernels.h"
#include "render/x86_intrinsics.h"
#include "render/x86_targets.h"

namespace {

alignas(64) uint8_t tile[kTileColumns * kTileStride];

// Sixteen bytes in a vector register, in the compiler's own vector types so that every target
// builds the same code.
using Bytes = uint8_t __attribute__((vector_size(16)));

inline Bytes load(const uint8_t* p)
{
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(uint8_t* p, Bytes v)
{
    std::memcpy(p, &v, sizeof v);
}

// The first `columns` bytes of v (1 .. 15) to p, in pieces of 8, 4, 2 and 1: a tile that is not
// full is most often the last of a plane, whose width is the same for every row.
inline void storePart(uint8_t* p, Bytes v, int32_t columns)
{
    uint8_t bytes[16];
    std::memcpy(bytes, &v, sizeof bytes);
    int32_t at = 0;
    if ((columns & 8) != 0) {
        std::memcpy(p, bytes, 8);
        at = 8;
    }
    if ((columns & 4) != 0) {
        std::memcpy(p + at, bytes + at, 4);
        at += 4;
    }
    if ((columns & 2) != 0) {
        std::memcpy(p + at, bytes + at, 2);
        at += 2;
    }
    if ((columns & 1) != 0) {
        p[at] = bytes[at];
    }
}

// Rows first .. first + 7 of columns 0 .. columns - 1 (all sixteen when kFull), an 8 x 16
// transpose. Byte b of column c has the 7-bit index c * 8 + b, vector then byte. Interleaving
// column i with column i + 8 byte by byte makes eight vectors and turns every index one bit to
// the left; each of three rounds of interleaving vector i with vector i + 4 (the low halves into
// vector 2i, the high into 2i + 1) turns it once more. Four turns in all take byte b of column
// c to byte c of vector b. Eight vectors and a spare fit the sixteen registers of every x86-64
// processor, where a 16 x 16 block and the copies its interleaves need (they overwrite an
// operand) do not. The block is transposed whole: the tile's other columns hold bytes of earlier
// tiles, which are read and not written. Not inlined: in the loop over the rows the compiler
// would keep sixteen column addresses, more than the registers hold, instead of one address
// and sixteen displacements.
static_assert(kTileStride >= kMaxScreenRows + 8);
template <bool kFull>
__attribute__((noinline)) void storeHalfBlock(uint8_t* screen, int32_t pitch, int32_t first, int32_t columns)
{
    Bytes v[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        // Sixteen bytes are read, of which the first eight are used: the rest lie within the
        // tile column, whose stride is beyond the tallest window by more than 16.
        const Bytes a = load(tile + i * kTileStride + first);
        const Bytes b = load(tile + (i + 8) * kTileStride + first);
        v[i] = __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    }
#pragma GCC unroll 3
    for (int round = 0; round < 3; ++round) {
        Bytes t[8];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            t[2 * i] = __builtin_shufflevector(v[i], v[i + 4], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6,
                                               22, 7, 23);
            t[2 * i + 1] = __builtin_shufflevector(v[i], v[i + 4], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                                   29, 14, 30, 15, 31);
        }
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            v[i] = t[i];
        }
    }
    uint8_t* row = screen + first * pitch;
    for (int r = 0; r < 8; ++r, row += pitch) {
        if (kFull) {
            store(row, v[r]);
        } else {
            storePart(row, v[r], columns);
        }
    }
}

// The plain loops: blocks of 8 rows, the last overlapping the one before it when the rows are
// not a multiple of 8.
template <bool kFull>
void storeTilePlain(uint8_t* screen, int32_t pitch, int32_t columns, int32_t rows)
{
    for (int32_t first = 0; first < rows; first += 8) {
        storeHalfBlock<kFull>(screen, pitch, first + 8 <= rows ? first : rows - 8, columns);
    }
}

#if defined(__x86_64__)
// AVX2: 32 rows at a time, the upper 16 in the upper lane. The byte interleaves work lane by
// lane, so the four rounds transpose both 16 x 16 blocks at once, with half the instructions
// of two blocks of 16 and no register copies.
template <bool kFull>
VELMORA_AVX2 inline void storeDoubleBlockAvx2(uint8_t* screen, int32_t pitch, int32_t first, int32_t columns)
{
    __m256i v[16];
    for (int c = 0; c < 16; ++c) {
        v[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tile + c * kTileStride + first));
    }
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
        __m256i t[16];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            t[2 * i] = _mm256_unpacklo_epi8(v[i], v[i + 8]);
            t[2 * i + 1] = _mm256_unpackhi_epi8(v[i], v[i + 8]);
        }
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            v[i] = t[i];
        }
    }
    uint8_t* const upper = screen + (first + 16) * pitch;
    uint8_t* const lower = screen + first * pitch;
    if (kFull) {
        for (int r = 0; r < 16; ++r) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lower + r * pitch), _mm256_castsi256_si128(v[r]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(upper + r * pitch),
                             _mm256_extracti128_si256(v[r], 1));
        }
        return;
    }
    for (int r = 0; r < 16; ++r) {
        Bytes low;
        Bytes high;
        const __m128i lowLane = _mm256_castsi256_si128(v[r]);
        const __m128i highLane = _mm256_extracti128_si256(v[r], 1);
        std::memcpy(&low, &lowLane, sizeof low);
        std::memcpy(&high, &highLane, sizeof high);
        storePart(lower + r * pitch, low, columns);
        storePart(upper + r * pitch, high, columns);
    }
}

template <bool kFull>
VELMORA_AVX2 void storeTileAvx2(uint8_t* screen, int32_t pitch, int32_t columns, int32_t rows)
{
    int32_t first = 0;
    for (; first + 32 <= rows; first += 32) {
        storeDoubleBlockAvx2<kFull>(screen, pitch, first, columns);
    }
    // The rest overlaps rows already written, which get the same bytes again: one more block of
    // 32 rows costs fewer instructions than one of 16 in the plain loops' registers.
    if (first < rows) {
        storeDoubleBlockAvx2<kFull>(screen, pitch, rows - 32, columns);
    }
}
#endif

}   // namespace

void targetTile(int32_t column)
{
    drawTarget = {tile + column * kTileStride, 1};
}

void storeTile(uint8_t* screen, int32_t pitch, int32_t columns, int32_t rows)
{
    if (rows < 16) {
        for (int32_t c = 0; c < columns; ++c) {
            for (int32_t r = 0; r < rows; ++r) {
                screen[r * pitch + c] = tile[c * kTileStride + r];
            }
        }
        return;
    }
#if defined(__x86_64__)
    if (rows >= 32 && (activeKernel == Kernel::Avx2 || activeKernel == Kernel::Avx512)) {
        if (columns == kTileColumns) {
            storeTileAvx2<true>(screen, pitch, columns, rows);
        } else {
            storeTileAvx2<false>(screen, pitch, columns, rows);
        }
        return;
    }
#endif
    if (columns == kTileColumns) {
        storeTilePlain<true>(screen, pitch, columns, rows);
    } else {
        storeTilePlain<false>(screen, pitch, columns, rows);
    }
}

void loadTileColumn(int32_t column, const uint8_t* screen, int32_t pitch, int32_t rows)
{
    for (int32_t r = 0; r < rows; ++r) {
        tile[column * kTileStride + r] = screen[column + r * pitch];
    }
}
