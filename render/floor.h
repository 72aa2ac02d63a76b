#pragma once
// Floor and sky: cast row by row between the faces of a column.

#include <cstdint>

#include "display/video.h"
#include "render/column.h"
#include "render/slice.h"

// 64 x 64 floor texels, column-major (texel (u, v) at u * 64 + v).
extern const uint8_t* floorTexture;

inline constexpr uint8_t kPlainFloor = 79;
inline constexpr uint8_t kPlainSky = 159;

// rowDistance's entries d as d = high * 2^16 + low, low a signed 16-bit value (high modulo
// 2^16 where it has more bits), and high4 = 4 * high: the plain kernel's floor and sky take
// 16-bit products of these. skyFits says whether every row's high4 has 16 bits, as the sky's
// loop needs (rows of a window up to 400 wide have, at any eye height); where not, the sky
// takes the 32-bit loop.
struct RowHalves {
    int16_t high[kMaxScreenRows + kRowDistanceSlack] = {};
    int16_t high4[kMaxScreenRows + kRowDistanceSlack] = {};
    int16_t low[kMaxScreenRows + kRowDistanceSlack] = {};
    bool skyFits = false;
};
extern RowHalves rowHalves;

// rowDistance for the eye height, and its halves.
void buildRowDistances();
// rowHalves from rowDistance as it stands: a writer of rowDistance other than
// buildRowDistances calls it after.
void splitRowDistances();
// Before the face's drawer: floor below its foot and sky above its top, between the limits
// that nearer faces left.
void drawFloorAndSky(const WallSlice& slice);
// The same into the open rows only (see openRows).
void drawFloorAndSkyOpen(const WallSlice& slice);
