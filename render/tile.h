#pragma once
// The column tile. castColumns (raycast/) draws up to sixteen neighbouring columns of one plane
// into it, each column a run of consecutive bytes, and then writes the tile to the draw page a
// row at a time. On the screen a column is one byte in each of a few hundred lines of display
// memory; in the tile it fills a few lines of its own, and each line of the screen is written
// sixteen bytes at a time, once a tile.

#include <cstdint>

#include "display/video.h"

inline constexpr int32_t kTileColumns = 16;
inline constexpr int32_t kTileStride = 384;   // bytes from one tile column to the next
static_assert(kTileStride >= kMaxScreenRows && kTileStride % 64 == 0);

// drawTarget on column `column` of the tile.
void targetTile(int32_t column);

// screen points at row 0 of the tile's first column in a plane, pitch is the screen's row
// stride. storeTile writes rows 0 .. rows - 1 of columns 0 .. columns - 1 to the screen;
// loadTileColumn takes one column's rows from it.
void storeTile(uint8_t* screen, int32_t pitch, int32_t columns, int32_t rows);
void loadTileColumn(int32_t column, const uint8_t* screen, int32_t pitch, int32_t rows);
