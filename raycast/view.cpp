/*
 * Sizes the rendered window, derives its projection constants and allocates the tables whose
 * lengths follow from that size. A pending size change goes through checkViewChange, which blanks
 * video memory, runs setupView and then spoils the remembered angle and eye height. The tables
 * leave setupView zeroed, so updateHeading has to run before columns are cast.
 */
#include "raycast/view.h"

#include <new>

#include "display/video.h"
#include "platform/pc.h"
#include "support/check.h"
#include "world/player.h"
#include "world/state.h"

namespace {

// The source file and lines that the view's assertion messages report.
constexpr const char* kSourceFile = "view";
constexpr int kLineSize = 47;
constexpr int kLineColumnDirX = 55;
constexpr int kLineColumnDirY = 56;
constexpr int kLineXPerYTable = 57;
constexpr int kLineYPerXTable = 58;
constexpr int kLineSlopeFlags = 59;
constexpr int kLineRowDistance = 60;

template <typename T>
void replaceBuffer(T*& buffer, int32_t count, const char* name, int line)
{
    delete[] buffer;
    // Zeroed: the tables are read only after they are filled, but a defined start costs
    // nothing here.
    buffer = new (std::nothrow) T[count]();
    VELMORA_ASSERT(buffer != nullptr, name, kSourceFile, line);
}

template <typename T>
void releaseBuffer(T*& buffer)
{
    delete[] buffer;
    // Null lets a second release, or a later replaceBuffer, delete nothing.
    buffer = nullptr;
}

int16_t clampSize(int16_t size, int16_t screenSize)
{
    const int16_t lo = static_cast<int16_t>(screenSize >> 5);
    if (size < lo) {
        return lo;
    }
    return size > screenSize ? screenSize : size;
}

}   // namespace

void setupView()
{
    viewWidth = clampSize(viewWidth, screenWidth);
    viewHeight = clampSize(viewHeight, screenHeight);
    // A screen size below 32 makes the lower bound 0, and a zero width would divide by zero below.
    VELMORA_ASSERT(viewWidth > 0 && viewHeight > 0, "viewWidth > 0 && viewHeight > 0", kSourceFile,
                   kLineSize);
    // The window spans about half a unit: at width 320, pixelSize is 65536 / 640 = 102,
    // planeDistance 97920 >> 2 = 24480 and firstColumnOffset -160 * 102 = -16320.
    pixelSize = 0x10000 / (2 * viewWidth);
    planeDistance = ((3 * viewWidth) * pixelSize) >> 2;
    rowsPerUnit = fixedDiv(0x10000, pixelSize);
    firstColumnOffset = -(viewWidth >> 1) * pixelSize;
    // Centred: one offset covers four columns, so a margin of 320 - 240 = 80 pixels gives 10.
    windowOrigin = static_cast<uint16_t>(videoMemory + rowOffset[(screenHeight - viewHeight) >> 1] +
                                         ((screenWidth - viewWidth) >> 3));
    replaceBuffer(columnDirX, viewWidth, "columnDirX", kLineColumnDirX);
    replaceBuffer(columnDirY, viewWidth, "columnDirY", kLineColumnDirY);
    replaceBuffer(xPerYTable, viewWidth, "xPerYTable", kLineXPerYTable);
    replaceBuffer(yPerXTable, viewWidth, "yPerXTable", kLineYPerXTable);
    replaceBuffer(slopeFlags, viewWidth, "slopeFlags", kLineSlopeFlags);
    replaceBuffer(rowDistance, viewHeight + kRowDistanceSlack, "rowDistance", kLineRowDistance);
    viewChanged = 0;
}

void checkViewChange()
{
    if (viewChanged == 0) {
        return;
    }
    // The sum may overshoot either way; setupView clamps it.
    viewWidth = static_cast<int16_t>(viewWidth + viewSizeSteps * (screenWidth >> 4));
    viewHeight = static_cast<int16_t>(viewHeight + viewSizeSteps * (screenHeight >> 4));
    viewSizeSteps = 0;
    // Both pages, in all four planes: the border of a smaller window stays colour 0.
    selectPlanes(0x0F);
    for (uint32_t offset = videoMemory; offset <= 0xFFFE; ++offset) {
        platform::videoStore(static_cast<uint16_t>(offset), 0);
    }
    setupView();
    // updateHeading returns early on an unchanged angle, which would leave the new column tables
    // zero.
    lastPlayerAngle = static_cast<Angle>(playerAngle - 1);
    lastEyeHeight = eyeHeight - 1;
}

void releaseView()
{
    releaseBuffer(columnDirX);
    releaseBuffer(columnDirY);
    releaseBuffer(xPerYTable);
    releaseBuffer(yPerXTable);
    releaseBuffer(slopeFlags);
    releaseBuffer(rowDistance);
}
