#include "render/floor.h"

#include "raycast/rays.h"
#include "raycast/view.h"
#include "render/sky.h"
#include "world/player.h"

int16_t floorLimit = 0;
int16_t skyLimit = 0;
const uint8_t* floorTexture = nullptr;

void buildRowDistances()
{
    const int32_t h = viewHeight >> 1;
    const Fixed floorHeight = 0x10000 - eyeHeight;
    const Fixed skyHeight = eyeHeight + 0x80000;
    Fixed j = pixelSize;
    for (int32_t k = 0; k < h; ++k) {
        rowDistance[h + k] = fixedDiv(floorHeight, j);
        rowDistance[h - 1 - k] = fixedDiv(skyHeight, j);
        j += pixelSize;
    }
}

namespace {

// One ray parameter along a column's direction, as the rules have it:
// eye + fixedMul(d, dir), in 32-bit wrapping arithmetic.
inline uint32_t castCoordinate(uint32_t eye, Fixed d, Fixed dir)
{
    return eye + static_cast<uint32_t>(fixedMul(d, dir));
}

void floorRun(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count,
              Fixed dirX, Fixed dirY)
{
    const uint8_t* const texels = floorTexture;
    const uint32_t originX = static_cast<uint32_t>(eyeX);
    const uint32_t originY = static_cast<uint32_t>(eyeY);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t x = castCoordinate(originX, distances[i], dirX);
        const uint32_t y = castCoordinate(originY, distances[i], dirY);
        *dest = texels[((x & 0xFFFF) >> 10) * 64 + ((y & 0xFFFF) >> 10)];
        dest += stride;
    }
}

void skyRun(uint8_t* dest, int32_t stride, const Fixed* distances, int32_t count,
            Fixed dirX, Fixed dirY)
{
    const uint8_t* const block = skyBase;
    const uint32_t origin = skyOrigin;
    const uint32_t originX = static_cast<uint32_t>(eyeX);
    const uint32_t originY = static_cast<uint32_t>(eyeY);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t x = castCoordinate(originX, distances[i], dirX);
        const uint32_t y = castCoordinate(originY, distances[i], dirY);
        *dest = block[static_cast<uint16_t>(origin + ((x >> 14) & 0xFF) * 256 + ((y >> 14) & 0xFF))];
        dest += stride;
    }
}

void fillRun(uint8_t* dest, int32_t stride, int32_t count, uint8_t colour)
{
    for (int32_t i = count; i > 0; --i) {
        *dest = colour;
        dest += stride;
    }
}

} // namespace

void drawFloorAndSky(const WallSlice& slice)
{
    const bool floorOn = (displayFlags & kShowFloor) != 0;
    const bool skyOn = (displayFlags & kShowSky) != 0;
    Fixed dirX = 0;
    Fixed dirY = 0;
    if (floorOn || skyOn) {
        dirX = columnDirX[currentColumn];
        dirY = columnDirY[currentColumn];
        if (mirroredX != 0) {
            dirX = -dirX;
        }
        if (mirroredY != 0) {
            dirY = -dirY;
        }
    }
    const int32_t stride = drawTarget.stride;

    // Safety: besides the row-count guard, a foot above the window's top (or a top below its
    // bottom), which only an eye outside 0 .. 0xFFFF can give, draws nothing.
    const int16_t floorRows = static_cast<int16_t>(floorLimit - slice.bottomRow);
    if (floorRows > 0 && floorRows < viewHeight && slice.bottomRow >= 0) {
        uint8_t* dest = drawTarget.pixels + (slice.bottomRow + 1) * stride;
        if (floorOn) {
            floorRun(dest, stride, rowDistance + slice.bottomRow, floorRows, dirX, dirY);
        } else {
            fillRun(dest, stride, floorRows, kPlainFloor);
        }
        floorLimit = slice.bottomRow;
    }

    const int16_t skyRows = static_cast<int16_t>(slice.topRow - skyLimit);
    if (skyRows > 0 && skyRows < viewHeight && slice.topRow <= viewHeight) {
        uint8_t* dest = drawTarget.pixels + skyLimit * stride;
        if (skyOn) {
            skyRun(dest, stride, rowDistance + skyLimit, skyRows, dirX, dirY);
        } else {
            fillRun(dest, stride, skyRows, kPlainSky);
        }
        skyLimit = slice.topRow;
    }
}
