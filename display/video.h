#pragma once
// The unchained 256-colour display memory and the drawing primitives on it. Pixel (x, y) of a
// page at offset P is in plane x & 3 at window offset P + rowOffset[y] + (x >> 2).

#include <cstdint>

// The display window at 0xA000:0000. System code holds display memory positions as offsets
// into this window; videoMemory is its first byte.
inline constexpr uint16_t videoMemory = 0x0000;
inline constexpr int kMaxScreenRows = 360;

extern int16_t screenWidth;
extern int16_t pitch;
extern int16_t screenHeight;
extern uint16_t pageSize;
extern uint16_t drawPage;   // drawn into while shownPage is shown
extern uint16_t shownPage;
extern uint16_t rowOffset[kMaxScreenRows];
extern const uint8_t* fontGlyphs;   // 8x8 glyphs of characters 0..127, from the video BIOS

void setScreenGeometry(int16_t width, int16_t height);
void selectPlanes(uint8_t mask);   // sequencer map mask, one 16-bit write to 0x3C4
void putPixel(int16_t x, int16_t y, uint8_t colour);
void fillSpan(int16_t x, int16_t y, int16_t length, uint8_t colour);
void fillRect(int16_t x, int16_t y, int16_t width, int16_t rows, uint8_t colour);
void drawText(int16_t x, int16_t y, uint8_t colour, const char* text);
int printText(int16_t x, int16_t y, uint8_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// printText's drawing without the formatting: the text as it stands, cut at 79 characters.
int printString(int16_t x, int16_t y, uint8_t colour, const char* text);
// printString keeps the glyph masks of the texts it draws from one call to the next; this drops
// them (loadFont does).
void forgetTextMasks();
// rate as printf's "%05.2f" writes it (a float's largest is 42 characters), into text of
// kRateText bytes: for the frame rate, printed every frame. Returns the length.
inline constexpr int kRateText = 48;
int formatRate(float rate, char* text);
void showPage(uint16_t offset);
void startPages();                     // page 0 shown, the second page drawn
void swapPages();                      // once the drawn page is shown, the other one is drawn
void setPalette(const uint8_t* rgb);   // 768 bytes of 8-bit components
void loadFont();
