/*
 * Runs the generated VGA register files against a small model of the card and checks the mode that
 * results, not the bytes. The records of a mode are encoded, play() applies them to a VgaState and
 * collects faults, and decode() turns the final registers into size, rates and pitch. The decoder
 * is itself checked against the BIOS mode, which is also the state play() starts from. The order
 * of records matters throughout, because the clock and the first CRT controller registers accept
 * writes only in certain states.
 */
#include "tools/registers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// The VGA registers a register file reaches, starting from what BIOS mode 0x13 leaves.
struct VgaState {
    uint8_t misc = 0x63;
    std::array<uint8_t, 5> sequencer = {0x03, 0x01, 0x0F, 0x00, 0x0E};
    std::array<uint8_t, 0x19> crtc = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                      0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                      0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
    std::array<uint8_t, 9> graphics = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
    std::array<uint8_t, 0x14> attribute = {};
    std::vector<std::string> faults;   // writes a real VGA would have refused or mistimed
};

// Plays the records as the loader does: the protection is cleared once, then every record in
// file order; a write to CRT controller 0..7 while the protection is set is lost.
VgaState play(const std::vector<uint8_t>& file)
{
    VgaState vga;
    vga.attribute[0x10] = 0x41;
    // Turns the initial 0x8E into 0x0E. Bit 7 guards CRT controller 0..7, which stay writable
    // until a record sets the bit again.
    vga.crtc[0x11] &= 0x7F;
    // Stops before an incomplete record at the end, so callers that care check that the size is a
    // multiple of 4.
    for (size_t at = 0; at + 4 <= file.size(); at += 4) {
        const auto port = static_cast<uint16_t>(file[at] | file[at + 1] << 8);
        const uint8_t index = file[at + 2];
        const uint8_t value = file[at + 3];
        const std::string where = "record " + std::to_string(at / 4);
        // A generic lambda, since each register group is an array of another size; an index past
        // the end becomes a fault and not a write outside the array.
        const auto store = [&](auto& registers, const char* group) {
            if (index < registers.size()) {
                registers[index] = value;
            } else {
                vga.faults.push_back(where + ": no " + group + " register " + std::to_string(index));
            }
        };
        switch (port) {
        case 0x3C2:
            // The low two bits must be exactly 01, so a file writes 1 to sequencer register 0
            // before this port and 3 after it. Every write to the port is held to this, even one
            // that keeps the same clock.
            if ((vga.sequencer[0] & 0x03) != 0x01) {
                vga.faults.push_back(where + ": clock changed outside a synchronous reset");
            }
            vga.misc = value;
            break;
        case 0x3C4: store(vga.sequencer, "sequencer"); break;
        case 0x3D4:
            if (index >= vga.crtc.size()) {
                vga.faults.push_back(where + ": CRTC index");
            } else if (index <= 7 && (vga.crtc[0x11] & 0x80) != 0) {
                vga.faults.push_back(where + ": CRTC " + std::to_string(index) + " written while protected");
            } else {
                vga.crtc[index] = value;
            }
            break;
        case 0x3CE: store(vga.graphics, "graphics"); break;
        case 0x3C0: store(vga.attribute, "attribute"); break;
        default: vga.faults.push_back(where + ": unexpected port " + std::to_string(port));
        }
    }
    // Both reset bits must be set again at the end, or the sequencer would stay stopped and the
    // mode show nothing.
    if ((vga.sequencer[0] & 0x03) != 0x03) {
        vga.faults.push_back("sequencer left in reset");
    }
    return vga;
}

struct Timing {
    int width = 0;
    int height = 0;
    double lineRateKHz = 0.0;
    double frameRateHz = 0.0;
    int pitchBytes = 0;   // per plane and row
    bool unchained = false;
    bool protectedAgain = false;
};

// The decoding rules of the hardware for clock, totals, displayed area and addressing.
Timing decode(const VgaState& v)
{
    const auto& c = v.crtc;
    const double clockHz = ((v.misc >> 2) & 3) == 0 ? 25.175e6 : 28.322e6;
    const int horizontalTotal = c[0x00] + 5;
    // Bits 8 and 9 of the total lie in the overflow register 7, at its bits 0 and 5. For the BIOS
    // mode 0xBF is 191, bit 0 adds 256 and the offset of 2 makes 449 lines.
    const int verticalTotal = (c[0x06] | (c[0x07] & 0x01) << 8 | (c[0x07] & 0x20) << 4) + 2;
    // Here bits 8 and 9 come from bits 1 and 6 of register 7: 0x8F is 143, plus 256, plus 1 gives
    // 400 scan lines. At two scan lines a row that is a height of 200.
    const int verticalDisplay = (c[0x12] | (c[0x07] & 0x02) << 7 | (c[0x07] & 0x40) << 3) + 1;
    const int scanLinesPerRow = ((c[0x09] & 0x1F) + 1) * ((c[0x09] & 0x80) != 0 ? 2 : 1);
    Timing t;
    t.width = (v.attribute[0x10] & 0x40) != 0 ? (c[0x01] + 1) * 4 : (c[0x01] + 1) * 8;
    t.height = verticalDisplay / scanLinesPerRow;
    // A character is 8 clocks wide: 25.175 MHz over 8 * 100 is 31.47 kHz, and over 449 lines that
    // is 70.09 Hz.
    t.lineRateKHz = clockHz / (8.0 * horizontalTotal) / 1000.0;
    t.frameRateHz = t.lineRateKHz * 1000.0 / verticalTotal;
    // Doubleword addressing takes precedence over the byte and word choice. The BIOS mode has it
    // set, so its pitch is 2 * 40 * 4 = 320; in byte mode the same offset gives 80.
    const int addressSize = (c[0x14] & 0x40) != 0 ? 4 : ((c[0x17] & 0x40) != 0 ? 1 : 2);
    t.pitchBytes = 2 * c[0x13] * addressSize;
    t.unchained = (v.sequencer[4] & 0x08) == 0;
    t.protectedAgain = (c[0x11] & 0x80) != 0;
    return t;
}

