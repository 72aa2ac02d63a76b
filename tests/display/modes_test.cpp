/*
 * Checks how register files are read, vetted and written to the VGA, and the geometry a mode
 * change leaves, largely by comparing the machine's port trace with expected lines of text. The
 * fixture starts in BIOS mode 0x13 inside a temporary folder, where the tests that set a mode put
 * files under names from the mode table. Tracing is switched on just before the call under test,
 * which keeps the setup's own port accesses out of the comparison.
 */
#include "display/modes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/video.h"
#include "platform/machine.h"
#include "tests/common/files.h"
#include "tests/common/program.h"

namespace {

namespace fs = std::filesystem;

// Turns one port access into text, so that a failed comparison prints a readable list. Byte writes
// show two digits and word writes four, as in "out 3D4 13" and "outw 3C4 0F02".
std::string describe(const platform::TraceEvent& e)
{
    char text[32];
    switch (e.kind) {
    case platform::TraceEvent::Kind::In:
        std::snprintf(text, sizeof text, "in %03X", e.port);   // the value read is the VGA's
        break;
    case platform::TraceEvent::Kind::Out:
        std::snprintf(text, sizeof text, "out %03X %02X", e.port, e.value);
        break;
    case platform::TraceEvent::Kind::OutWord:
        std::snprintf(text, sizeof text, "outw %03X %04X", e.port, e.value);
        break;
    // No expected line looks like this, so an unforeseen kind of event fails the comparison.
    default: std::snprintf(text, sizeof text, "other %d %X", static_cast<int>(e.kind), e.port); break;
    }
    return text;
}

// Runs in a directory of its own, holding the register files a test writes, over the state
// the title display leaves: BIOS mode 0x13.
class ModesTest : public kit::ProgramTest {
protected:
    ModesTest() { setBiosMode13(); }

    static void setBiosMode13()
    {
        platform::Registers regs;
        regs.ax = 0x0013;
        platform::int86(0x10, regs);
    }

    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<std::string> trace()
    {
        std::vector<std::string> lines;
        for (const platform::TraceEvent& e : machine.takeTrace()) {
            lines.push_back(describe(e));
        }
        return lines;
    }

    // What unlockCrtc writes, from the state it finds.
    std::vector<std::string> unlockTrace() const
    {
        char cleared[16];
        // Bit 7 of CRTC register 0x11 protects registers 0 to 7. The unlock clears it and keeps
        // the other bits, so 0x8E would be written back as 0E; with the bit already clear, as in
        // later cases of a loop, the value is unchanged.
        std::snprintf(cleared, sizeof cleared, "out 3D5 %02X", machine.crtc(0x11) & 0x7F);
        return {"out 3D4 11", "in 3D5", "out 3D4 11", cleared};
    }

