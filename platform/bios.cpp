/*
 * Carries out the video BIOS calls by writing the VGA's ports and memory, and keeps the mode, the
 * cursor and the typed characters. A mode set programs the registers, loads the DAC and clears
 * memory; for text it then stores the font and blank cells. Text output goes from teletype through
 * putCell and lineFeed to scroll, and ends in setCursor, which copies the cursor to the CRT
 * controller. Text cells are written only while mode_ is 0x03, so mode_ must be set before any of
 * this runs.
 */
#include "platform/bios.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/devices.h"
#include "platform/font.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace platform {

namespace {

constexpr uint8_t kRows = 25;   // text rows of both modes, as the BIOS data area keeps them

// Holds one mode's register values. An array position is the register's index within its group,
// because program() sends the position as the index, so the order of the values matters.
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
    // Register 0 is left for last: its value 0x03 ends the reset only when the clock and the other
    // sequencer registers are in place.
    for (uint8_t i = 1; i < SequencerRegisters::kCount; ++i) {
        out(port::kSequencerIndex, i);
        out(port::kSequencerData, m.sequencer[i]);
    }
    out(port::kSequencerIndex, 0x00);
    out(port::kSequencerData, m.sequencer[0]);

    // Bit 7 of CRTC register 0x11 write-protects registers 0 to 7, so it is cleared first or the
    // new horizontal timing would be ignored. Both tables hold 0x8E there, which sets the
    // protection again once the loop reaches that index.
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
    // The attribute controller takes index and data through one port, and a read of input status 1
    // makes the next write an index. Without it the pairs below could start out of step. Indices
    // below 0x20 leave bit 5 clear, which detaches the palette from the display while it is
    // loaded.
    static_cast<void>(vga.readPort(port::kInputStatus1Colour, now));
    for (uint8_t i = 0; i < AttributeRegisters::kCount; ++i) {
        out(port::kAttributeIndexData, i);
        out(port::kAttributeIndexData, m.attribute[i]);
    }
    out(port::kAttributeIndexData, 0x20);   // the palette back to the display
}

template <size_t N>
void loadDac(Vga& vga, const uint8_t (&rgb)[N][3], uint64_t now)
{
    vga.writePort(port::kDacPelMask, 0xFF, now);
    vga.writePort(port::kDacWriteIndex, 0x00, now);
    for (const auto& entry : rgb) {
        for (uint8_t c : entry) {
            vga.writePort(port::kDacData, c, now);
        }
    }
}

// The blank that fills the text screen and the lines that scrolling opens: light grey on black.
constexpr uint8_t kBlankCharacter = 0x20;
constexpr uint8_t kNormalAttribute = 0x07;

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
    static_assert(kFontOffset + sizeof kFont8x8 <= kFont16Offset);
    // The sizeof needs font8x16() to return a reference to the whole table. Its 4096 bytes go to
    // 0x0500 and end at 0x1500, inside the 0x1600 bytes of the ROM.
    std::memcpy(videoRom_.data() + kFont16Offset, font8x16(), sizeof font8x16());
    static_assert(kFont16Offset + 256 * 16 <= kVideoRomSize);
}

