#include "display/video.h"

#include <algorithm>
#include <bit>
#include <cmath>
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

// The font as plane masks, made by loadFont: glyphPlaneMasks[ch][phase][r] holds pixel columns
// phase and phase + 4 (0 at the left) of glyph row r of character ch, 0xFF where lit.
uint8_t glyphPlaneMasks[kFontCharacters][4][kGlyphBytes][2];
constexpr uint8_t kBlankGlyph[kGlyphBytes][2] = {};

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
    // A column of single pixels: with one plane selected its stores go straight into it.
    const auto fillColumn = [&](uint8_t mask, int at) {
        selectPlanes(mask);
        if (std::has_single_bit(mask)) {
            uint8_t* const plane = platform::selectedPlane();
            for (int16_t i = 0; i < rows; ++i) {
                plane[static_cast<uint16_t>(rowStart(i) + at)] = colour;
            }
            return;
        }
        for (int16_t i = 0; i < rows; ++i) {
            platform::videoStore(static_cast<uint16_t>(rowStart(i) + at), colour);
        }
    };
    if (pieces.leadMask != 0) {
        fillColumn(pieces.leadMask, 0);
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
        fillColumn(pieces.tailMask, groupsAt + pieces.groups);
    }
}

namespace {

// Where one copy of a text goes: printText draws its text twice, a shadow and the text itself.
struct TextPlace {
    int16_t x;
    int16_t y;
    uint8_t colour;
};

// Masks are made for up to kMaskCharacters characters at a time: each row of a plane's masks
// holds two bytes a character and a clear word after them.
constexpr int kMaskCharacters = 64;
constexpr int kMaskWord = 8;
constexpr int kMaskRow = 2 * kMaskCharacters + kMaskWord;

// The eight rows of a text's masks in one phase: row r at first + r * stride.
struct MaskRows {
    uint8_t* first;
    int stride;
    uint8_t* row(int r) const { return first + r * stride; }
};

// The masks of characters from..to-1 of a text in phase phase.
void makeMasks(const MaskRows& rows, const char* text, int from, int to, int phase)
{
    for (int c = from; c < to; ++c) {
        const auto ch = static_cast<uint8_t>(text[c]);
        // The BIOS font covers characters 0..127 only; the others leave a blank cell rather
        // than read past the glyph table.
        const uint8_t(*glyph)[2] = ch < kFontCharacters ? glyphPlaneMasks[ch][phase] : kBlankGlyph;
        for (int r = 0; r < kGlyphBytes; ++r) {
            std::memcpy(rows.row(r) + 2 * c, glyph[r], 2);
        }
    }
}

// The clear word after the masks of a text's characters.
void clearAfter(const MaskRows& rows, int characters)
{
    for (int r = 0; r < kGlyphBytes; ++r) {
        std::memset(rows.row(r) + 2 * characters, 0, kMaskWord);
    }
}

uint64_t word(const uint8_t* bytes)
{
    uint64_t w = 0;
    std::memcpy(&w, bytes, sizeof w);
    return w;
}

uint64_t broadcast(uint8_t colour)
{
    return colour * 0x0101010101010101u;
}

// The eight rows of one copy in the selected plane, from byte start on, each merged under its
// mask eight bytes at a time: 2 * characters bytes a row. The bytes past the text's own in its
// last word have a clear mask and keep what they hold.
void mergeRows(uint8_t* plane, uint16_t start, const MaskRows& rows, int characters, uint8_t colour)
{
    const int length = 2 * characters;
    const int rowBytes = (length + kMaskWord - 1) / kMaskWord * kMaskWord;
    const uint64_t colours = broadcast(colour);
    for (int r = 0; r < kGlyphBytes; ++r) {
        const auto rowStart = static_cast<uint16_t>(start + r * pitch);
        const uint8_t* const mask = rows.row(r);
        if (rowStart + rowBytes <= 0x10000) {
            uint8_t* const dest = plane + rowStart;
            for (int w = 0; w < rowBytes; w += kMaskWord) {
                const uint64_t m = word(mask + w);
                const uint64_t d = (word(dest + w) & ~m) | (colours & m);
                std::memcpy(dest + w, &d, kMaskWord);
            }
            continue;
        }
        // A row near the end of the plane goes on at its start.
        for (int i = 0; i < length; ++i) {
            uint8_t& pixel = plane[static_cast<uint16_t>(rowStart + i)];
            pixel = static_cast<uint8_t>((pixel & ~mask[i]) | (colour & mask[i]));
        }
    }
}

// The masks of a text in all four phases, kept from one drawing to the next: a text drawn at
// the same place frame after frame (the rate, the help hint, the help's lines) finds those of
// its last drawing, and only the characters that changed have theirs made again. The place
// only picks the entry; what the masks hold is checked against the text, character by
// character.
//
// Each phase's eight rows lie between a clear row above and one below, and each row's masks
// after kMaskLead clear bytes, so that a shadow one row down and up to a byte right can be read
// beside the text from the same rows (see drawShadowedText).
constexpr int kMaskLead = 8;
constexpr int kKeptRow = kMaskLead + kMaskRow;
constexpr int kKeptRows = kGlyphBytes + 2;

struct TextMasks {
    int16_t x = 0;
    int16_t y = 0;
    bool used = false;
    int characters = 0;   // characters whose masks below are text's
    char text[kMaskCharacters] = {};
    uint8_t phases[4][kKeptRows][kKeptRow] = {};