    // The order matters: the folder must exist before dir_ takes its path and inDir_ enters it,
    // and destruction in reverse leaves the folder before it is removed.
    kit::TempDir temp_;
    const fs::path dir_{temp_.path()};
    kit::InDirectory inDir_{dir_};
};

struct RecordCase {
    std::vector<uint8_t> bytes;
    std::vector<std::string> writes;
};

// A record is four bytes: port low, port high, index, value, so D4 03 13 2D means port 0x3D4,
// index 0x13, value 0x2D. Most ports take the index and then the value at the next port up. For
// 0x3C0 a read of 0x3DA first resets the attribute controller to expect an index; 0x10 goes out as
// 0x30, since bit 5 keeps the picture on, and the value follows at the same port. 0x3C2 and 0x3C3
// take the value alone.
TEST_F(ModesTest, EachPortHasItsWriteRule)
{
    // clang-format off
    const RecordCase cases[] = {
        {{0xD4, 0x03, 0x13, 0x2D}, {"out 3D4 13", "out 3D5 2D"}},
        {{0xC0, 0x03, 0x10, 0x41}, {"in 3DA", "out 3C0 30", "out 3C0 41"}},
        {{0xC2, 0x03, 0x07, 0xE3}, {"out 3C2 E3"}},
        {{0xC3, 0x03, 0x07, 0x01}, {"out 3C3 01"}},
        {{0xC4, 0x03, 0x04, 0x06}, {"out 3C4 04", "out 3C5 06"}},
        {{0xCE, 0x03, 0x05, 0x40}, {"out 3CE 05", "out 3CF 40"}},
        {{0xC8, 0x03, 0x05, 0x00}, {"out 3C8 05", "out 3C9 00"}},
        {{0xC6, 0x03, 0xFF, 0x00}, {"out 3C6 FF", "out 3C7 00"}},
    };
    // clang-format on
    std::vector<uint8_t> file;
    std::vector<std::string> expected = unlockTrace();
    for (const RecordCase& c : cases) {
        file.insert(file.end(), c.bytes.begin(), c.bytes.end());
        expected.insert(expected.end(), c.writes.begin(), c.writes.end());
    }
    writeFile("records.256", file);
    std::unique_ptr<RegisterRecord[]> records;
    ASSERT_EQ(loadRegisterFile(".\\records.256", records), std::size(cases));
    EXPECT_EQ(records[1].port, 0x3C0);
    EXPECT_EQ(records[1].index, 0x10);
    EXPECT_EQ(records[1].value, 0x41);
    machine.setTrace(true);
    writeRegisters(records.get(), std::size(cases));
    EXPECT_EQ(trace(), expected);
}

TEST_F(ModesTest, AHundredByteFileIsTwentyFiveRecordsInFileOrder)
{
    std::vector<uint8_t> file;
    std::vector<std::string> expected = unlockTrace();
    for (int i = 0; i < 25; ++i) {
        // i % 9 stays within the graphics controller's registers 0 to 8, while i as the value
        // tells the records apart, so any change of order shows in the trace.
        file.insert(file.end(), {0xCE, 0x03, static_cast<uint8_t>(i % 9), static_cast<uint8_t>(i)});
        char index[16];
        char value[16];
        std::snprintf(index, sizeof index, "out 3CE %02X", i % 9);
        std::snprintf(value, sizeof value, "out 3CF %02X", i);
        expected.push_back(index);
        expected.push_back(value);
    }
    // The low byte 02 goes to the index port and the high byte 0F to the data port: the
    // sequencer's map mask, with all four planes enabled.
    expected.push_back("outw 3C4 0F02");
    writeFile("320x240.256", file);
    machine.setTrace(true);
    setModeByIndex(3);
    EXPECT_EQ(trace(), expected);
}

struct FailureCase {
    const char* name;
    long size;   // -1: no file
    int16_t mode;
    std::string out;
    std::string err;
};

// 101 is not a multiple of four; 65536 is, but passes the limit of 65532, which is 16383 records;
// an absent file is reported on standard error; an empty one counts as no records and is silent.
// None of them ends the run: the plane select still follows the unlock, and the geometry is still
// recorded.
TEST_F(ModesTest, AFileThatCannotBeUsedWritesOnlyTheUnlock)
{
    const std::string missing = std::string(".\\256x256.256: ") + std::strerror(ENOENT) + "\n";
    // clang-format off
    const FailureCase cases[] = {
        {"256x240.256", 101, 0, "Illegal KORVEX file size: .\\256x240.256\n", ""},
        {"256x240.256", 65536, 0,
         "Register file .\\256x240.256 is too large: 65536 bytes, at most 65532\n", ""},
        {"256x256.256", -1, 1, "", missing},
        {"320x200.256", 0, 2, "", ""},
    };
    // clang-format on
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.size);
        fs::remove(dir_ / c.name);
        if (c.size >= 0) {
            writeFile(c.name, std::vector<uint8_t>(static_cast<size_t>(c.size), 0xD4));
        }
        std::vector<std::string> expected = unlockTrace();
        expected.push_back("outw 3C4 0F02");
        machine.setTrace(true);
        testing::internal::CaptureStdout();
        kit::StderrCapture err;
        setModeByIndex(c.mode);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(err.take(), c.err);
        EXPECT_EQ(trace(), expected);
        machine.setTrace(false);
        EXPECT_EQ(screenWidth, modeTable[c.mode].width);
        EXPECT_EQ(screenHeight, modeTable[c.mode].height);
    }
}