void textPalette(uint8_t (&rgb)[64][3])
{
    // Bits 0 to 2 each add 42 and bits 3 to 5 each add 21, so a component is 0, 21, 42 or 63.
    // Entry 0x14, which kMode03 assigns to attribute colour 6, has bits 2 and 4 set and becomes
    // 42, 21, 0: brown rather than dark yellow.
    for (unsigned i = 0; i < 64; ++i) {
        const auto level = [i](unsigned high, unsigned low) {
            return static_cast<uint8_t>(((i >> high) & 1u) * 42 + ((i >> low) & 1u) * 21);
        };
        rgb[i][0] = level(2, 5);
        rgb[i][1] = level(1, 4);
        rgb[i][2] = level(0, 3);
    }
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
        // Within a sector rise takes 0, 15, 31 and 47, and the next sector starts at the full 63,
        // so the hues join without a repeat. Hue 5 lies in sector 1 with rise 15 and fall 48,
        // which gives 48, 63, 0.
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
            // Levels run from 1 to 9, so no step is black and the last is the pure hue. For hue 5,
            // step 4 is level 5: entry 32 + 45 + 4 = 81 becomes 26, 35, 0.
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
    // Every mode other than 0x13 becomes the text mode. The field is set ahead of the rest because
    // the setCursor call at the end consults it and would skip the location registers in graphics
    // mode.
    mode_ = mode == 0x13 ? 0x13 : 0x03;
    cursorRow_ = 0;
    cursorColumn_ = 0;
    if (mode_ == 0x13) {
        program(vga, kMode13, nowNs);
        uint8_t rgb[256][3] = {};
        defaultPalette(rgb);
        loadDac(vga, rgb, nowNs);
        vga.clearMemory();
        return;
    }
    program(vga, kMode03, nowNs);
    uint8_t rgb[64][3] = {};
    textPalette(rgb);
    loadDac(vga, rgb, nowNs);
    // Glyphs and text cells both live in video memory, so the clear comes before either is stored.
    // The cells follow loadFont, which puts back the memory path that putCell relies on.
    vga.clearMemory();
    loadFont(vga, nowNs);
    for (uint8_t row = 0; row < kTextRows; ++row) {
        for (uint8_t column = 0; column < kTextColumns; ++column) {
            putCell(row, column, kBlankCharacter, &kNormalAttribute, vga);
        }
    }
    setCursor(0, 0, vga, nowNs);
}

void Bios::loadFont(Vga& vga, uint64_t nowNs)
{
    // Plane 2 is opened to the processor as plain memory, the glyphs are stored 32 bytes a
    // character, and the text mode's memory path is put back.
    const auto out = [&](uint16_t indexPort, uint8_t index, uint8_t value) {
        vga.writePort(indexPort, index, nowNs);
        vga.writePort(static_cast<uint16_t>(indexPort + 1), value, nowNs);
    };
    out(port::kSequencerIndex, 0x02, 0x04);
    out(port::kSequencerIndex, 0x04, 0x07);
    out(port::kGraphicsIndex, 0x04, 0x02);
    out(port::kGraphicsIndex, 0x05, 0x00);
    out(port::kGraphicsIndex, 0x06, 0x04);
    const auto& font = font8x16();
    for (unsigned c = 0; c < 256; ++c) {
        for (unsigned line = 0; line < 16; ++line) {
            // A glyph slot is 32 bytes though only 16 lines are stored: character 0x41 starts at
            // 0x0820. This stride is the VGA's and differs from the 16-byte packing of the ROM
            // copy.
            vga.store(static_cast<uint16_t>(c * 32 + line), font[c][line]);
        }
    }
    out(port::kSequencerIndex, 0x02, kMode03.sequencer[2]);
    out(port::kSequencerIndex, 0x04, kMode03.sequencer[4]);
    out(port::kGraphicsIndex, 0x04, kMode03.graphics[4]);
    out(port::kGraphicsIndex, 0x05, kMode03.graphics[5]);
    out(port::kGraphicsIndex, 0x06, kMode03.graphics[6]);
}

// Text memory as the processor sees it at 0xB800:0000: a character and its attribute per cell,
// row after row. A null attribute leaves the cell's own.
void Bios::putCell(uint8_t row, uint8_t column, uint8_t character, const uint8_t* attribute, Vga& vga)
{
    // Callers keep the row below 25 and the column below 80. The last cell, row 24 and column 79,
    // has its character at 3998 and its attribute at 3999.
    const auto offset = static_cast<uint16_t>((row * kTextColumns + column) * 2);
    vga.store(offset, character);
    if (attribute != nullptr) {
        vga.store(static_cast<uint16_t>(offset + 1), *attribute);
    }
}

