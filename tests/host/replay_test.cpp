// End to end: velmora-replay runs the whole program headless on the generated data.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/machine.h"
#include "png/png.h"
#include "tests/common/files.h"
#include "tests/common/machine.h"
#include "tests/host/replay_run.h"

namespace {

namespace fs = std::filesystem;

struct Image : platform::Picture {
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

bool readPng(const fs::path& path, Image& image)
{
    std::string error;
    return png::readPng(path.string(), image, error);
}

// The BIOS font of the emulated machine, as the program draws with it.
std::vector<uint8_t> biosFont()
{
    kit::TestMachine<platform::VirtualHost> rig;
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

using Outcome = kit::ReplayOutcome;
using kit::replay;

class Replay : public ::testing::Test {
protected:
    kit::TempDir temp_;
    const fs::path dir_{temp_.path()};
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

// The runner's command line as the program reads it: the forms the window takes, what goes to
// which stream, and status 2 with the usage line for what it does not understand.
TEST_F(Replay, TheCommandLineAsTheWindowTakesIt)
{
    struct Case {
        std::string args;
        int status;
        const char* says;      // a part of what the run prints
        const char* picture;   // a picture that must be written, or nullptr
    };
    const std::string png = " --png='" + dir_.string() + "'";
    const Case cases[] = {
        {"--help", 0, "usage: velmora-replay [--help]", nullptr},
        {"-h", 0, "  --frame-time US", nullptr},
        {"--version", 0, "velmora-replay ", nullptr},
        {"--frames=2" + png + " 4", 0, "Velmora demo", "frame-00001.png"},
        {"--frames 2 4 5", 2,
         "velmora-replay: one mode only, but both 4 and 5 are given\nusage: velmora-replay ", nullptr},
        {"--bogus 4", 2, "velmora-replay: unknown option --bogus\nusage: velmora-replay ", nullptr},
        {"--frames=two 4", 2, "velmora-replay: --frames: two is not a number from 1 to 100000000", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove_all(dir_ / "frame-00001.png");
        const Outcome run = replay(c.args, dir_);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        if (c.status != 0 || c.picture == nullptr) {
            // Nothing of the program runs for a command it answers itself or refuses.
            EXPECT_EQ(run.output.find("Velmora demo"), std::string::npos) << run.output;
        }
        if (c.picture != nullptr) {
            EXPECT_TRUE(fs::exists(dir_ / c.picture));
            EXPECT_FALSE(fs::exists(dir_ / "frame-00002.png"));
        }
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

// A recording cut while it was written (a full disk) plays up to its last whole line and says
// where it was cut: the run ends on the frame after the last whole event.
TEST_F(Replay, ACutRecordingPlaysItsWholeLinesAndSaysWhereItWasCut)
{
    const fs::path script = dir_ / "cut.txt";
    std::ofstream(script)
        << "# velmora 1.5 recording, mode 2 (320x200)\n0 key tap f\n1 key tap s\n253 key up 0x";
    const Outcome run = replay("--script '" + script.string() + "' --png '" + dir_.string() + "'", dir_);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(
                  "cut.txt line 4 has no line end: the recording was cut there; the lines before it "
                  "are played"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::exists(dir_ / "frame-00002.png"));
    EXPECT_FALSE(fs::exists(dir_ / "frame-00003.png"))
        << "the run ends on the frame after the last whole event";
}

// A recording names its mode in its first line; a mode on the command line still wins.
TEST_F(Replay, ARecordingShowsTheModeItNames)
{
    const fs::path script = dir_ / "recorded.txt";
    std::ofstream(script) << "# velmora 1.5 recording, mode 5 (360x360)\n0 key tap f\n";
    for (const auto& [mode, width, height] : {std::tuple{"", 360, 360}, std::tuple{" 2", 320, 200}}) {
        const Outcome run =
            replay("--script '" + script.string() + "' --png '" + dir_.string() + "'" + mode, dir_);
        ASSERT_EQ(run.status, 0) << run.output;
        Image image;
        ASSERT_TRUE(readPng(dir_ / "frame-00001.png", image));
        EXPECT_EQ(image.width, width) << mode;
        EXPECT_EQ(image.height, height) << mode;
        EXPECT_FALSE(fs::exists(dir_ / "frame-00002.png"))
            << "the run ends on the frame after the last event";
    }
}

// --pose puts the player where the timedemo measures from; a name it does not know ends the
// runner before the program.
TEST_F(Replay, APoseMovesTheViewAndAnUnknownOneIsRefused)
{
    std::vector<std::vector<uint32_t>> pictures;
    for (const char* pose : {"", "--pose start ", "--pose mirror "}) {
        const Outcome run =
            replay(std::string("--frames 2 ") + pose + "--png '" + dir_.string() + "' 3", dir_);
        ASSERT_EQ(run.status, 0) << run.output;
        Image image;
        ASSERT_TRUE(readPng(dir_ / "frame-00001.png", image)) << pose;
        pictures.push_back(image.rgb);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the start pose is where the program starts";
    EXPECT_FALSE(pictures[0] == pictures[2]) << "the mirror pose shows the same picture as the start";
    const Outcome bad = replay("--pose nowhere 3", dir_);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("--pose: nowhere is not start, mirror or grille"), std::string::npos)
        << bad.output;
    EXPECT_EQ(bad.output.find("Velmora demo"), std::string::npos) << bad.output;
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

// The text screen as the title's mode set finds it: the report, the menu and the echoed choice,
// against the reviewed picture (scripts/update-goldens remakes it). A run that never leaves the
// text screen leaves its picture at the end, with the reason on it.
TEST_F(Replay, TheTextScreenShowsTheReportAndTheMenu)
{
    const fs::path screen = dir_ / "screen.png";
    const fs::path out = dir_ / "menu.txt";
    const std::string command = "cd '" VELMORA_DATA_DIR "' && printf 'x93' | '" VELMORA_REPLAY
                                "' --frames 1 --screen-png '" +
                                screen.string() + "' >'" + out.string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
    Image got;
    Image want;
    ASSERT_TRUE(readPng(screen, got));
    ASSERT_TRUE(readPng(fs::path(VELMORA_GOLDENS_DIR) / "text-screen" / "screen.png", want));
    ASSERT_EQ(got.width, 720);
    ASSERT_EQ(got.height, 400);
    EXPECT_TRUE(got.rgb == want.rgb) << "the text screen differs from tests/goldens/text-screen/screen.png";

    const Outcome closed = replay("--screen-png '" + screen.string() + "'", dir_);
    EXPECT_EQ(closed.status, 1) << closed.output;
    Image failed;
    ASSERT_TRUE(readPng(screen, failed));
    EXPECT_EQ(failed.width, 720);
    // The report's first rows are the reviewed ones; the last written row holds the message.
    const size_t reportRows = static_cast<size_t>(7 * 16 * 720);
    EXPECT_TRUE(std::equal(want.rgb.begin(), want.rgb.begin() + reportRows, failed.rgb.begin()));
    EXPECT_FALSE(std::equal(want.rgb.begin(), want.rgb.end(), failed.rgb.begin()));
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

// Every key of the movement table acts in the movement of the frame whose events bring it: a tap
// of frame f changes picture f + 1 (what frame f + 1 draws) and nothing before it, and a key held
// over frames f .. f + 2 acts in each of them, exactly as a tap in each would; a toggle or the
// half turn held so acts once, as the one tap. The pictures are compared with a run without the
// key, so what moves by itself in view does not matter.
struct KeyRow {
    const char* key;         // a script key name
    const char* setUp;       // script lines that make its action visible
    int seenAfter = 1;       // the first picture that shows a tap of frame f is f + seenAfter
    bool perPress = false;   // acts once per press, however long it is held
};

void PrintTo(const KeyRow& row, std::ostream* out)
{
    *out << row.key;
}

constexpr int kKeyFrame = 4;
constexpr int kKeyFrames = kKeyFrame + 5;

// Sky off, turned to face the open room, the window two steps smaller: floor, sky, help and
// window size can all be seen to change, and so can every move.
constexpr const char* kKeyStage = "0 key tap s\n0 key tap pad5\n0 key tap comma\n1 key tap comma\n";

// clang-format off
const KeyRow kKeyRows[] = {
    {"home", ""},     {"up", ""},       {"pgup", ""},     {"left", ""},
    {"pad5", "", 1, true}, {"right", ""}, {"end", ""},    {"down", ""},
    {"pgdn", ""},     {"padminus", ""}, {"padplus", ""},  {"esc", ""},
    {"f", "", 1, true}, {"s", "", 1, true}, {"h", "", 1, true}, {"comma", ""},
    {"period", ""},
    // J switches the stick on, centred where it stands; moved in the next frame, it turns.
    {"j", "0 joy 1.0 0\n5 joy -1.0 0\n", 2},
};
// clang-format on

class KeyTiming : public Replay, public ::testing::WithParamInterface<KeyRow> {
protected:
    // Runs the stage, the row's set-up and the given lines; returns the pictures written.
    std::vector<Image> run(const std::string& name, const std::string& lines)
    {
        const fs::path script = dir_ / (name + ".txt");
        std::ofstream(script) << kKeyStage << GetParam().setUp << lines;
        const fs::path pngs = dir_ / name;
        const Outcome outcome = replay("--script '" + script.string() + "' --frames " +
                                           std::to_string(kKeyFrames) + " --png '" + pngs.string() + "' 4",
                                       dir_);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        std::vector<Image> pictures;
        for (int k = 0;; ++k) {
            char file[32];
            std::snprintf(file, sizeof file, "frame-%05d.png", k);
            Image image;
            if (!fs::exists(pngs / file) || !readPng(pngs / file, image)) {
                return pictures;
            }
            pictures.push_back(std::move(image));
        }
    }
    static std::string at(int frame, const std::string& event)
    {
        return std::to_string(frame) + " " + event + "\n";
    }
};

TEST_P(KeyTiming, ATapActsInItsFrameAndAHeldKeyInEveryFrameOrOncePerPress)
{
    const std::string key = GetParam().key;
    const std::vector<Image> without = run("without", "");
    const std::vector<Image> tap = run("tap", at(kKeyFrame, "key tap " + key));
    const std::vector<Image> held =
        run("held", at(kKeyFrame, "key down " + key) + at(kKeyFrame + 3, "key up " + key));
    ASSERT_EQ(without.size(), static_cast<size_t>(kKeyFrames));
    if (key == "esc") {
        // The frame whose movement sees Esc is the last one.
        EXPECT_EQ(tap.size(), static_cast<size_t>(kKeyFrame + 1));
        EXPECT_EQ(held.size(), static_cast<size_t>(kKeyFrame + 1));
        return;
    }
    ASSERT_EQ(tap.size(), without.size());
    const int seen = kKeyFrame + GetParam().seenAfter;
    for (int k = 0; k < seen; ++k) {
        EXPECT_TRUE(tap[k].rgb == without[k].rgb)
            << "picture " << k << " shows the tap of frame " << kKeyFrame;
    }
    EXPECT_FALSE(tap[seen].rgb == without[seen].rgb)
        << "the tap of frame " << kKeyFrame << " did not act in that frame's movement";

    const std::vector<Image> taps =
        GetParam().perPress
            ? tap
            : run("taps", at(kKeyFrame, "key tap " + key) + at(kKeyFrame + 1, "key tap " + key) +
                              at(kKeyFrame + 2, "key tap " + key));
    ASSERT_EQ(held.size(), taps.size());
    for (size_t k = 0; k < held.size(); ++k) {
        EXPECT_TRUE(held[k].rgb == taps[k].rgb) << "picture " << k << ": held is not "
                                                << (GetParam().perPress ? "one tap" : "a tap in every frame");
    }
}

INSTANTIATE_TEST_SUITE_P(MovementTable, KeyTiming, ::testing::ValuesIn(kKeyRows),
                         [](const ::testing::TestParamInfo<KeyRow>& info) {
                             return std::string(info.param.key);
                         });

}   // namespace
