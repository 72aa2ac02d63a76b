#pragma once
// One wall face as one column sees it, and where the current column's pixels go.

#include <algorithm>
#include <cstdint>

#include "render/column.h"
#include "resources/resource.h"
#include "support/fixed.h"

struct WallSlice {
    // code: the face's texture byte (bit 7 mirrors the texture); position: where along the
    // face the ray crossed it, as a fraction of the face.
    inline WallSlice(uint8_t code, uint16_t position);

    // scale: the reciprocal of the ray parameter at the hit, 0 .. 0x400000.
    inline void project(Fixed scale);

    uint8_t textureNumber = 0;
    const Texture* texture = nullptr;
    uint16_t texturePosition = 0;
    int16_t topRow = 0;
    int16_t bottomRow = 0;
    Fixed aboveHorizon = 0;
    Fixed topEdge = 0;
    Fixed bottomEdge = 0;
    // The face's height in raw Fixed units, exact in 64 bits. A face taller than a Fixed row
    // value holds ("tall") keeps its rows clamped to just outside the window, so that no
    // drawer can write outside it; its drawers step the texture from this height.
    int64_t edgeSpan = 0;
    bool tall = false;
};

// Calls draw(from, to) for each piece of rows first .. last that is open (see openRows).
template <typename Draw>
inline void forEachOpenPiece(int32_t first, int32_t last, Draw draw)
{
    for (int i = 0; i < openRows->count; ++i) {
        const RowSpan& open = openRows->spans[i];
        if (open.last < first) {
            continue;
        }
        if (open.first > last) {
            break;
        }
        draw(open.first > first ? open.first : first, open.last < last ? open.last : last);
    }
}

// The same, the lowest piece first: the floor's rows lie at the bottom of the column, so a walk
// up from the last span reaches them at once instead of passing every span above them.
template <typename Draw>
inline void forEachOpenPieceFromBelow(int32_t first, int32_t last, Draw draw)
{
    for (int i = openRows->count - 1; i >= 0; --i) {
        const RowSpan& open = openRows->spans[i];
        if (open.first > last) {
            continue;
        }
        if (open.last < first) {
            break;
        }
        draw(open.first > first ? open.first : first, open.last < last ? open.last : last);
    }
}

// Calls draw(from, to) for rows first .. last, or (kOpen) for each piece of them that is open.
template <bool kOpen, typename Draw>
inline void forEachRowPiece(int32_t first, int32_t last, Draw draw)
{
    if (kOpen) {
        forEachOpenPiece(first, last, draw);
    } else {
        draw(first, last);
    }
}

extern Fixed rowsAboveEye;

void updateEyeHeight();

// The slice is made and projected for every face the walk meets, so both are inline: the walk
// keeps them in its own code, and fields that project sets are not cleared first.
namespace sliceParts {

// Entry textureNumber mod count of the table, an unsigned 16-bit remainder; the divide is
// needed only for numbers beyond the table, which is most often large enough.
inline uint16_t textureEntry(uint8_t textureNumber)
{
    const auto count = static_cast<uint16_t>(resTab->count);
    return textureNumber < count ? textureNumber : static_cast<uint16_t>(textureNumber % count);
}

// Whether each value lies in a Fixed: v + 2^31 is below 2^32, unsigned, exactly for those, so
// the bits above 32 of the values so offset, or-ed together, are 0 when all do.
template <typename... Values>
inline bool allFitFixed(Values... v)
{
    constexpr uint64_t kOffset = uint64_t{1} << 31;
    return ((... | (static_cast<uint64_t>(v) + kOffset)) >> 32) == 0;
}

inline int16_t clampRow(int64_t row)
{
    return static_cast<int16_t>(std::clamp<int64_t>(row, -1, viewHeight));
}

}   // namespace sliceParts

inline WallSlice::WallSlice(uint8_t code, uint16_t position)
    : textureNumber(static_cast<uint8_t>(code & 0x7F)),
      texture(resTab->res[sliceParts::textureEntry(textureNumber)]),
      texturePosition((code & 0x80) == 0 ? position : static_cast<uint16_t>(0x10000 - position))
{ }

inline void WallSlice::project(Fixed scale)
{
    const int64_t wideHeight = (static_cast<int64_t>(scale) * rowsPerUnit) >> 16;
    const int64_t wideAbove = (static_cast<int64_t>(scale) * rowsAboveEye) >> 16;
    // The edges wrap in 32 bits, as the processor's registers do (the products' low 32 bits are
    // fixedMul's); the wide copies say whether they did.
    const auto height = static_cast<uint32_t>(wideHeight);
    aboveHorizon = static_cast<Fixed>(static_cast<uint32_t>(wideAbove));
    const auto horizon = static_cast<uint32_t>(viewHeight >> 1) << 16;
    topEdge = static_cast<Fixed>(horizon - static_cast<uint32_t>(aboveHorizon));
    bottomEdge = static_cast<Fixed>(static_cast<uint32_t>(topEdge) + height);
    bottomRow = static_cast<int16_t>(static_cast<Fixed>(static_cast<uint32_t>(bottomEdge) - 1u) >> 16);
    topRow = static_cast<int16_t>(static_cast<Fixed>(static_cast<uint32_t>(topEdge) + 0xFFFFu) >> 16);

    const int64_t wideTop = (static_cast<int64_t>(viewHeight >> 1) << 16) - wideAbove;
    const int64_t wideBottom = wideTop + wideHeight;
    edgeSpan = wideHeight;
    tall = !sliceParts::allFitFixed(wideHeight, wideTop, wideTop + 0xFFFF, wideBottom, wideBottom - 1);
    if (tall) {
        // Safety: a face more than 32767 rows tall keeps its true rows, clamped to one row
        // beyond each window edge, instead of 16-bit remainders that could land anywhere.
        topRow = sliceParts::clampRow((wideTop + 0xFFFF) >> 16);
        bottomRow = sliceParts::clampRow((wideBottom - 1) >> 16);
    }
}