uint8_t Bios::attributeAt(uint8_t row, uint8_t column, Vga& vga)
{
    return vga.load(static_cast<uint16_t>((row * kTextColumns + column) * 2 + 1));
}

void Bios::setCursor(uint8_t row, uint8_t column, Vga& vga, uint64_t nowNs)
{
    cursorRow_ = std::min<uint8_t>(row, kTextRows - 1);
    cursorColumn_ = std::min<uint8_t>(column, static_cast<uint8_t>(columns() - 1));
    if (!textMode()) {
        return;
    }
    // The CRT controller draws the cursor where its location registers point.
    const auto location = static_cast<uint16_t>(cursorRow_ * kTextColumns + cursorColumn_);
    // The location counts cells, not bytes: row 12, column 40 is 1000, or 0x03E8, sent as 0x03 to
    // register 0x0E and 0xE8 to register 0x0F.
    vga.writePort(port::kCrtcIndexColour, 0x0E, nowNs);
    vga.writePort(port::kCrtcDataColour, static_cast<uint8_t>(location >> 8), nowNs);
    vga.writePort(port::kCrtcIndexColour, 0x0F, nowNs);
    vga.writePort(port::kCrtcDataColour, static_cast<uint8_t>(location & 0xFF), nowNs);
}

void Bios::lineFeed(Vga& vga)
{
    if (cursorRow_ + 1 < kTextRows) {
        ++cursorRow_;
        return;
    }
    if (!textMode()) {
        return;
    }
    // The line that comes in takes the attribute of the cell under the cursor.
    Registers regs;
    regs.ax = 0x0601;
    regs.bx = static_cast<uint16_t>(attributeAt(cursorRow_, cursorColumn_, vga) << 8);
    regs.cx = 0x0000;
    regs.dx = static_cast<uint16_t>(((kTextRows - 1) << 8) | (kTextColumns - 1));
    scroll(regs, true, vga);
}

void Bios::teletype(uint8_t character, Vga& vga, uint64_t nowNs)
{
    switch (character) {
    case 0x07: break;   // the bell: this PC has no speaker
    case 0x08:
        // Backspace stops at column 0 and leaves the character it moves onto in place.
        if (cursorColumn_ > 0) {
            --cursorColumn_;
        }
        break;
    case 0x0A: lineFeed(vga); break;
    case 0x0D: cursorColumn_ = 0; break;
    default:
        if (textMode()) {
            putCell(cursorRow_, cursorColumn_, character, nullptr, vga);
        }
        // The wrap happens as soon as the last column is filled, not when the next character
        // arrives. The column is zeroed before lineFeed, so a scroll takes the attribute of the
        // bottom row's first cell.
        if (++cursorColumn_ >= columns()) {
            cursorColumn_ = 0;
            lineFeed(vga);
        }
        break;
    }
    setCursor(cursorRow_, cursorColumn_, vga, nowNs);
}