    MaskRows rows(int phase) { return MaskRows{&phases[phase][1][kMaskLead], kKeptRow}; }
    // Row r (-1 to 8) of a phase's masks, from its first character's on.
    const uint8_t* row(int phase, int r) const { return &phases[phase][r + 1][kMaskLead]; }
};

constexpr int kTextMaskEntries = 16;
TextMasks textMasks[kTextMaskEntries];
int nextTextMasks = 0;

// The entry of the place, brought up to the text: up to kMaskCharacters characters.
TextMasks& masksFor(int16_t x, int16_t y, const char* text, int characters)
{
    TextMasks* entry = nullptr;
    for (TextMasks& e : textMasks) {
        if (e.used && e.x == x && e.y == y) {
            entry = &e;
            break;
        }
    }
    if (entry == nullptr) {
        entry = &textMasks[nextTextMasks];
        nextTextMasks = (nextTextMasks + 1) % kTextMaskEntries;
        entry->x = x;
        entry->y = y;
        entry->used = true;
        entry->characters = 0;
    }
    const int kept = std::min(entry->characters, characters);
    for (int c = 0; c < characters; ++c) {
        if (c < kept && entry->text[c] == text[c]) {
            continue;
        }
        entry->text[c] = text[c];
        for (int phase = 0; phase < 4; ++phase) {
            makeMasks(entry->rows(phase), text, c, c + 1, phase);
        }
    }
    if (characters != entry->characters) {
        // The masks past the last character are no longer the text's.
        for (int phase = 0; phase < 4; ++phase) {
            clearAfter(entry->rows(phase), characters);
        }
        entry->characters = characters;
    }
    return *entry;
}

// Text pixel columns phase, phase + 4, ... of a copy at place lie in the plane; the byte of the
// first of them.
struct PlaneStart {
    int phase;
    uint16_t first;
};

PlaneStart planeStart(const TextPlace& place, int planeNumber)
{
    const int placeLead = place.x & 3;
    const int phase = (planeNumber - placeLead) & 3;
    return PlaneStart{phase,
                      static_cast<uint16_t>(pixelOffset(place.x, place.y) + ((placeLead + phase) >> 2))};
}

// The copies of a text's first characters, in order, a plane at a time: all the copies' pixels
// in one plane are drawn, a copy after the other, before the next plane is selected. Every
// pixel lies in one plane, so each ends as if the copies had been drawn one after the other,
// with each plane selected once rather than once a copy. The planes go in the order of the
// last copy's columns.
//
// Every fourth pixel column of a text lies in one plane, two of each character's eight, so a
// glyph row gives each plane two bytes side by side whatever the text's x: a row of a copy in
// a plane is one run of bytes, merged under a mask of its lit pixels with no test a pixel.
//
// masks, when given, holds the text's masks in every phase; without them they are made for
// each copy in each plane, kMaskCharacters characters at a time.
void drawTextPlaces(const TextPlace* places, int count, const char* text, int characters, TextMasks* masks)
{
    // A text at or below the bottom row draws nothing.
    while (count > 0 && places[count - 1].y >= screenHeight) {
        --count;
    }
    if (count == 0 || characters == 0) {
        return;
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
            const PlaneStart at = planeStart(*place, planeNumber);
            if (masks != nullptr) {
                mergeRows(plane, at.first, masks->rows(at.phase), characters, place->colour);
                continue;
            }
            for (int done = 0; done < characters; done += kMaskCharacters) {
                const int piece = std::min(characters - done, kMaskCharacters);
                uint8_t pieceMasks[kGlyphBytes][kMaskRow];
                const MaskRows rows{pieceMasks[0], kMaskRow};
                makeMasks(rows, text + done, 0, piece, at.phase);
                clearAfter(rows, piece);
                mergeRows(plane, static_cast<uint16_t>(at.first + 2 * done), rows, piece, place->colour);
            }
        }
    }
}

