#include "render/tile.h"

#include <cstring>

#include "render/column.h"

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

// A 16 x 16 block of bytes transposed: four rounds of interleaving vector i with vector i + 8
// byte by byte take byte j of vector i to byte i of vector j.
inline void transpose(Bytes (&v)[16])
{
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
        Bytes t[16];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            t[2 * i] = __builtin_shufflevector(v[i], v[i + 8], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6,
                                               22, 7, 23);
            t[2 * i + 1] = __builtin_shufflevector(v[i], v[i + 8], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                                   29, 14, 30, 15, 31);
        }
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            v[i] = t[i];
        }
    }
}

// Rows first .. first + 15 of all sixteen columns.
inline void storeBlock(uint8_t* screen, int32_t pitch, int32_t first)
{
    Bytes v[16];
    for (int c = 0; c < 16; ++c) {
        v[c] = load(tile + c * kTileStride + first);
    }
    transpose(v);
    for (int r = 0; r < 16; ++r) {
        store(screen + (first + r) * pitch, v[r]);
    }
}

}   // namespace

void targetTile(int32_t column)
{
    drawTarget = {tile + column * kTileStride, 1};
}

void storeTile(uint8_t* screen, int32_t pitch, int32_t columns, int32_t rows)
{
    if (columns == kTileColumns && rows >= 16) {
        // The last block overlaps the one before it when the rows are not a multiple of 16.
        for (int32_t first = 0; first < rows; first += 16) {
            storeBlock(screen, pitch, first + 16 <= rows ? first : rows - 16);
        }
        return;
    }
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            screen[r * pitch + c] = tile[c * kTileStride + r];
        }
    }
}

void loadTileColumn(int32_t column, const uint8_t* screen, int32_t pitch, int32_t rows)
{
    for (int32_t r = 0; r < rows; ++r) {
        tile[column * kTileStride + r] = screen[column + r * pitch];
    }
}