void Bios::scroll(const Registers& regs, bool up, Vga& vga)
{
    // AL lines (0: clear the window), BH the attribute of the lines that come in, CH/CL the
    // top left and DH/DL the bottom right corner, kept on the screen.
    const uint8_t top = std::min<uint8_t>(static_cast<uint8_t>(regs.cx >> 8), kTextRows - 1);
    const uint8_t left = std::min<uint8_t>(static_cast<uint8_t>(regs.cx & 0xFF), kTextColumns - 1);
    const uint8_t bottom = std::min<uint8_t>(static_cast<uint8_t>(regs.dx >> 8), kTextRows - 1);
    const uint8_t right = std::min<uint8_t>(static_cast<uint8_t>(regs.dx & 0xFF), kTextColumns - 1);
    if (!textMode() || top > bottom || left > right) {
        return;
    }
    const int height = bottom - top + 1;
    int lines = regs.ax & 0xFF;
    if (lines == 0 || lines > height) {
        lines = height;
    }
    const uint8_t fill = static_cast<uint8_t>(regs.bx >> 8);
    // Starting at the edge the text moves towards means that a source row is read before it is
    // overwritten. Scrolling rows 5 to 9 up by 2 copies 7 to 5, 8 to 6 and 9 to 7, then blanks 8
    // and 9. For blanked rows the source lies outside the window and can be negative, so it is
    // used only in the copying branch.
    for (int i = 0; i < height; ++i) {
        const int row = up ? top + i : bottom - i;
        const int from = up ? row + lines : row - lines;
        for (int column = left; column <= right; ++column) {
            const auto r = static_cast<uint8_t>(row);
            const auto c = static_cast<uint8_t>(column);
            if (i + lines < height) {
                const auto src = static_cast<uint8_t>(from);
                const auto offset = static_cast<uint16_t>((src * kTextColumns + c) * 2);
                const uint8_t character = vga.load(offset);
                const uint8_t attribute = vga.load(static_cast<uint16_t>(offset + 1));
                putCell(r, c, character, &attribute, vga);
            } else {
                putCell(r, c, kBlankCharacter, &fill, vga);
            }
        }
    }
}

void Bios::writeCharacters(const Registers& regs, bool withAttribute, Vga& vga)
{
    // AL the character, BL its attribute, CX how many times; the cursor stays where it is. The
    // run stops at the end of the screen.
    if (!textMode()) {
        return;
    }
    const auto character = static_cast<uint8_t>(regs.ax & 0xFF);
    const auto attribute = static_cast<uint8_t>(regs.bx & 0xFF);
    unsigned cell = cursorRow_ * kTextColumns + cursorColumn_;
    // The run continues onto the following rows. From row 24, column 75 the first cell is 1995, so
    // a CX of 10 writes five cells; a CX of 0 writes none.
    for (unsigned n = 0; n < regs.cx && cell < kTextRows * kTextColumns; ++n, ++cell) {
        putCell(static_cast<uint8_t>(cell / kTextColumns), static_cast<uint8_t>(cell % kTextColumns),
                character, withAttribute ? &attribute : nullptr, vga);
    }
}

