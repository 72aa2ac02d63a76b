#pragma once
// Floor and sky: cast row by row between the faces of a column.

#include <cstdint>

#include "render/slice.h"

// 64 x 64 floor texels, column-major (texel (u, v) at u * 64 + v).
extern const uint8_t* floorTexture;

inline constexpr uint8_t kPlainFloor = 79;
inline constexpr uint8_t kPlainSky = 159;

void buildRowDistances();
// Before the face's drawer: floor below its foot and sky above its top, between the limits
// that nearer faces left.
void drawFloorAndSky(const WallSlice& slice);
// The same into the open rows only (see openRows).
void drawFloorAndSkyOpen(const WallSlice& slice);
