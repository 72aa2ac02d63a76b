#pragma once
// The game palette: the sixteen text colours, the plain floor and sky colours, and one ramp of
// shades per material. Every texture file carries it as its CMAP, and "pal.lbm" hands it to the DAC.

#include <array>
#include <cstdint>
#include <vector>

namespace tools {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

using Palette = std::array<Rgb, 256>;

// A run of palette entries that shades one material from dark (first) to light (first + count - 1).
struct Ramp {
    uint8_t first = 0;
    uint8_t count = 0;

    // t in [0, 1] (clamped) picks the nearest shade.
    uint8_t shade(double t) const;
    uint8_t last() const { return static_cast<uint8_t>(first + count - 1); }
    bool holds(uint8_t index) const { return index >= first && index <= last(); }
};

inline constexpr uint8_t kSeeThrough = 0;   // texels the ray passes through
inline constexpr uint8_t kPlainFloorColour = 79;
inline constexpr uint8_t kPlainSkyColour = 159;

inline constexpr Ramp kStoneRamp{16, 32};    // neutral greys
inline constexpr Ramp kMortarRamp{48, 16};   // warm sandy greys
inline constexpr Ramp kBrownRamp{64, 32};    // wood and the floor; 79 is its middle shade
inline constexpr Ramp kRedRamp{96, 32};      // brick
inline constexpr Ramp kBlueRamp{128, 16};    // cloth, enamel
inline constexpr Ramp kSkyRamp{144, 32};     // deep blue, sky blue at 159, then up to cloud white
inline constexpr Ramp kGreenRamp{176, 32};   // moss
inline constexpr Ramp kTealRamp{208, 15};    // verdigris
// The plain floor's brown once more. Colours 79 and 159 belong to the plain floor and sky, so
// no texture holds them; where a texture's shade is 79 it takes this entry, which looks the same.
inline constexpr uint8_t kFloorBrownTwin = 223;
inline constexpr Ramp kIronRamp{224, 16};   // iron and steel
inline constexpr Ramp kGoldRamp{240, 16};   // brass and gilt

// Entries from..to (both included) blended evenly from a to b.
void fillGradient(Palette& palette, int from, int to, Rgb a, Rgb b);

// The sixteen colours of the text modes, in their usual order.
void fillTextColours(Palette& palette);

Palette gamePalette();

// 768 bytes of red, green, blue triples: the body of a CMAP chunk.
std::vector<uint8_t> cmapBytes(const Palette& palette);

}   // namespace tools
