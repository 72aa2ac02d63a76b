#include "platform/bios.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/devices.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace platform {

namespace {

constexpr uint8_t kRows = 25;   // text rows of both modes, as the BIOS data area keeps them

struct ModeRegisters {
    uint8_t misc;
    uint8_t sequencer[SequencerRegisters::kCount];
    uint8_t crtc[CrtcRegisters::kCount];
    uint8_t graphics[GraphicsRegisters::kCount];
    uint8_t attribute[AttributeRegisters::kCount];
};

// 80x25 text, 9-dot characters on the 28 MHz clock.
// clang-format off
constexpr ModeRegisters kMode03 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
     0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};
// clang-format on

// 320x200 in 256 colours, chain-4, doubleword addressing, every line scanned twice.
// clang-format off
constexpr ModeRegisters kMode13 = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
     0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};
// clang-format on

void program(Vga& vga, const ModeRegisters& m, uint64_t now)
{
    const auto out = [&](uint16_t port, uint8_t value) { vga.writePort(port, value, now); };
    // The clock changes inside a synchronous reset of the sequencer.
    out(port::kSequencerIndex, 0x00);
    out(port::kSequencerData, 0x01);
    out(port::kMiscOutputWrite, m.misc);
    for (uint8_t i = 1; i < SequencerRegisters::kCount; ++i) {
        out(port::kSequencerIndex, i);
        out(port::kSequencerData, m.sequencer[i]);
    }
    out(port::kSequencerIndex, 0x00);
    out(port::kSequencerData, m.sequencer[0]);

    out(port::kCrtcIndexColour, 0x11);
    out(port::kCrtcDataColour, static_cast<uint8_t>(vga.crtc(0x11) & 0x7F));
    for (uint8_t i = 0; i < CrtcRegisters::kCount; ++i) {
        out(port::kCrtcIndexColour, i);
        out(port::kCrtcDataColour, m.crtc[i]);
    }
    for (uint8_t i = 0; i < GraphicsRegisters::kCount; ++i) {
        out(port::kGraphicsIndex, i);
        out(port::kGraphicsData, m.graphics[i]);
    }
    static_cast<void>(vga.readPort(port::kInputStatus1Colour, now));
    for (uint8_t i = 0; i < AttributeRegisters::kCount; ++i) {
        out(port::kAttributeIndexData, i);
        out(port::kAttributeIndexData, m.attribute[i]);
    }
    out(port::kAttributeIndexData, 0x20);   // the palette back to the display

    uint8_t rgb[256][3] = {};
    defaultPalette(rgb);
    out(port::kDacPelMask, 0xFF);
    out(port::kDacWriteIndex, 0x00);
    for (const auto& entry : rgb) {
        for (uint8_t c : entry) {
            out(port::kDacData, c);
        }
    }
}

// Set-1 make codes 0x00..0x39 to the keys they give without shift; 0: no character.
constexpr uint8_t kKeyCharacters[0x4F] = {
    0,   0x1B, '1', '2', '3', '4', '5', '6', '7',  '8', '9', '0',  '-',  '=', 0x08, 0x09,   // 00
    'q', 'w',  'e', 'r', 't', 'y', 'u', 'i', 'o',  'p', '[', ']',  0x0D, 0,   'a',  's',    // 10
    'd', 'f',  'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0,   '\\', 'z',  'x', 'c',  'v',    // 20
    'b', 'n',  'm', ',', '.', '/', 0,   '*', 0,    ' ', 0,   0,    0,    0,   0,    0,      // 30
    0,   0,    0,   0,   0,   0,   0,   0,   0,    0,   '-', 0,    0,    0,   '+',          // 40
};

}   // namespace

Bios::Bios(uint64_t bootNs) : bootNs_(bootNs)
{
    videoRom_[0] = 0x55;   // option ROM signature and its size in 512-byte blocks
    videoRom_[1] = 0xAA;
    videoRom_[2] = static_cast<uint8_t>(kVideoRomSize / 512);
    std::memcpy(videoRom_.data() + kFontOffset, kFont8x8, sizeof kFont8x8);
    static_assert(kFontOffset + sizeof kFont8x8 <= kVideoRomSize);
}

