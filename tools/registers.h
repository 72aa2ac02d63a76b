#pragma once
// The register files of the seven unchained 256-colour modes: 4-byte records {port (little
// endian), index, value} that the program writes to the VGA in file order, starting from the
// BIOS 320x200 mode and with the CRT controller's protection cleared once before the first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

struct RegisterRecord {
    uint16_t port = 0;
    uint8_t index = 0;
    uint8_t value = 0;
};

inline constexpr uint16_t kAttributePort = 0x3C0;
inline constexpr uint16_t kMiscOutputPort = 0x3C2;
inline constexpr uint16_t kSequencerPort = 0x3C4;
inline constexpr uint16_t kGraphicsPort = 0x3CE;
inline constexpr uint16_t kCrtcPort = 0x3D4;

// The CRT controller registers each mode sets, in the order of ModeTiming::crtc.
inline constexpr std::array<uint8_t, 18> kCrtcIndices = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
    0x09, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
};

struct ModeTiming {
    const char* fileName = nullptr;
    uint8_t misc = 0;                 // miscellaneous output: dot clock and sync polarities
    std::array<uint8_t, 18> crtc{};   // at the indices kCrtcIndices lists
};

const std::array<ModeTiming, 7>& modeTimings();

// The writes for one mode, in the order the hardware needs them: the clock change inside a
// sequencer reset, unchained memory, every CRT controller register with 0x11 (which sets the
// protection again) last, then the graphics controller and attribute registers.
std::vector<RegisterRecord> modeRecords(const ModeTiming& mode);

std::vector<uint8_t> encodeRecords(const std::vector<RegisterRecord>& records);

}   // namespace tools
