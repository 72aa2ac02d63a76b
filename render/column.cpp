/*
 * Defines the column state that the ray caster and the drawers share, and resets its two open-row
 * lists.
 */
#include "render/column.h"

ViewWindow viewWindow;

Fixed eyeX = 0;
Fixed eyeY = 0;
int16_t mirroredX = 0;
int16_t mirroredY = 0;
int16_t currentColumn = 0;
uint16_t screenColumn = 0;

DrawTarget drawTarget;
int32_t rowsDrawn = 0;

int16_t floorLimit = 0;
int16_t skyLimit = 0;

namespace {
OpenRows openRowLists[2];
}
OpenRows* openRows = &openRowLists[0];
OpenRows* spareOpenRows = &openRowLists[1];
int16_t behindSeeThrough = 0;

void clearOpenRows()
{
    openRowLists[0] = OpenRows{};
    openRowLists[1] = OpenRows{};
    // swapOpenRows may have left the two pointers exchanged.
    openRows = &openRowLists[0];
    spareOpenRows = &openRowLists[1];
}