TEST_F(ModesTest, TheLargestFileIsRead)
{
    std::vector<uint8_t> file;
    for (int i = 0; i < 16383; ++i) {
        // Index and value together hold the record's number, low byte first, so the last one,
        // 16382 or 0x3FFE, must come back as FE and 3F. Port 0x1234 is accepted here because
        // loading alone does not check ports; setting a mode does.
        file.insert(file.end(), {0x34, 0x12, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)});
    }
    writeFile("big.256", file);
    std::unique_ptr<RegisterRecord[]> records;
    ASSERT_EQ(loadRegisterFile(".\\big.256", records), 16383);
    EXPECT_EQ(records[16382].port, 0x1234);
    EXPECT_EQ(records[16382].index, 16382 & 0xFF);
    EXPECT_EQ(records[16382].value, 16382 >> 8);
}

struct RefusedCase {
    const char* what;
    std::vector<uint8_t> bytes;   // the whole file
    std::string err;
};

// Records that could silence the keyboard's interrupt, hide the retrace or reach anything but
// the VGA's colour-mode registers: the file is refused before a single write.
TEST_F(ModesTest, ARecordForAnyOtherPortRefusesTheFile)
{
    // Offsets count bytes from the start of the file, so a second record is at 4 and a fourth at
    // 12. Port 0x3C2 is allowed, but bit 0 of its value picks the CRT controller's addresses: 0xE3
    // has it set and passes, 0x62 has it clear and is refused.
    const std::string head = "velmora: register file .\\320x200.256: record at offset ";
    const std::string other = ", which is not a colour-mode VGA register\n";
    // clang-format off
    const RefusedCase cases[] = {
        {"interrupt mask, IRQ 1 off", {0x21, 0x00, 0x02, 0x00}, head + "0 names port 0x021" + other},
        {"interrupt controller index 0", {0xD4, 0x03, 0x13, 0x28, 0x20, 0x00, 0x00, 0x02},
         head + "4 names port 0x020" + other},
        {"misc output, monochrome addressing", {0xC2, 0x03, 0x00, 0x62},
         head + "0 writes 0x62 to port 0x3C2, which moves the CRT controller to its monochrome addresses\n"},
        {"misc output as index/data", {0xC1, 0x03, 0x00, 0x62}, head + "0 names port 0x3C1" + other},
        {"monochrome CRT controller", {0xC2, 0x03, 0x00, 0xE3, 0xB4, 0x03, 0x11, 0x00},
         head + "4 names port 0x3B4" + other},
        {"feature control", {0xDA, 0x03, 0x00, 0x00}, head + "0 names port 0x3DA" + other},
        {"sequencer data", {0xC5, 0x03, 0x01, 0x01}, head + "0 names port 0x3C5" + other},
        {"DAC data", {0xC9, 0x03, 0x3F, 0x3F}, head + "0 names port 0x3C9" + other},
        {"game port", {0x01, 0x02, 0x00, 0x00}, head + "0 names port 0x201" + other},
        {"far port after good records",
         {0xC2, 0x03, 0x00, 0xE3, 0xC4, 0x03, 0x04, 0x06, 0xCE, 0x03, 0x05, 0x40, 0x34, 0x12, 0x00, 0x00},
         head + "12 names port 0x1234" + other},
    };
    // clang-format on
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("320x200.256", c.bytes);
        machine.setTrace(true);
        const kit::Exit end = kit::catchExit([] { setModeByIndex(2); });
        EXPECT_EQ(end.stderrText, c.err);
        EXPECT_EQ(end.status, 1);
        // Even the CRTC unlock is absent, so the check comes ahead of it, and good records before
        // a bad one leave no trace either.
        EXPECT_EQ(trace(), std::vector<std::string>{});
        machine.setTrace(false);
    }
}

struct GeometryCase {
    int16_t mode;
    int16_t width;
    int16_t pitch;
    int16_t height;
    uint16_t pageSize;
};

