#pragma once
// The cloud sky (256 x 256 texels, one 64 KB ring addressed by 16-bit offsets) and the floor
// block, both set up once at start-up.

#include <cstdint>

extern uint8_t* skyBase;     // 65,536 bytes, image row i, column j at i * 256 + j
extern uint16_t skyOrigin;   // offset of image texel (0, 0) in this frame

inline constexpr uint16_t kSkyDrift = 257;   // one image row and one column per frame

// Allocates the block and reads "clouds.dat" into it; ends the program when the file is
// missing or unreadable.
void loadSky();
void releaseSky();
// One frame of drift, wrapping inside the block.
void driftSky();

// The floor's own 64 x 64 block: texture entry (8 mod count) of resTab, zero-padded, so
// that no floor read leaves the texture whatever its size.
void makeFloorTexture();
void releaseFloorTexture();
