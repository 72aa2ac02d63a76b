#pragma once
// Block letters of our own for the banner texture and the title picture. A glyph is a grid of
// 5 by 7 cells; a cell is full, empty, or half a cell cut along a diagonal, which gives the
// blocky letters their bevelled corners and slanted strokes.

#include <array>
#include <string_view>

#include "tools/image.h"

namespace tools {

inline constexpr int kGlyphColumns = 5;
inline constexpr int kGlyphRows = 7;

// Whether the glyph of letter covers the point (u, v) of its grid, u in [0, 5) and v in [0, 7)
// cells. A space covers nothing; a letter without a glyph throws std::invalid_argument.
bool glyphCovers(char letter, double u, double v);

// How a word is laid out in pixels: each glyph column has its own width, all rows one height.
struct LetterGrid {
    std::array<int, kGlyphColumns> columnWidths{};
    int rowHeight = 1;
    int gap = 1;   // pixels between two letters
};

int letterWidth(const LetterGrid& grid);
int wordWidth(std::string_view word, const LetterGrid& grid);

// 1 where the word covers a pixel, 0 elsewhere; wordWidth by 7 x rowHeight pixels, each pixel
// judged at its centre.
Image wordMask(std::string_view word, const LetterGrid& grid);

}   // namespace tools
