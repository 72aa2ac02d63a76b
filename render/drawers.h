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

// Whether the drawers look texels up 64 rows at a time where they can (x86 processors with
// AVX-512 VBMI, rows into consecutive bytes); on where the processor has it. False turns it off,
// so that tests can check the plain loops too; true cannot turn it on where the processor lacks
// it. Returns whether it is on now.
bool useWideLookups(bool use);
