#include "raycast/rays.h"

#include <algorithm>

#include "display/video.h"
#include "platform/pc.h"
#include "raycast/view.h"
#include "raycast/wrap.h"
#include "render/floor.h"
#include "render/slice.h"
#include "render/tile.h"
#include "world/player.h"
#include "world/state.h"

Fixed rayX = 0;
Fixed rayY = 0;
Fixed xPerY = 0;
Fixed yPerX = 0;
int16_t rayStepX = 0;
int16_t rayStepY = 0;
int16_t xLine = 0;
Fixed yAtXLine = 0;
int16_t yLine = 0;
Fixed xAtYLine = 0;
int16_t xMajor = 0;
int16_t mirrorDepth = 0;
const Walker walkers[2] = {walkY, walkX};
HitObserver hitObserver = nullptr;
FaceHandler faceHandler = composeFace;

namespace {

constexpr Fixed kPlusInfinity = 0x7FFFFFFF;
constexpr Fixed kMinusInfinity = -0x7FFFFFFF;   // raw 0x80000001, symmetric with the plus

}   // namespace

void updateHeading()
{
    if (playerAngle == lastPlayerAngle) {
        return;
    }
    setHeading();
    const Fixed c = headingCos;
    const Fixed s = headingSin;
    const Fixed dc = fixedMul(planeDistance, c);
    const Fixed ds = fixedMul(planeDistance, s);
    Fixed j = firstColumnOffset;
    for (int32_t k = 0; k < viewWidth; ++k) {
        const Fixed dirX = dc + fixedMul(j, s);
        const Fixed dirY = ds + fixedMul(-j, c);
        columnDirX[k] = dirX;
        columnDirY[k] = dirY;
        resetDivideOverflows();
        xPerYTable[k] = fixedDiv(dirX, wrapAbs(dirY));
        const uint8_t okX = divideOverflows == 0 ? 1 : 0;
        resetDivideOverflows();
        yPerXTable[k] = fixedDiv(dirY, wrapAbs(dirX));
        const uint8_t okY = divideOverflows == 0 ? 1 : 0;
        resetDivideOverflows();
        slopeFlags[k] = static_cast<uint8_t>(okY * 2 + okX);
        j += pixelSize;
    }
    lastPlayerAngle = playerAngle;
}

namespace {

// setUpRay, inline in castColumn.
inline void rayOfColumn(int16_t column)
{
    const int32_t k = column;
    const Fixed fracX = playerX & 0xFFFF;
    const Fixed fracY = playerY & 0xFFFF;
    rayX = columnDirX[k];
    rayY = columnDirY[k];
    xPerY = xPerYTable[k];
    yPerX = yPerXTable[k];
    const bool okX = (slopeFlags[k] & 1) != 0;
    const bool okY = (slopeFlags[k] & 2) != 0;
    if (!okX) {
        xPerY = rayX < 0 ? kMinusInfinity : kPlusInfinity;
        rayStepX = static_cast<int16_t>(rayX < 0 ? -1 : 1);
    }
    if (okY) {
        // The x-line bounding the eye's cell on the side the ray comes from.
        xLine = lineOf(playerX);
        const Fixed t = fixedMul(fracX, yPerX);
        if (xPerY < 0) {
            xLine = static_cast<int16_t>(xLine + 1);
            yAtXLine = wrapAdd(t, wrapSub(playerY, yPerX));
            rayStepX = -1;
        } else {
            yAtXLine = wrapSub(playerY, t);
            rayStepX = 1;
        }
    } else {
        // The crossing of x-lines keeps its old values: a ray with no x slope meets none.
        yPerX = rayY < 0 ? kMinusInfinity : kPlusInfinity;
        rayStepY = static_cast<int16_t>(rayY < 0 ? -1 : 1);
    }
    if (okX) {
        yLine = lineOf(playerY);
        const Fixed t = fixedMul(fracY, xPerY);
        if (yPerX < 0) {
            yLine = static_cast<int16_t>(yLine + 1);
            xAtYLine = wrapAdd(t, wrapSub(playerX, xPerY));
            rayStepY = -1;
        } else {
            xAtYLine = wrapSub(playerX, t);
            rayStepY = 1;
        }
    }
    xMajor = wrapAbs(xPerY) > wrapAbs(yPerX) ? 1 : 0;
}

}   // namespace

void setUpRay(int16_t column)
{
    rayOfColumn(column);
}

int firstSkip()
{
    // Whether the minor-axis crossing behind the eye lies no farther out than the major one.
    if (xMajor == 1) {
        return wrapAbs(wrapSub(lineCoordinate(xLine), playerX)) >= wrapAbs(wrapSub(xAtYLine, playerX)) ? 1
                                                                                                       : 0;
    }
    return wrapAbs(wrapSub(lineCoordinate(yLine), playerY)) >= wrapAbs(wrapSub(yAtXLine, playerY)) ? 1 : 0;
}

void castColumn(int32_t k)
{
    currentColumn = static_cast<int16_t>(k);
    screenColumn = static_cast<uint16_t>(windowOrigin + drawPage + (k >> 2));
    rayOfColumn(currentColumn);

    mirrorDepth = 0;
    behindSeeThrough = 0;
    rowsDrawn = 0;
    eyeX = playerX;
    eyeY = playerY;
    mirroredX = 0;
    mirroredY = 0;
    floorLimit = static_cast<int16_t>(viewHeight - 1);
    skyLimit = 0;

    walkers[xMajor](firstSkip());
}

void castColumns()
{
    const auto pageColumn = static_cast<uint16_t>(windowOrigin + drawPage);
    // The columns of plane 0 first, then those of planes 1, 2 and 3: each plane is selected
    // once, and the draw page is not on display while it is drawn, so the order shows nowhere.
    // Within a plane the columns go through the tile sixteen at a time.
    for (int32_t plane = 0; plane < 4; ++plane) {
        selectPlanes(static_cast<uint8_t>(1 << plane));
        uint8_t* const columnPlane = platform::selectedPlane();
        const int32_t planeColumns = (viewWidth - plane + 3) >> 2;
        for (int32_t first = 0; first < planeColumns; first += kTileColumns) {
            const int32_t columns = std::min(kTileColumns, planeColumns - first);
            uint8_t* const screen = columnPlane + static_cast<uint16_t>(pageColumn + first);
            for (int32_t j = 0; j < columns; ++j) {
                const int32_t k = plane + ((first + j) << 2);
                targetTile(j);
                castColumn(k);
                if (rowsDrawn != viewHeight) {
                    // Rows no face drew keep what the page held: a face that draws nothing, or
                    // an eye outside the walls' height. The column is drawn again over the
                    // page's bytes, without showing its faces to an observer a second time.
                    loadTileColumn(j, screen, pitch, viewHeight);
                    const HitObserver observer = hitObserver;
                    hitObserver = nullptr;
                    castColumn(k);
                    hitObserver = observer;
                }
            }
            storeTile(screen, pitch, columns, viewHeight);
        }
    }
    currentColumn = viewWidth;
}