void defaultPalette(uint8_t (&rgb)[256][3])
{
    // 0..15: the text colours (brown's green at half); 16..31: a grey ramp; 32..247: 24 hues at
    // 9 brightness steps each; the rest black.
    for (unsigned i = 0; i < 16; ++i) {
        const uint8_t bright = (i & 8) != 0 ? 21 : 0;
        rgb[i][0] = static_cast<uint8_t>(((i & 4) != 0 ? 42 : 0) + bright);
        rgb[i][1] = static_cast<uint8_t>(((i & 2) != 0 ? (i == 6 ? 21 : 42) : 0) + bright);
        rgb[i][2] = static_cast<uint8_t>(((i & 1) != 0 ? 42 : 0) + bright);
    }
    for (unsigned i = 0; i < 16; ++i) {
        const auto grey = static_cast<uint8_t>(i * 63 / 15);
        rgb[16 + i][0] = rgb[16 + i][1] = rgb[16 + i][2] = grey;
    }
    constexpr unsigned kHues = 24;
    constexpr unsigned kSteps = 9;
    for (unsigned h = 0; h < kHues; ++h) {
        // Around the colour wheel in six sectors of four hues.
        const unsigned sector = h / 4;
        const unsigned rise = (h % 4) * 63 / 4;
        const unsigned fall = 63 - rise;
        unsigned r = 0, g = 0, b = 0;
        switch (sector) {
        case 0:
            r = 63;
            g = rise;
            b = 0;
            break;
        case 1:
            r = fall;
            g = 63;
            b = 0;
            break;
        case 2:
            r = 0;
            g = 63;
            b = rise;
            break;
        case 3:
            r = 0;
            g = fall;
            b = 63;
            break;
        case 4:
            r = rise;
            g = 0;
            b = 63;
            break;
        default:
            r = 63;
            g = 0;
            b = fall;
            break;
        }
        for (unsigned s = 0; s < kSteps; ++s) {
            const unsigned level = s + 1;
            uint8_t* entry = rgb[32 + h * kSteps + s];
            entry[0] = static_cast<uint8_t>(r * level / kSteps);
            entry[1] = static_cast<uint8_t>(g * level / kSteps);
            entry[2] = static_cast<uint8_t>(b * level / kSteps);
        }
    }
    for (unsigned i = 32 + kHues * kSteps; i < 256; ++i) {
        rgb[i][0] = rgb[i][1] = rgb[i][2] = 0;
    }
}

void Bios::setMode(uint8_t mode, Vga& vga, uint64_t nowNs)
{
    program(vga, mode == 0x13 ? kMode13 : kMode03, nowNs);
    vga.clearMemory();
}

Bios::ModeChange Bios::videoService(Registers& regs, Vga& vga, uint64_t nowNs)
{
    const auto ah = static_cast<uint8_t>(regs.ax >> 8);
    const auto al = static_cast<uint8_t>(regs.ax & 0xFF);
    if (ah == 0x00 && (al & 0x7F) == 0x13) {
        setMode(0x13, vga, nowNs);
        return ModeChange::Graphics;
    }
    if (ah == 0x00 && (al & 0x7F) == 0x03) {
        setMode(0x03, vga, nowNs);
        return ModeChange::Text;
    }
    if (regs.ax == 0x1130) {
        // Only the 8x8 font is in this ROM; for the others ES:BP stay as they were.
        if (static_cast<uint8_t>(regs.bx >> 8) == 0x03) {
            regs.es = kVideoRomSegment;
            regs.bp = kFontOffset;
        }
        regs.cx = 8;
        regs.dx = static_cast<uint16_t>((regs.dx & 0xFF00) | (kRows - 1));
    }
    return ModeChange::None;
}

const uint8_t* Bios::romPointer(uint16_t segment, uint16_t offset) const
{
    const uint32_t linear = (static_cast<uint32_t>(segment) << 4) + offset;
    const uint32_t base = static_cast<uint32_t>(kVideoRomSegment) << 4;
    if (linear < base || linear >= base + kVideoRomSize) {
        return nullptr;
    }
    return videoRom_.data() + (linear - base);
}

uint32_t Bios::ticks(uint64_t nowNs) const
{
    // The timer chip's 1.193182 MHz divided by 65536: 18.2065 ticks a second.
    const unsigned __int128 elapsed = nowNs > bootNs_ ? nowNs - bootNs_ : 0;
    return static_cast<uint32_t>(elapsed * 1193182u / (65536ull * 1000000000ull));
}

uint8_t Bios::characterFor(uint8_t makeCode)
{
    return makeCode < sizeof kKeyCharacters ? kKeyCharacters[makeCode] : 0;
}

uint8_t Bios::makeCodeFor(int character)
{
    if (character <= 0 || character > 0x7F) {
        return 0;
    }
    for (uint8_t code = 1; code < sizeof kKeyCharacters; ++code) {
        if (kKeyCharacters[code] == character) {
            return code;
        }
    }
    return 0;
}

void Bios::keyStroke(uint8_t scanCode)
{
    const uint8_t character = characterFor(scanCode);
    // A full buffer drops the key, as the BIOS does (it would beep).
    if (character != 0 && keyBuffer_.size() < kKeyBufferSize) {
        keyBuffer_.push_back(character);
    }
}

bool Bios::takeKey(uint8_t& ascii)
{
    if (keyBuffer_.empty()) {
        return false;
    }
    ascii = keyBuffer_.front();
    keyBuffer_.erase(keyBuffer_.begin());
    return true;
}

void biosKeyboardHandler()
{
    const uint8_t scanCode = inb(port::kKeyboardData);
    const uint8_t control = inb(port::kSystemControlB);
    outb(port::kSystemControlB, static_cast<uint8_t>(control | 0x80));
    outb(port::kSystemControlB, static_cast<uint8_t>(control & 0x7F));
    if (scanCode < 0x80) {
        Machine::current().devices().bios.keyStroke(scanCode);
    }
    outb(port::kPicCommand, port::kNonSpecificEoi);
}

void divideErrorHandler()
{
    std::fputs("Divide error\n", stderr);
    std::fflush(stderr);
    abnormalTermination();
}

}   // namespace platform
