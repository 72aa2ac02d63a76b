#pragma once
// The VGA's register files, field by field under the names of the hardware documentation.
// A register whose bits the machine decodes is a small type with one accessor per field.

#include <cstdint>

namespace platform {

struct RegisterByte {
    uint8_t value = 0;
};

// ---- miscellaneous output (write 0x3C2, read 0x3CC) -----------------------------------------
struct MiscOutputRegister : RegisterByte {
    bool ioAddressSelect() const { return (value & 0x01) != 0; }   // 1: CRTC at 0x3D4
    uint8_t clockSelect() const { return static_cast<uint8_t>((value >> 2) & 0x03); }
};

// ---- sequencer (0x3C4 / 0x3C5) ---------------------------------------------------------------
struct ClockingModeRegister : RegisterByte {
    bool eightDotCharacters() const { return (value & 0x01) != 0; }   // clear: 9-dot characters
    bool dotClockHalved() const { return (value & 0x08) != 0; }
    bool screenOff() const { return (value & 0x20) != 0; }
};

struct MapMaskRegister : RegisterByte {
    uint8_t planes() const { return static_cast<uint8_t>(value & 0x0F); }
};

struct MemoryModeRegister : RegisterByte {
    bool oddEvenDisable() const { return (value & 0x04) != 0; }   // clear: A0 picks plane 0 or 1
    bool chain4() const { return (value & 0x08) != 0; }
};

// Which 8 KB block of plane 2 holds the font that attribute bit 3 selects (map A when set).
struct CharacterMapSelectRegister : RegisterByte {
    uint32_t mapAOffset() const { return fontOffset(((value >> 2) & 0x03u) | ((value >> 3) & 0x04u)); }
    uint32_t mapBOffset() const { return fontOffset((value & 0x03u) | ((value >> 2) & 0x04u)); }
    // Maps 0..3 start every 16 KB, maps 4..7 8 KB above them.
    static uint32_t fontOffset(unsigned map) { return (map & 0x03u) * 0x4000u + (map >> 2) * 0x2000u; }
};

struct SequencerRegisters {
    static constexpr uint8_t kCount = 5;
    RegisterByte reset;                              // 0x00
    ClockingModeRegister clockingMode;               // 0x01
    MapMaskRegister mapMask;                         // 0x02
    CharacterMapSelectRegister characterMapSelect;   // 0x03
    MemoryModeRegister memoryMode;                   // 0x04

    const RegisterByte* at(uint8_t index) const;   // null past the last register
    RegisterByte* at(uint8_t index);
};

// ---- CRT controller (0x3D4 / 0x3D5) ----------------------------------------------------------
struct OverflowRegister : RegisterByte {
    unsigned verticalTotalBit8() const { return value & 0x01u; }
    unsigned verticalDisplayEndBit8() const { return (value >> 1) & 0x01u; }
    unsigned verticalRetraceStartBit8() const { return (value >> 2) & 0x01u; }
    unsigned lineCompareBit8() const { return (value >> 4) & 0x01u; }
    unsigned verticalTotalBit9() const { return (value >> 5) & 0x01u; }
    unsigned verticalDisplayEndBit9() const { return (value >> 6) & 0x01u; }
    unsigned verticalRetraceStartBit9() const { return (value >> 7) & 0x01u; }
    static constexpr uint8_t kLineCompareBit8Mask = 0x10;
};

struct MaximumScanLineRegister : RegisterByte {
    unsigned maximumScanLine() const { return value & 0x1Fu; }
    unsigned lineCompareBit9() const { return (value >> 6) & 0x01u; }
    bool doubleScan() const { return (value & 0x80) != 0; }
};

struct VerticalRetraceEndRegister : RegisterByte {
    unsigned verticalRetraceEnd() const { return value & 0x0Fu; }
    bool protect() const { return (value & 0x80) != 0; }   // CRTC 0..7 read-only
};

struct CursorStartRegister : RegisterByte {
    unsigned cursorScanLineStart() const { return value & 0x1Fu; }
    bool cursorDisable() const { return (value & 0x20) != 0; }
};

struct CursorEndRegister : RegisterByte {
    unsigned cursorScanLineEnd() const { return value & 0x1Fu; }
};

struct UnderlineLocationRegister : RegisterByte {
    bool doublewordAddressing() const { return (value & 0x40) != 0; }
};

struct CrtcModeControlRegister : RegisterByte {
    bool byteMode() const { return (value & 0x40) != 0; }   // clear: word mode
};

struct CrtcRegisters {
    static constexpr uint8_t kCount = 0x19;
    static constexpr uint8_t kLastProtected = 0x07;
    RegisterByte horizontalTotal;                    // 0x00
    RegisterByte horizontalDisplayEnd;               // 0x01
    RegisterByte startHorizontalBlanking;            // 0x02
    RegisterByte endHorizontalBlanking;              // 0x03
    RegisterByte startHorizontalRetrace;             // 0x04
    RegisterByte endHorizontalRetrace;               // 0x05
    RegisterByte verticalTotal;                      // 0x06
    OverflowRegister overflow;                       // 0x07
    RegisterByte presetRowScan;                      // 0x08
    MaximumScanLineRegister maximumScanLine;         // 0x09
    CursorStartRegister cursorStart;                 // 0x0A
    CursorEndRegister cursorEnd;                     // 0x0B
    RegisterByte startAddressHigh;                   // 0x0C
    RegisterByte startAddressLow;                    // 0x0D
    RegisterByte cursorLocationHigh;                 // 0x0E
    RegisterByte cursorLocationLow;                  // 0x0F
    RegisterByte verticalRetraceStart;               // 0x10
    VerticalRetraceEndRegister verticalRetraceEnd;   // 0x11
    RegisterByte verticalDisplayEnd;                 // 0x12
    RegisterByte offset;                             // 0x13
    UnderlineLocationRegister underlineLocation;     // 0x14
    RegisterByte startVerticalBlanking;              // 0x15
    RegisterByte endVerticalBlanking;                // 0x16
    CrtcModeControlRegister crtcModeControl;         // 0x17
    RegisterByte lineCompare;                        // 0x18

