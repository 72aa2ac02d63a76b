#pragma once
// The I/O ports of the emulated PC, by the names the hardware documentation gives them.

#include <cstdint>

namespace platform::port {

// Programmable interrupt controller (master).
inline constexpr uint16_t kPicCommand = 0x20;   // write 0x20: non-specific end of interrupt
inline constexpr uint16_t kPicMask = 0x21;      // interrupt mask register
inline constexpr uint8_t kNonSpecificEoi = 0x20;

// Keyboard controller and system control.
inline constexpr uint16_t kKeyboardData = 0x60;
inline constexpr uint16_t kSystemControlB = 0x61;

// Game port.
inline constexpr uint16_t kGamePort = 0x201;

// VGA, fixed addresses.
inline constexpr uint16_t kAttributeIndexData = 0x3C0;   // index, then data (flip-flop)
inline constexpr uint16_t kAttributeDataRead = 0x3C1;
inline constexpr uint16_t kMiscOutputWrite = 0x3C2;
inline constexpr uint16_t kInputStatus0 = 0x3C2;   // read side of 0x3C2
inline constexpr uint16_t kVideoSubsystemEnable = 0x3C3;
inline constexpr uint16_t kSequencerIndex = 0x3C4;
inline constexpr uint16_t kSequencerData = 0x3C5;
inline constexpr uint16_t kDacPelMask = 0x3C6;
inline constexpr uint16_t kDacReadIndex = 0x3C7;   // write: read index; read: DAC state
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;
inline constexpr uint16_t kFeatureControlRead = 0x3CA;
inline constexpr uint16_t kMiscOutputRead = 0x3CC;
inline constexpr uint16_t kGraphicsIndex = 0x3CE;
inline constexpr uint16_t kGraphicsData = 0x3CF;

// VGA, colour addresses (miscellaneous output bit 0 set); with bit 0 clear the CRT controller
// and input status 1 answer at the monochrome addresses instead.
inline constexpr uint16_t kCrtcIndexColour = 0x3D4;
inline constexpr uint16_t kCrtcDataColour = 0x3D5;
inline constexpr uint16_t kInputStatus1Colour = 0x3DA;   // write: feature control
inline constexpr uint16_t kCrtcIndexMono = 0x3B4;
inline constexpr uint16_t kCrtcDataMono = 0x3B5;
inline constexpr uint16_t kInputStatus1Mono = 0x3BA;

}   // namespace platform::port
