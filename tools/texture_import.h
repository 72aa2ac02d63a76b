#pragma once
// A true-colour picture turned into a texture of palette indices. Each opaque pixel takes the
// palette colour nearest as the eye judges it (the Oklab colour space, where equal distances look
// equally different), optionally dithered. Clear pixels, and pixels of a key colour, take colour 0,
// which see-through walls let through; 79 and 159 stay with the plain floor and sky.

#include <cstdint>
#include <optional>
#include <span>

#include "tools/image.h"
#include "tools/palette.h"

namespace tools {

// The texture list counts a texture's texels in 16 bits.
inline constexpr uint32_t kMaxTexturePixels = 0xFFFF;

enum class Dither {
    None,
    Ordered,     // an 8x8 threshold pattern, so a texture of whole tiles still repeats seamlessly
    Diffusion,   // each pixel's error spread to its unvisited neighbours (Floyd and Steinberg)
};

struct ImportOptions {
    Dither dither = Dither::None;
    std::optional<Rgb> clearColour;   // opaque pixels of exactly this colour become colour 0
};

// The entries an opaque pixel may take: all but colour 0 and the plain floor and sky colours.
bool isPaintable(uint8_t index);

// rgba holds width x height pixels of red, green, blue and alpha, rows top first; a pixel of
// alpha 0 is clear, any other is taken at its colour.
Image mapToPalette(int width, int height, std::span<const uint8_t> rgba, const Palette& palette,
                   const ImportOptions& options);

}   // namespace tools
