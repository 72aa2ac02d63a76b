/*
 * Turns a changed eye height into rowsAboveEye, from which WallSlice::project sets a face's top
 * edge.
 */
#include "render/slice.h"

#include "display/video.h"
#include "render/column.h"
#include "render/floor.h"
#include "resources/resource.h"
#include "world/player.h"
#include "world/state.h"

Fixed rowsAboveEye = 0;

void updateEyeHeight()
{
    // Compares eyeHeight alone: after a change of rowsPerUnit, rowsAboveEye stays as it was until
    // the two heights differ.
    if (eyeHeight == lastEyeHeight) {
        return;
    }
    lastEyeHeight = eyeHeight;
    rowsAboveEye = fixedMul(rowsPerUnit, eyeHeight);
    if ((displayFlags & (kShowFloor | kShowSky)) != 0) {
        buildRowDistances();
    }
}
