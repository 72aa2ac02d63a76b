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

// The video ROM: a signature, then the 8x8 font.
inline constexpr uint16_t kVideoRomSegment = 0xC000;
inline constexpr uint16_t kFontOffset = 0x0100;
inline constexpr uint32_t kVideoRomSize = 0x0800;

class Bios {
public:
    explicit Bios(uint64_t bootNs);

    enum class ModeChange : uint8_t { None, Graphics, Text };
    // int 0x10 with regs; reports a mode set so that the machine can tell the host.
    ModeChange videoService(Registers& regs, Vga& vga, uint64_t nowNs);
    void setMode(uint8_t mode, Vga& vga, uint64_t nowNs);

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
    uint64_t bootNs_ = 0;
    std::array<uint8_t, kVideoRomSize> videoRom_{};
    std::vector<uint8_t> keyBuffer_;
};

// The handlers the vectors hold at power-on.
void biosKeyboardHandler();   // vector 9
void divideErrorHandler();    // vector 0, the run-time's: the program ends

// The 8x8 glyphs of characters 0..127, top row first, bit 7 leftmost.
extern const uint8_t kFont8x8[128][8];

// The 256-colour palette the BIOS loads with a mode, as 6-bit components.
void defaultPalette(uint8_t (&rgb)[256][3]);

}   // namespace platform
