#pragma once
// The column drawers: one projected wall slice into the current column.

#include <cstdint>

#include "render/slice.h"

// A solid face into drawTarget; leaves the clipped rows in the slice.
void drawWallColumn(WallSlice& slice);
// A see-through or mirror face into drawTarget over what it holds: texel 0 keeps what lies
// behind.
void drawMaskedColumn(WallSlice& slice);
// The same two into the open rows of drawTarget (see openRows): a solid face fills them, a
// see-through face draws its coloured texels there and closes their rows.
void drawWallColumnOpen(WallSlice& slice);
void drawMaskedColumnOpen(WallSlice& slice);
