#pragma once
// The column drawers: one projected wall slice into the current column.

#include <cstdint>

#include "render/slice.h"

// A solid face into drawTarget; leaves the clipped rows in the slice.
void drawWallColumn(WallSlice& slice);
// A see-through or mirror face over the column buffer: texel 0 keeps what lies behind.
void drawMaskedColumn(WallSlice& slice);
// The slice's rows of the column buffer onto the screen column, whatever drawTarget says.
void copyColumnBuffer(const WallSlice& slice, const uint8_t* buffer);