Bios::ModeChange Bios::videoService(Registers& regs, Vga& vga, uint64_t nowNs)
{
    const auto ah = static_cast<uint8_t>(regs.ax >> 8);
    const auto al = static_cast<uint8_t>(regs.ax & 0xFF);
    // Bit 7 of AL is masked off when the mode is matched. AH 0 with another mode number falls
    // through to the end and changes nothing.
    if (ah == 0x00 && (al & 0x7F) == 0x13) {
        setMode(0x13, vga, nowNs);
        return ModeChange::Graphics;
    }
    if (ah == 0x00 && (al & 0x7F) == 0x03) {
        setMode(0x03, vga, nowNs);
        return ModeChange::Text;
    }
    const auto bh = static_cast<uint8_t>(regs.bx >> 8);
    switch (ah) {
    case 0x01:
        // The cursor's first and last scan lines (CH bit 5: no cursor).
        vga.writePort(port::kCrtcIndexColour, 0x0A, nowNs);
        vga.writePort(port::kCrtcDataColour, static_cast<uint8_t>((regs.cx >> 8) & 0x3F), nowNs);
        vga.writePort(port::kCrtcIndexColour, 0x0B, nowNs);
        vga.writePort(port::kCrtcDataColour, static_cast<uint8_t>(regs.cx & 0x1F), nowNs);
        return ModeChange::None;
    case 0x02:
        // Only page 0 is shown; the cursors of the other pages are not kept.
        if (bh == 0) {
            setCursor(static_cast<uint8_t>(regs.dx >> 8), static_cast<uint8_t>(regs.dx & 0xFF), vga, nowNs);
        }
        return ModeChange::None;
    case 0x03:
        regs.dx = static_cast<uint16_t>((cursorRow_ << 8) | cursorColumn_);
        regs.cx = static_cast<uint16_t>((vga.crtc(0x0A) << 8) | vga.crtc(0x0B));
        return ModeChange::None;
    case 0x06:
    case 0x07: scroll(regs, ah == 0x06, vga); return ModeChange::None;
    case 0x08:
        if (textMode()) {
            const auto offset = static_cast<uint16_t>((cursorRow_ * kTextColumns + cursorColumn_) * 2);
            const uint8_t character = vga.load(offset);
            const uint8_t attribute = vga.load(static_cast<uint16_t>(offset + 1));
            regs.ax = static_cast<uint16_t>((attribute << 8) | character);
        }
        return ModeChange::None;
    case 0x09:
    case 0x0A: writeCharacters(regs, ah == 0x09, vga); return ModeChange::None;
    case 0x0E: teletype(al, vga, nowNs); return ModeChange::None;
    case 0x0F:
        // Text mode reports 0x5003 and graphics mode 0x2813; clearing BH names page 0 as the
        // active one.
        regs.ax = static_cast<uint16_t>((columns() << 8) | mode_);
        regs.bx &= 0x00FF;
        return ModeChange::None;
    default: break;
    }
    // AH 0x11 has no case above and reaches this test through default, so the other functions of
    // that group do nothing.
    if (regs.ax == 0x1130) {
        // The 8x8 and the 8x16 font are in this ROM; for the others ES:BP stay as they were.
        if (bh == 0x03) {
            regs.es = kVideoRomSegment;
            regs.bp = kFontOffset;
        } else if (bh == 0x06) {
            regs.es = kVideoRomSegment;
            regs.bp = kFont16Offset;
        }
        regs.cx = 8;
        regs.dx = static_cast<uint16_t>((regs.dx & 0xFF00) | (kRows - 1));
    }
    return ModeChange::None;
}

const uint8_t* Bios::romPointer(uint16_t segment, uint16_t offset) const
{
    // Comparing linear addresses accepts any segment and offset pair that meets the ROM: C050:0000
    // and C000:0500 both give the 8x16 font. Only the address itself is checked, so a caller that
    // reads on must stop at the ROM's end.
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
    // The product needs 128 bits because it would pass 64 after roughly four hours. A tick lasts
    // about 54.9 ms, so one second gives 18; the fraction is dropped.
    return static_cast<uint32_t>(elapsed * 1193182u / (65536ull * 1000000000ull));
}

uint8_t Bios::characterFor(uint8_t makeCode)
{
    return makeCode < sizeof kKeyCharacters ? kKeyCharacters[makeCode] : 0;
}

uint8_t Bios::makeCodeFor(int character)
{
    // Zero marks empty table slots, so it is refused before the search. The lowest code wins where
    // a character occurs twice: '-' gives 0x0C, not 0x4A. Capitals give 0, as the table holds
    // unshifted keys only.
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
    // The pulse on bit 7 of this port acknowledges the scan code to the keyboard; the other bits
    // are written back as they were read.
    outb(port::kSystemControlB, static_cast<uint8_t>(control | 0x80));
    outb(port::kSystemControlB, static_cast<uint8_t>(control & 0x7F));
    // Set-1 codes from 0x80 up are key releases. They are not stored but still need the
    // acknowledgement and the end of interrupt.
    if (scanCode < 0x80) {
        Machine::current().devices().bios.keyStroke(scanCode);
    }
    // Until this command the interrupt controller holds back further interrupts of the same or
    // lower priority, so the keyboard would fall silent without it.
    outb(port::kPicCommand, port::kNonSpecificEoi);
}

void divideErrorHandler()
{
    std::fputs("Divide error\n", stderr);
    std::fflush(stderr);
    abnormalTermination();
}

}   // namespace platform
