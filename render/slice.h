#pragma once
// One wall face as one column sees it, and where the current column's pixels go.

#include <cstdint>

#include "render/column.h"
#include "support/fixed.h"

class Texture;

struct WallSlice {
    // code: the face's texture byte (bit 7 mirrors the texture); position: where along the
    // face the ray crossed it, as a fraction of the face.
    WallSlice(uint8_t code, uint16_t position);

    // scale: the reciprocal of the ray parameter at the hit, 0 .. 0x400000.
    void project(Fixed scale);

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
