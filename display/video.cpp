#include "display/video.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/pc.h"
#include "platform/ports.h"

namespace {

namespace port = platform::port;

constexpr uint8_t kMapMask = 0x02;
constexpr uint8_t kStartAddressHigh = 0x0C;
constexpr uint8_t kStartAddressLow = 0x0D;
constexpr uint8_t kVerticalRetrace = 0x08;

constexpr int kGlyphBytes = 8;
constexpr unsigned kFontCharacters = 128;
constexpr int kTextBuffer = 80;

uint16_t pixelOffset(int16_t x, int16_t y)
{
    return static_cast<uint16_t>(drawPage + rowOffset[y] + (x >> 2));
}

// The font by pixel columns, made by loadFont: column c (0 at the left) of character ch has
// glyph row r in bit r, so that text is drawn a column at a time, a store per lit pixel.
uint8_t glyphColumns[kFontCharacters][kGlyphBytes];

}   // namespace

int16_t screenWidth = 0;
int16_t pitch = 0;
int16_t screenHeight = 0;
uint16_t pageSize = 0;
uint16_t drawPage = 0;
uint16_t shownPage = 0;
uint16_t rowOffset[kMaxScreenRows] = {};
const uint8_t* fontGlyphs = nullptr;

void setScreenGeometry(int16_t width, int16_t height)
{
    screenWidth = width;
    pitch = static_cast<int16_t>(width >> 2);
    screenHeight = height;
    pageSize = static_cast<uint16_t>(pitch * height);
    // Every mode is at most 360 rows tall; a taller height must not write past the table.
    for (int16_t i = 0; i < height && i < kMaxScreenRows; ++i) {
        rowOffset[i] = static_cast<uint16_t>(i * pitch);
    }
}

void selectPlanes(uint8_t mask)
{
    platform::outw(port::kSequencerIndex, static_cast<uint16_t>(mask << 8 | kMapMask));
}

void putPixel(int16_t x, int16_t y, uint8_t colour)
{
    if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) {
        return;
    }
    selectPlanes(static_cast<uint8_t>(1 << (x & 3)));
    platform::videoStore(pixelOffset(x, y), colour);
}

namespace {

// A span of a row split by planes: the lead pixels before the first group of four (one map
// mask), the whole groups (all four planes at once) and the tail after them.
struct SpanPieces {
    int lead = 0;   // pixels in the first, partial group
    uint8_t leadMask = 0;
    int groups = 0;
    uint8_t tailMask = 0;
};

SpanPieces spanPieces(int16_t x, int16_t length)
{
    SpanPieces pieces;
    const int shift = x & 3;
    if (shift != 0) {
        pieces.lead = length < 4 - shift ? length : 4 - shift;
        pieces.leadMask = static_cast<uint8_t>(((1 << pieces.lead) - 1) << shift);
    }
    const int rest = length - pieces.lead;
    pieces.groups = rest >> 2;
    if ((rest & 3) != 0) {
        pieces.tailMask = static_cast<uint8_t>(0x0F >> (4 - (rest & 3)));
    }
    return pieces;
}

}   // namespace

void fillSpan(int16_t x, int16_t y, int16_t length, uint8_t colour)
{
    fillRect(x, y, length, 1, colour);
}

// The rows are filled a piece at a time, lead, groups, tail, so that each map mask is written
// once for the whole rectangle rather than once a row.
void fillRect(int16_t x, int16_t y, int16_t width, int16_t rows, uint8_t colour)
{
    if (width <= 0 || rows <= 0) {
        return;
    }
    const SpanPieces pieces = spanPieces(x, width);
    const auto rowStart = [&](int16_t i) { return pixelOffset(x, static_cast<int16_t>(y + i)); };
    if (pieces.leadMask != 0) {
        selectPlanes(pieces.leadMask);
        for (int16_t i = 0; i < rows; ++i) {
            platform::videoStore(rowStart(i), colour);
        }
    }
    const int groupsAt = pieces.leadMask != 0 ? 1 : 0;
    if (pieces.groups > 0) {
        selectPlanes(0x0F);
        for (int16_t i = 0; i < rows; ++i) {
            platform::videoFill(static_cast<uint16_t>(rowStart(i) + groupsAt),
                                static_cast<uint16_t>(pieces.groups), colour);
        }
    }
    if (pieces.tailMask != 0) {
        selectPlanes(pieces.tailMask);
        for (int16_t i = 0; i < rows; ++i) {
            platform::videoStore(static_cast<uint16_t>(rowStart(i) + groupsAt + pieces.groups), colour);
        }
    }
}

