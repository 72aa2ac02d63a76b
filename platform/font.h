#pragma once
// The video ROM's two fonts, as the BIOS copies them into its ROM image.

#include <cstdint>

namespace platform {

// The 8x8 glyphs of characters 0..127, top row first, bit 7 leftmost.
extern const uint8_t kFont8x8[128][8];
// The 8x16 glyphs of characters 0..255 in code page 437's places, the same way round.
const uint8_t (&font8x16())[256][16];

}   // namespace platform