// With chain-4 off one address holds four pixels, one in each plane, so the pitch is a quarter of
// the width: 320 gives 80, and 240 rows of 80 give a page of 19200.
TEST_F(ModesTest, SettingAModeRecordsItsGeometryAndClearsAllPlanes)
{
    // clang-format off
    const GeometryCase cases[] = {
        {3, 320, 80, 240, 19200},
        {5, 360, 90, 360, 90 * 360},
    };
    // clang-format on
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.mode);
        writeFile(modeTable[c.mode].name, {0xC4, 0x03, 0x04, 0x06});   // chain-4 off
        platform::outw(0x3C4, 0x0F02);
        // The first case starts in chained mode 0x13, where the low two address bits pick the
        // plane. 97 leaves 1 when divided by 4, so successive stores go round all four planes and
        // each has bytes to clear.
        for (uint32_t o = 0; o < 0x10000; o += 97) {
            platform::videoStore(static_cast<uint16_t>(o), 0xA5);
        }
        setModeByIndex(c.mode);
        EXPECT_EQ(screenWidth, c.width);
        EXPECT_EQ(pitch, c.pitch);
        EXPECT_EQ(screenHeight, c.height);
        EXPECT_EQ(pageSize, c.pageSize);
        for (int y = 0; y < c.height; ++y) {
            ASSERT_EQ(rowOffset[y], y * c.pitch) << y;
        }
        for (int p = 0; p < 4; ++p) {
            const uint8_t* plane = machine.plane(p);
            ASSERT_TRUE(std::all_of(plane, plane + 0x10000, [](uint8_t b) { return b == 0; }))
                << "plane " << p;
        }
    }
}

TEST_F(ModesTest, AModeNumberOutsideTheTableEndsTheRun)
{
    // 0 and 6 are the ends of the accepted range, -1 and 7 lie just outside it. 100000 does not
    // fit an int16_t, so the check must see the number before it is narrowed.
    for (long mode : {0L, 6L}) {
        EXPECT_NO_THROW(checkModeNumber(mode));
    }
    for (long mode : {-1L, 7L, 100000L}) {
        const kit::Exit end = kit::catchExit([mode] { checkModeNumber(mode); });
        EXPECT_EQ(end.stderrText, "velmora: no display mode " + std::to_string(mode) + " (choose 0 to 6)\n");
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.status, 1);
    }
}

// The register files of the data generator decode to the modes they name.
TEST_F(ModesTest, GeneratedRegisterFilesGiveTheirModes)
{
    const fs::path data = VELMORA_DATA_DIR;
    if (!fs::is_directory(data)) {
        GTEST_SKIP() << "no data directory " << data;
    }
    fs::current_path(data);
    for (int16_t i = 0; i < modeCount; ++i) {
        const ModeInfo& mode = modeTable[i];
        SCOPED_TRACE(mode.name);
        ASSERT_TRUE(fs::exists(data / mode.name));
        // Back to the BIOS state for each mode, so that registers set by one file cannot make up
        // for what the next one lacks.
        setBiosMode13();
        testing::internal::CaptureStdout();
        kit::StderrCapture err;
        setModeByIndex(i);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(err.take(), "");
        const platform::DisplayTiming t = machine.timing();
        EXPECT_EQ(t.width, mode.width);
        EXPECT_EQ(t.height, mode.height);
        EXPECT_FALSE(t.chained);
        EXPECT_EQ(t.pitchBytes, mode.width / 4);
        // The range brackets the VGA's usual line rate of about 31.5 kHz. The frame rate has a
        // wider one because it falls as the number of lines grows.
        EXPECT_GE(t.lineRateHz, 29500.0);
        EXPECT_LE(t.lineRateHz, 32500.0);
        EXPECT_GE(t.frameRateHz, 50.0);
        EXPECT_LE(t.frameRateHz, 100.0);
    }
    // A failed ASSERT_TRUE in the loop returns early and skips this; inDir_'s destructor still
    // restores the starting folder.
    fs::current_path(dir_);
}

}   // namespace
