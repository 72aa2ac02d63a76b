#include "tools/registers.h"

namespace tools {

namespace {

// Published timings of the unchained modes on top of BIOS mode 0x13. 25.175 MHz dot clock
// (misc bits 3..2 = 00) or 28.322 MHz (01); all but 400x300 come to about 31.5 kHz per line, and
// 400x300 scans 300 lines once at about 30 kHz and 91 Hz.
//
//    file            misc   00    01    02    03    04    05    06    07    08    09    10    11    12    13    14    15    16    17
// clang-format off
constexpr std::array<ModeTiming, 7> kModes = {{
    {"256x240.256", 0xE3, {0x5F, 0x3F, 0x40, 0x82, 0x4E, 0x96, 0x0D, 0x3E, 0x00, 0x41, 0xEA, 0xAC, 0xDF, 0x20, 0x00, 0xE7, 0x06, 0xE3}},
    {"256x256.256", 0xE3, {0x5F, 0x3F, 0x40, 0x82, 0x4A, 0x9A, 0x23, 0xB2, 0x00, 0x61, 0x0A, 0xAC, 0xFF, 0x20, 0x00, 0x07, 0x1A, 0xE3}},
    {"320x200.256", 0x63, {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x9C, 0x8E, 0x8F, 0x28, 0x00, 0x96, 0xB9, 0xE3}},
    {"320x240.256", 0xE3, {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0D, 0x3E, 0x00, 0x41, 0xEA, 0xAC, 0xDF, 0x28, 0x00, 0xE7, 0x06, 0xE3}},
    {"360x270.256", 0xE7, {0x6B, 0x59, 0x5A, 0x8E, 0x5E, 0x8A, 0x30, 0xF0, 0x00, 0x61, 0x20, 0xA9, 0x1B, 0x2D, 0x00, 0x1F, 0x2F, 0xE3}},
    {"360x360.256", 0x67, {0x6B, 0x59, 0x5A, 0x8E, 0x5E, 0x8A, 0xBF, 0x1F, 0x00, 0x40, 0x88, 0x85, 0x67, 0x2D, 0x00, 0x6D, 0xBA, 0xE3}},
    {"400x300.256", 0xA7, {0x71, 0x63, 0x64, 0x92, 0x65, 0x82, 0x46, 0x1F, 0x00, 0x40, 0x31, 0x80, 0x2B, 0x32, 0x00, 0x2F, 0x44, 0xE3}},
}};
// clang-format on

constexpr uint8_t kVerticalRetraceEnd = 0x11;   // bit 7 write-protects CRT controller 0..7

}   // namespace

const std::array<ModeTiming, 7>& modeTimings()
{
    return kModes;
}

std::vector<RegisterRecord> modeRecords(const ModeTiming& mode)
{
    std::vector<RegisterRecord> records;
    // A new dot clock only while the sequencer is held in synchronous reset.
    records.push_back({kSequencerPort, 0x00, 0x01});
    records.push_back({kMiscOutputPort, 0x00, mode.misc});
    records.push_back({kSequencerPort, 0x00, 0x03});
    records.push_back({kSequencerPort, 0x01, 0x01});   // 8-dot characters
    records.push_back({kSequencerPort, 0x04, 0x06});   // chain-4 and odd/even off
    uint8_t retraceEnd = 0;
    for (std::size_t i = 0; i < kCrtcIndices.size(); ++i) {
        if (kCrtcIndices[i] == kVerticalRetraceEnd) {
            retraceEnd = mode.crtc[i];
        } else {
            records.push_back({kCrtcPort, kCrtcIndices[i], mode.crtc[i]});
        }
    }
    records.push_back({kCrtcPort, kVerticalRetraceEnd, retraceEnd});
    records.push_back({kGraphicsPort, 0x05, 0x40});    // 256-colour shift mode
    records.push_back({kGraphicsPort, 0x06, 0x05});    // graphics at 0xA0000, 64 KB
    records.push_back({kAttributePort, 0x10, 0x41});   // 8-bit colour, graphics
    return records;
}

std::vector<uint8_t> encodeRecords(const std::vector<RegisterRecord>& records)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(records.size() * 4);
    for (const RegisterRecord& r : records) {
        bytes.push_back(static_cast<uint8_t>(r.port & 0xFF));
        bytes.push_back(static_cast<uint8_t>(r.port >> 8));
        bytes.push_back(r.index);
        bytes.push_back(r.value);
    }
    return bytes;
}

}   // namespace tools