namespace {

// Where one copy of a text goes: printText draws its text twice, a shadow and the text itself.
struct TextPlace {
    int16_t x;
    int16_t y;
    uint8_t colour;
};

// The copies of a text, in order, a plane at a time: all the copies' pixel columns in one plane
// are drawn, a copy after the other, before the next plane is selected. Every pixel lies in one
// plane, so each ends as if the copies had been drawn one after the other, with each plane
// selected once rather than once a copy. The planes go in the order of the last copy's columns.
void drawTextPlaces(const TextPlace* places, int count, const char* text)
{
    // A text at or below the bottom row draws nothing.
    while (count > 0 && places[count - 1].y >= screenHeight) {
        --count;
    }
    const int columns = kGlyphBytes * static_cast<int>(std::strlen(text));
    if (count == 0 || columns == 0) {
        return;
    }
    uint16_t rowStep[kGlyphBytes];
    for (int r = 0; r < kGlyphBytes; ++r) {
        rowStep[r] = static_cast<uint16_t>(r * pitch);
    }
    const int lead = places[count - 1].x & 3;
    for (int p = 0; p < 4; ++p) {
        const int planeNumber = (lead + p) & 3;
        selectPlanes(static_cast<uint8_t>(1 << planeNumber));
        // One plane selected: its stores go straight into it.
        uint8_t* const plane = platform::selectedPlane();
        for (const TextPlace* place = places; place != places + count; ++place) {
            if (place->y >= screenHeight) {
                continue;
            }
            // Pixel column i of the text (bit i & 7 of character i >> 3) lies in plane
            // (x + i) & 3.
            const int placeLead = place->x & 3;
            const uint16_t first = pixelOffset(place->x, place->y);
            const uint8_t colour = place->colour;
            for (int i = (planeNumber - placeLead) & 3; i < columns; i += 4) {
                const auto ch = static_cast<uint8_t>(text[i >> 3]);
                // The BIOS font covers characters 0..127 only; the others leave a blank cell
                // rather than read past the glyph table.
                if (ch >= kFontCharacters) {
                    continue;
                }
                const auto dest = static_cast<uint16_t>(first + ((placeLead + i) >> 2));
                for (uint32_t rows = glyphColumns[ch][i & 7]; rows != 0; rows &= rows - 1) {
                    plane[static_cast<uint16_t>(dest + rowStep[__builtin_ctz(rows)])] = colour;
                }
            }
        }
    }
}

}   // namespace

void drawText(int16_t x, int16_t y, uint8_t colour, const char* text)
{
    const TextPlace place{x, y, colour};
    drawTextPlaces(&place, 1, text);
}

int printText(int16_t x, int16_t y, uint8_t colour, const char* format, ...)
{
    char buffer[kTextBuffer];
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (wanted < 0) {
        return 0;
    }
    // Longer text is cut at the buffer's 79 characters, and only what is drawn is counted.
    const int drawn = wanted < kTextBuffer ? wanted : kTextBuffer - 1;
    // A black shadow one pixel down and right, then the text over it.
    const TextPlace places[] = {{static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), 0},
                                {x, y, colour}};
    drawTextPlaces(places, 2, buffer);
    return drawn;
}

void startPages()
{
    shownPage = 0;
    drawPage = pageSize;
}

void swapPages()
{
    const uint16_t page = drawPage;
    drawPage = shownPage;
    shownPage = page;
}

void showPage(uint16_t offset)
{
    platform::outw(port::kCrtcIndexColour, static_cast<uint16_t>((offset & 0xFF00) | kStartAddressHigh));
    platform::outw(port::kCrtcIndexColour, static_cast<uint16_t>((offset & 0x00FF) << 8 | kStartAddressLow));
    // The start address is latched when the retrace begins, so a retrace already under way
    // must end first: returning at the next one means the new page is on the screen.
    while ((platform::inb(port::kInputStatus1Colour) & kVerticalRetrace) != 0) {
    }
    while ((platform::inb(port::kInputStatus1Colour) & kVerticalRetrace) == 0) {
    }
}

void setPalette(const uint8_t* rgb)
{
    platform::outb(port::kDacWriteIndex, 0);
    for (int i = 0; i < 768; ++i) {
        platform::outb(port::kDacData, static_cast<uint8_t>(rgb[i] >> 2));
    }
}

void loadFont()
{
    platform::Registers regs;
    regs.ax = 0x1130;
    regs.bx = 0x0300;
    platform::int86(0x10, regs);
    fontGlyphs = platform::romPointer(regs.es, regs.bp);
    for (unsigned ch = 0; ch < kFontCharacters; ++ch) {
        for (int c = 0; c < kGlyphBytes; ++c) {
            uint8_t rows = 0;
            for (int r = 0; r < kGlyphBytes; ++r) {
                if ((fontGlyphs[kGlyphBytes * ch + r] & (0x80 >> c)) != 0) {
                    rows = static_cast<uint8_t>(rows | (1 << r));
                }
            }
            glyphColumns[ch][c] = rows;
        }
    }
}