TEST(RegisterDecoder, GivesTheBiosModeFromItsOwnRegisters)
{
    VgaState bios;
    bios.attribute[0x10] = 0x41;
    const Timing t = decode(bios);
    EXPECT_EQ(t.width, 320);
    EXPECT_EQ(t.height, 200);
    EXPECT_NEAR(t.lineRateKHz, 31.47, 0.01);
    EXPECT_NEAR(t.frameRateHz, 70.09, 0.01);
    EXPECT_EQ(t.pitchBytes, 320);
    EXPECT_FALSE(t.unchained);
}

struct ModeCase {
    const char* file = "";
    int width = 0;
    int height = 0;
    double minLineKHz = 0.0;   // 400x300 runs its lines slower than the others
};

TEST(RegisterFiles, DecodeToEachModeAtRatesAVgaMonitorTakes)
{
    // clang-format off
    const ModeCase cases[] = {
        {"256x240.256", 256, 240, 31.0}, {"256x256.256", 256, 256, 31.0}, {"320x200.256", 320, 200, 31.0},
        {"320x240.256", 320, 240, 31.0}, {"360x270.256", 360, 270, 31.0}, {"360x360.256", 360, 360, 31.0},
        {"400x300.256", 400, 300, 29.5},
    };
    // clang-format on
    ASSERT_EQ(tools::modeTimings().size(), std::size(cases));
    // The cases are matched by position, so modeTimings() must keep the order of the table above.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ModeCase& m = cases[i];
        SCOPED_TRACE(m.file);
        const tools::ModeTiming& timing = tools::modeTimings()[i];
        EXPECT_STREQ(timing.fileName, m.file);
        const std::vector<uint8_t> file = tools::encodeRecords(tools::modeRecords(timing));
        ASSERT_EQ(file.size() % 4, 0u);
        const VgaState vga = play(file);
        EXPECT_EQ(vga.faults, std::vector<std::string>{});
        const Timing t = decode(vga);
        EXPECT_EQ(t.width, m.width);
        EXPECT_EQ(t.height, m.height);
        EXPECT_GE(t.lineRateKHz, m.minLineKHz);
        EXPECT_LE(t.lineRateKHz, 32.5);
        EXPECT_GE(t.frameRateHz, 50.0);
        EXPECT_LE(t.frameRateHz, 100.0);
        EXPECT_TRUE(t.unchained);
        // Unchained, the four planes share a row, each holding every fourth pixel.
        EXPECT_EQ(t.pitchBytes, m.width / 4);
        EXPECT_TRUE(t.protectedAgain);
        EXPECT_EQ(vga.graphics[5], 0x40);
        EXPECT_EQ(vga.graphics[6], 0x05);
        EXPECT_EQ(vga.attribute[0x10], 0x41);
        EXPECT_EQ(vga.sequencer[1], 0x01);
    }
}

TEST(RegisterFiles, AreLittleEndianRecordsOfPortIndexValue)
{
    const std::vector<uint8_t> file = tools::encodeRecords({{0x3D4, 0x13, 0x2D}, {0x3C0, 0x10, 0x41}});
    EXPECT_EQ(file, (std::vector<uint8_t>{0xD4, 0x03, 0x13, 0x2D, 0xC0, 0x03, 0x10, 0x41}));
}

TEST(RegisterFiles, WriteTheProtectingRegisterAfterTheProtectedOnes)
{
    // Put 0x11 first and the protected writes are lost: the check above would notice.
    std::vector<tools::RegisterRecord> records = tools::modeRecords(tools::modeTimings()[0]);
    const auto last11 = std::find_if(records.begin(), records.end(), [](const tools::RegisterRecord& r) {
        return r.port == 0x3D4 && r.index == 0x11;
    });
    ASSERT_NE(last11, records.end());
    // Copied before the erase, which invalidates the iterator.
    const tools::RegisterRecord protect = *last11;
    records.erase(last11);
    records.insert(records.begin(), protect);
    EXPECT_FALSE(play(tools::encodeRecords(records)).faults.empty());
}

}   // namespace
