// End to end: velmora-replay runs the whole program headless on the generated data.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/png.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;

struct Image : platform::Picture {
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

bool readPng(const fs::path& path, Image& image)
{
    std::string error;
    return host::readPng(path.string(), image, error);
}

// The BIOS font of the emulated machine, as the program draws with it.
std::vector<uint8_t> biosFont()
{
    platform::VirtualHost host;
    platform::Machine machine(host);
    platform::Registers regs;
    regs.ax = 0x1130;
    regs.bx = 0x0300;
    platform::int86(0x10, regs);
    const uint8_t* glyphs = platform::romPointer(regs.es, regs.bp);
    return {glyphs, glyphs + 1024};
}

// Every pixel that the font sets for text at (x, y) has one colour, not black, and the shadow
// pixel below and right of each glyph column's last set pixel is black.
void expectText(const Image& image, int x, int y, const std::string& text)
{
    const std::vector<uint8_t> font = biosFont();
    std::set<uint32_t> colours;
    int shadows = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* glyph = &font[static_cast<uint8_t>(text[i]) * 8];
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                const int px = x + static_cast<int>(i) * 8 + c;
                if ((glyph[r] & (0x80 >> c)) != 0) {
                    colours.insert(image.at(px, y + r));
                } else if (r > 0 && c > 0 && (glyph[r - 1] & (0x80 >> (c - 1))) != 0) {
                    EXPECT_EQ(image.at(px, y + r), 0u) << text << " shadow at " << px << "," << y + r;
                    ++shadows;
                }
            }
        }
    }
    ASSERT_EQ(colours.size(), 1u) << text;
    EXPECT_NE(*colours.begin(), 0u) << text;
    EXPECT_GT(shadows, 0) << text;
}

struct Outcome {
    int status = -1;
    std::string output;
};

Outcome replay(const std::string& args, const fs::path& dir)
{
    const fs::path out = dir / "stdout.txt";
    const std::string command = "cd '" VELMORA_DATA_DIR "' && '" VELMORA_REPLAY "' " + args + " >'" +
                                out.string() + "' 2>&1 </dev/null";
    Outcome run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(out);
    run.output.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

class Replay : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("velmora-replay-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(Replay, ThreeFramesOfTheSpineWithHintAndRate)
{
    const Outcome run = replay("--frames 3 --png '" + dir_.string() + "' 3", dir_);
    ASSERT_EQ(run.status, 0) << run.output;
    for (int k = 0; k < 3; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05d.png", k);
        Image image;
        ASSERT_TRUE(readPng(dir_ / name, image)) << name;
        EXPECT_EQ(image.width, 320);
        EXPECT_EQ(image.height, 240);
        expectText(image, 320 - 86, 240 - 15, "H for help");
        expectText(image, 8, 240 - 15, "70.00 fps");
    }
    EXPECT_FALSE(fs::exists(dir_ / "frame-00003.png"));
}

// A timer overflow reads as a rate of zero; a frame the timer saw as 0 microseconds counts as
// one, so the text stays a number.
TEST_F(Replay, TheRateTextAtTheEndsOfTheTimer)
{
    struct Case {
        const char* frameTime;
        const char* text;
    };
    for (const Case& c :
         {Case{"4294967295", "00.00 fps"}, Case{"0", "1000000.00 fps"}, Case{"20000", "50.00 fps"}}) {
        const Outcome run =
            replay(std::string("--frames 1 --frame-time ") + c.frameTime + " --png '" + dir_.string() + "' 3",
                   dir_);
        ASSERT_EQ(run.status, 0) << run.output;
        Image image;
        ASSERT_TRUE(readPng(dir_ / "frame-00000.png", image));
        expectText(image, 8, 240 - 15, c.text);
    }
}

TEST_F(Replay, ABadScriptLineStopsTheRunnerBeforeTheProgram)
{
    std::ofstream(dir_ / "bad.txt") << "0 key tap f\n1 key smash f\n";
    const Outcome run = replay("--script '" + (dir_ / "bad.txt").string() + "' 2", dir_);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("bad.txt line 2: 'smash' is not down, up or tap"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Velmora demo"), std::string::npos) << run.output;
}

TEST_F(Replay, AModeOutsideTheTableEndsBeforeAnyGraphics)
{
    const Outcome run = replay("--png '" + dir_.string() + "' 7", dir_);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("no display mode 7"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir_ / "frame-00000.png"));
}

TEST_F(Replay, TheMenuReadsItsKeyFromStandardInput)
{
    const fs::path out = dir_ / "menu.txt";
    const std::string command = "cd '" VELMORA_DATA_DIR "' && printf 'x93' | '" VELMORA_REPLAY
                                "' --frames 1 --png '" +
                                dir_.string() + "' >'" + out.string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    std::ifstream in(out);
    const std::string output((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(output.find("Select a screen mode: 3\n"), std::string::npos) << output;
    Image image;
    ASSERT_TRUE(readPng(dir_ / "frame-00000.png", image));
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
}

TEST_F(Replay, ClosedInputAtTheMenuEndsWithStatusOne)
{
    const fs::path out = dir_ / "menu.txt";
    const std::string command = "cd '" VELMORA_DATA_DIR "' && '" VELMORA_REPLAY "' --frames 1 </dev/null >'" +
                                out.string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    std::ifstream in(out);
    const std::string output((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(output.find("no key: standard input is closed"), std::string::npos) << output;
}

// SIGTERM in the frame loop ends the run through the program's own shut-down (status 0, the
// last picture written); before the loop it ends the process at once.
TEST_F(Replay, AStopSignalEndsTheFrameLoopLikeEscAndEarlierAtOnce)
{
    const fs::path out = dir_ / "out.txt";
    const std::string inLoop =
        "cd '" VELMORA_DATA_DIR "' && { '" VELMORA_REPLAY "' --frames 100000000 --png '" + dir_.string() +
        "' 3 >'" + out.string() + "' 2>&1 & pid=$!; sleep 2; kill -TERM $pid; wait $pid; }";
    // std::system runs sh, which has & , $! and wait.
    int raw = std::system(inLoop.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_TRUE(fs::exists(dir_ / "frame-00000.png"));

    const std::string atMenu = "cd '" VELMORA_DATA_DIR "' && { sleep 4 | '" VELMORA_REPLAY "' --frames 1 >'" +
                               out.string() + "' 2>&1 & pid=$!; sleep 1; kill -TERM $pid; wait $pid; }";
    raw = std::system(atMenu.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGTERM);
}

}   // namespace