// drawTextPlaces of a shadow one pixel down and right of a text, both whole on the screen, clear
// of the plane's end and each row shorter than the row pitch, from kept masks: in each plane
// the two are merged in one pass over the nine rows they cover, the shadow's row under the
// text's row above it. In a plane the shadow's bytes start at the text's or one byte after it
// (where the text's first column in the plane is its leftmost, the shadow's is four pixels
// on), and the masks' clear rows and lead give the rows and bytes where one of the two has
// none.
void drawShadowedText(const TextPlace& shadow, const TextPlace& text, int characters, const TextMasks& masks)
{
    const int length = 2 * characters;
    const uint64_t shadowColours = broadcast(shadow.colour);
    const uint64_t textColours = broadcast(text.colour);
    const int lead = text.x & 3;
    for (int p = 0; p < 4; ++p) {
        const int planeNumber = (lead + p) & 3;
        selectPlanes(static_cast<uint8_t>(1 << planeNumber));
        uint8_t* const plane = platform::selectedPlane();
        const PlaneStart t = planeStart(text, planeNumber);
        const PlaneStart s = planeStart(shadow, planeNumber);
        // The shadow's first byte is one row down and shift bytes right of the text's.
        const int shift = s.first - pitch - t.first;
        const int rowBytes = (length + shift + kMaskWord - 1) / kMaskWord * kMaskWord;
        for (int r = 0; r <= kGlyphBytes; ++r) {
            const uint8_t* const textMask = masks.row(t.phase, r);
            const uint8_t* const shadowMask = masks.row(s.phase, r - 1) - shift;
            uint8_t* const dest = plane + t.first + r * pitch;
            for (int w = 0; w < rowBytes; w += kMaskWord) {
                const uint64_t ms = word(shadowMask + w);
                const uint64_t mt = word(textMask + w);
                const uint64_t shadowed = (word(dest + w) & ~ms) | (shadowColours & ms);
                const uint64_t d = (shadowed & ~mt) | (textColours & mt);
                std::memcpy(dest + w, &d, kMaskWord);
            }
        }
    }
}

}   // namespace

void drawText(int16_t x, int16_t y, uint8_t colour, const char* text)
{
    const TextPlace place{x, y, colour};
    drawTextPlaces(&place, 1, text, static_cast<int>(std::strlen(text)), nullptr);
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
    printString(x, y, colour, buffer);
    // Longer text is cut at the buffer's 79 characters, and only what is drawn is counted.
    return wanted < kTextBuffer ? wanted : kTextBuffer - 1;
}

int printString(int16_t x, int16_t y, uint8_t colour, const char* text)
{
    const auto length = static_cast<int>(strnlen(text, kTextBuffer - 1));
    // A black shadow one pixel down and right, then the text over it.
    const TextPlace places[] = {{static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), 0},
                                {x, y, colour}};
    if (length == 0 || length > kMaskCharacters) {
        drawTextPlaces(places, 2, text, length, nullptr);
        return length;
    }
    TextMasks& masks = masksFor(x, y, text, length);
    // The nine rows of the two from the text's row, with the byte the text may start after it
    // in a plane and the word its shadow may reach past it.
    const int span = kGlyphBytes * pitch + 1 + 2 * length + kMaskWord;
    // One pass takes the rows in turn, so a row's bytes must end before the next row's begin.
    const bool whole = y >= 0 && y + 1 < screenHeight && x >= 0 && 2 * length + 1 <= pitch;
    if (whole && pixelOffset(x, y) + span <= 0x10000) {
        drawShadowedText(places[0], places[1], length, masks);
    } else {
        drawTextPlaces(places, 2, text, length, &masks);
    }
    return length;
}

// A float times 100 is exact in a double (24 bits times the 5 of 100), so rounding the product
// to a whole number in the current rounding mode is the decimal rounding printf makes. What is
// not a number of hundredths from +0 to 2^64 (a sign, -0 among them) goes to the C library.
int formatRate(float rate, char* text)
{
    const double hundredths = static_cast<double>(rate) * 100.0;
    if (std::signbit(hundredths) || !(hundredths < 0x1p64)) {
        return std::snprintf(text, kRateText, "%05.2f", static_cast<double>(rate));
    }
    auto n = static_cast<uint64_t>(std::nearbyint(hundredths));
    char digits[kRateText];
    int count = 0;
    // The hundredths, the tenths, the units, then the rest: at least three digits, so that the
    // point has a digit before it.
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0 || count < 3);
    int length = 0;
    // Zero-padded to five characters: "1.50" is "01.50".
    if (count + 1 < 5) {
        text[length++] = '0';
    }
    while (count > 2) {
        text[length++] = digits[--count];
    }
    text[length++] = '.';
    text[length++] = digits[1];
    text[length++] = digits[0];
    text[length] = '\0';
    return length;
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

void forgetTextMasks()
{
    for (TextMasks& e : textMasks) {
        e = TextMasks{};
    }
    nextTextMasks = 0;
}

void loadFont()
{
    platform::Registers regs;
    regs.ax = 0x1130;
    regs.bx = 0x0300;
    platform::int86(0x10, regs);
    fontGlyphs = platform::romPointer(regs.es, regs.bp);
    // What printString keeps was made from the glyph masks remade below.
    forgetTextMasks();
    for (unsigned ch = 0; ch < kFontCharacters; ++ch) {
        for (int phase = 0; phase < 4; ++phase) {
            for (int r = 0; r < kGlyphBytes; ++r) {
                const uint8_t row = fontGlyphs[kGlyphBytes * ch + r];
                glyphPlaneMasks[ch][phase][r][0] = (row & (0x80 >> phase)) != 0 ? 0xFF : 0;
                glyphPlaneMasks[ch][phase][r][1] = (row & (0x08 >> phase)) != 0 ? 0xFF : 0;
            }
        }
    }
}
