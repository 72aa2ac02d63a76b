#include "render/slice.h"

#include <algorithm>

#include "display/video.h"
#include "render/column.h"
#include "render/floor.h"
#include "resources/resource.h"
#include "world/player.h"
#include "world/state.h"

Fixed rowsAboveEye = 0;

namespace {

bool fitsFixed(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

int16_t clampRow(int64_t row)
{
    return static_cast<int16_t>(std::clamp<int64_t>(row, -1, viewHeight));
}

// Entry textureNumber mod count of the table, an unsigned 16-bit remainder; the divide is
// needed only for numbers beyond the table, which is most often large enough.
uint16_t textureEntry(uint8_t textureNumber)
{
    const uint16_t count = static_cast<uint16_t>(resTab->count);
    return textureNumber < count ? textureNumber : static_cast<uint16_t>(textureNumber % count);
}

}   // namespace

WallSlice::WallSlice(uint8_t code, uint16_t position)
    : textureNumber(static_cast<uint8_t>(code & 0x7F)),
      texture(resTab->res[textureEntry(textureNumber)]),
      texturePosition((code & 0x80) == 0 ? position : static_cast<uint16_t>(0x10000 - position))
{ }

void WallSlice::project(Fixed scale)
{
    const Fixed height = fixedMul(scale, rowsPerUnit);
    aboveHorizon = fixedMul(scale, rowsAboveEye);
    const Fixed horizon = static_cast<Fixed>(static_cast<uint32_t>(viewHeight >> 1) << 16);
    // The edges wrap in 32 bits, as the processor's registers do; the wide copies below say whether
    // they did.
    topEdge = static_cast<Fixed>(static_cast<uint32_t>(horizon) - static_cast<uint32_t>(aboveHorizon));
    bottomEdge = static_cast<Fixed>(static_cast<uint32_t>(topEdge) + static_cast<uint32_t>(height));
    bottomRow = static_cast<int16_t>(static_cast<Fixed>(static_cast<uint32_t>(bottomEdge) - 1u) >> 16);
    topRow = static_cast<int16_t>(static_cast<Fixed>(static_cast<uint32_t>(topEdge) + 0xFFFFu) >> 16);

    const int64_t wideHeight = (static_cast<int64_t>(scale) * rowsPerUnit) >> 16;
    const int64_t wideAbove = (static_cast<int64_t>(scale) * rowsAboveEye) >> 16;
    const int64_t wideTop = (static_cast<int64_t>(viewHeight >> 1) << 16) - wideAbove;
    const int64_t wideBottom = wideTop + wideHeight;
    edgeSpan = wideHeight;
    tall = !(fitsFixed(wideHeight) && fitsFixed(wideTop) && fitsFixed(wideTop + 0xFFFF) &&
             fitsFixed(wideBottom) && fitsFixed(wideBottom - 1));
    if (tall) {
        // Safety: a face more than 32767 rows tall keeps its true rows, clamped to one row
        // beyond each window edge, instead of 16-bit remainders that could land anywhere.
        topRow = clampRow((wideTop + 0xFFFF) >> 16);
        bottomRow = clampRow((wideBottom - 1) >> 16);
    }
}

void updateEyeHeight()
{
    if (eyeHeight == lastEyeHeight) {
        return;
    }
    lastEyeHeight = eyeHeight;
    rowsAboveEye = fixedMul(rowsPerUnit, eyeHeight);
    if ((displayFlags & (kShowFloor | kShowSky)) != 0) {
        buildRowDistances();
    }
}
