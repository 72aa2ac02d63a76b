#pragma once
// The BIOS of the emulated PC: the video services of interrupt 0x10 with their ROM font, the
// keyboard buffer that its interrupt 9 handler fills, and the tick count. Everything here is
// our own: the register values are the hardware's published mode values, the palette, the
// font and the key table are made by this file.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace platform {

class Vga;

// The video ROM: a signature, then the 8x8 font and the 8x16 font.
inline constexpr uint16_t kVideoRomSegment = 0xC000;
inline constexpr uint16_t kFontOffset = 0x0100;
inline constexpr uint16_t kFont16Offset = 0x0500;
inline constexpr uint32_t kVideoRomSize = 0x1600;

class Bios {
public:
    explicit Bios(uint64_t bootNs);

    enum class ModeChange : uint8_t { None, Graphics, Text };
    // int 0x10 with regs; reports a mode set so that the machine can tell the host.
    ModeChange videoService(Registers& regs, Vga& vga, uint64_t nowNs);
    void setMode(uint8_t mode, Vga& vga, uint64_t nowNs);

    // ---- the text screen (int 0x10 AH 0x0E and the cursor services) ----
    static constexpr uint8_t kTextColumns = 80;
    static constexpr uint8_t kTextRows = 25;
    // Writes one character as a teletype: bell, backspace, line feed and carriage return move
    // the cursor; any other code is put at the cursor, which then advances; the screen scrolls
    // up at the bottom. In the graphics mode only the cursor moves: no glyphs are drawn there.
    void teletype(uint8_t character, Vga& vga, uint64_t nowNs);
    void setCursor(uint8_t row, uint8_t column, Vga& vga, uint64_t nowNs);
    uint8_t cursorRow() const { return cursorRow_; }
    uint8_t cursorColumn() const { return cursorColumn_; }
    uint8_t mode() const { return mode_; }

    const uint8_t* romPointer(uint16_t segment, uint16_t offset) const;
    uint32_t ticks(uint64_t nowNs) const;

    // ---- the keyboard buffer ----
    static constexpr size_t kKeyBufferSize = 16;
    void keyStroke(uint8_t scanCode);   // a make code becomes its key, if it has one
    bool takeKey(uint8_t& ascii);
    const std::vector<uint8_t>& keyBuffer() const { return keyBuffer_; }

    // The set-1 make code that gives this character unshifted, or 0.
    static uint8_t makeCodeFor(int character);
    static uint8_t characterFor(uint8_t makeCode);

private:
    uint8_t columns() const { return mode_ == 0x03 ? kTextColumns : 40; }
    bool textMode() const { return mode_ == 0x03; }
    void loadFont(Vga& vga, uint64_t nowNs);
    void putCell(uint8_t row, uint8_t column, uint8_t character, const uint8_t* attribute, Vga& vga);
    uint8_t attributeAt(uint8_t row, uint8_t column, Vga& vga);
    void scroll(const Registers& regs, bool up, Vga& vga);
    void writeCharacters(const Registers& regs, bool withAttribute, Vga& vga);
    void lineFeed(Vga& vga);

    uint64_t bootNs_ = 0;
    uint8_t mode_ = 0x03;
    uint8_t cursorRow_ = 0;
    uint8_t cursorColumn_ = 0;
    std::array<uint8_t, kVideoRomSize> videoRom_{};
    std::vector<uint8_t> keyBuffer_;
};

// The handlers the vectors hold at power-on.
void biosKeyboardHandler();   // vector 9
void divideErrorHandler();    // vector 0, the run-time's: the program ends

// The 256-colour palette the BIOS loads with mode 0x13, as 6-bit components.
void defaultPalette(uint8_t (&rgb)[256][3]);
// The 64 colours the BIOS loads with the text mode: DAC entry bits 0..5 are blue, green and red
// at two thirds, then blue, green and red at one third.
void textPalette(uint8_t (&rgb)[64][3]);

}   // namespace platform