    const RegisterByte* at(uint8_t index) const;   // null past the last register
    RegisterByte* at(uint8_t index);
};

// ---- graphics controller (0x3CE / 0x3CF) -----------------------------------------------------
struct DataRotateRegister : RegisterByte {
    unsigned rotateCount() const { return value & 0x07u; }
    unsigned logicalOperation() const { return (value >> 3) & 0x03u; }   // 0 none, 1 AND, 2 OR, 3 XOR
};

struct ReadMapSelectRegister : RegisterByte {
    unsigned readMapSelect() const { return value & 0x03u; }
};

struct GraphicsModeRegister : RegisterByte {
    unsigned writeMode() const { return value & 0x03u; }
    bool readMode() const { return (value & 0x08) != 0; }      // 1: colour compare
    bool hostOddEven() const { return (value & 0x10) != 0; }   // reads: A0 picks the plane
};

struct MiscellaneousGraphicsRegister : RegisterByte {
    bool alphanumericDisable() const { return (value & 0x01) != 0; }   // 1: graphics
};

struct GraphicsRegisters {
    static constexpr uint8_t kCount = 9;
    RegisterByte setReset;                         // 0x00
    RegisterByte enableSetReset;                   // 0x01
    RegisterByte colorCompare;                     // 0x02
    DataRotateRegister dataRotate;                 // 0x03
    ReadMapSelectRegister readMapSelect;           // 0x04
    GraphicsModeRegister graphicsMode;             // 0x05
    MiscellaneousGraphicsRegister miscellaneous;   // 0x06
    RegisterByte colorDontCare;                    // 0x07
    RegisterByte bitMask;                          // 0x08

    const RegisterByte* at(uint8_t index) const;   // null past the last register
    RegisterByte* at(uint8_t index);
};

// ---- attribute controller (0x3C0 / 0x3C1) ----------------------------------------------------
struct AttributeModeControlRegister : RegisterByte {
    bool graphicsEnable() const { return (value & 0x01) != 0; }
    bool lineGraphicsEnable() const { return (value & 0x04) != 0; }   // 9th dot of 0xC0..0xDF
    bool blinkEnable() const { return (value & 0x08) != 0; }          // attribute bit 7 blinks
    bool eightBitColor() const { return (value & 0x40) != 0; }        // 256 colours, 4 pixels a character
    bool paletteBits54Select() const { return (value & 0x80) != 0; }
};

struct AttributeRegisters {
    static constexpr uint8_t kCount = 0x15;
    RegisterByte palette[16];                   // 0x00..0x0F
    AttributeModeControlRegister modeControl;   // 0x10
    RegisterByte overscanColor;                 // 0x11
    RegisterByte colorPlaneEnable;              // 0x12
    RegisterByte horizontalPixelPanning;        // 0x13
    RegisterByte colorSelect;                   // 0x14

    const RegisterByte* at(uint8_t index) const;   // null past the last register
    RegisterByte* at(uint8_t index);
};

}   // namespace platform
