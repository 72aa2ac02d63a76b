// The program run whole on an emulated machine: the order in which its static objects, hooks
// and exit routines touch the machine, and that every way out puts the vectors back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/velmora.h"
#include "input/keyboard.h"
#include "platform/machine.h"
#include "tests/common/files.h"
#include "tests/common/program.h"
#include "world/level.h"
#include "world/player.h"

namespace {

namespace fs = std::filesystem;
using Kind = platform::TraceEvent::Kind;

// Taps Esc before the first frame, so the run is one frame long.
class OneFrameHost : public platform::VirtualHost {
public:
    void attach(platform::Machine& machine) { machine_ = &machine; }
    void frameTimerStart() override
    {
        if (frames_++ == 0) {
            machine_->keyboardInput(0x01);
            machine_->keyboardInput(0x81);
        }
        platform::VirtualHost::frameTimerStart();
    }
    int frames_ = 0;

private:
    platform::Machine* machine_ = nullptr;
};

// The events that tell the devices and hooks apart: the game port, vectors, software interrupts.
std::vector<platform::TraceEvent> milestones(const std::vector<platform::TraceEvent>& trace)
{
    std::vector<platform::TraceEvent> kept;
    for (const auto& e : trace) {
        const bool gamePortStart = e.kind == Kind::Out && e.port == 0x201;
        const bool vector = e.kind == Kind::GetVector || e.kind == Kind::SetVector;
        const bool call = e.kind == Kind::Interrupt && (e.port == 0x10 || e.port == 0x33);
        if (gamePortStart || vector || call) {
            kept.push_back(e);
        }
    }
    return kept;
}

// The whole program, run in the data folder.
class Program : public kit::ProgramTestOn<OneFrameHost> {
protected:
    void SetUp() override
    {
        machine.setMousePresent(true);
        machine.setJoystick(false);
        host.attach(machine);
        vector0_ = platform::getVector(0);
        vector9_ = platform::getVector(9);
    }

    int run(const char* mode, const std::string& level = {})
    {
        char name[] = "velmora";
        std::vector<char> arg(mode, mode + std::strlen(mode) + 1);
        char* argv[] = {name, arg.data(), nullptr};
        machine.setTrace(true);
        const int status = runVelmora(2, argv, level);
        trace_ = machine.takeTrace();
        machine.setTrace(false);
        return status;
    }

    void expectVectorsBack()
    {
        EXPECT_EQ(platform::getVector(0), vector0_);
        EXPECT_EQ(platform::getVector(9), vector9_);
    }

    kit::InDirectory inData_{VELMORA_DATA_DIR};
    std::vector<platform::TraceEvent> trace_;
    platform::InterruptHandler vector0_ = nullptr;
    platform::InterruptHandler vector9_ = nullptr;
};

TEST_F(Program, StaticObjectsHooksAndExitRoutinesRunInOrder)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(run("3"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(host.frames_, 1);
    EXPECT_NE(out.find("Mouse is ready.\nJoystick A is NOT ready.\n\n"), std::string::npos) << out;

    const auto m = milestones(trace_);
    ASSERT_GE(m.size(), 12u);
    // clang-format off
    const std::vector<platform::TraceEvent> start = {
        {Kind::Out, 0x201, 1},              // the Joystick probes the game port
        {Kind::Interrupt, 0x33, 0x0000},    // the Mouse resets the driver
        {Kind::Interrupt, 0x33, 0x000B},    // and discards the motion so far
        {Kind::Interrupt, 0x10, 0x1130},    // the BIOS font
        {Kind::GetVector, 9, 0},            // the keyboard handler
        {Kind::SetVector, 9, 0},
        {Kind::GetVector, 0, 0},            // the divide trap
        {Kind::SetVector, 0, 0},
    };
    // clang-format on
    EXPECT_EQ(std::vector(m.begin(), m.begin() + static_cast<long>(start.size())), start);

    // clang-format off
    const std::vector<platform::TraceEvent> end = {
        {Kind::Interrupt, 0x10, 0x0003},    // text mode, the main routine's last step
        {Kind::SetVector, 0, 0},            // then the exit routines
        {Kind::SetVector, 9, 0},
        {Kind::Interrupt, 0x33, 0x0002},    // and the Mouse's destructor hides the cursor
    };
    // clang-format on
    EXPECT_EQ(std::vector(m.end() - static_cast<long>(end.size()), m.end()), end);
    expectVectorsBack();
}

TEST_F(Program, AnAssertionAtStartUpEndsAbnormallyWithTheVectorsBack)
{
    Keyboard intruder;   // the program's own Keyboard is then the second one
    testing::internal::CaptureStdout();
    kit::StderrCapture err;
    EXPECT_EQ(run("3"), 3);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        err.take(),
        "Assertion failed: (\"Only one Keyboard instance allowed\", instances == 0), file keyboard, line 71\n"
        "Abnormal program termination\n");
    expectVectorsBack();
}

TEST_F(Program, ALoaderFailureEndsWithStatusOneAndTheVectorsBack)
{
    const kit::TempDir dir;
    for (const auto& entry : fs::directory_iterator(VELMORA_DATA_DIR)) {
        if (entry.path().filename() != "clouds.dat") {
            fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
        }
    }
    const kit::InDirectory inDir(dir.path());
    testing::internal::CaptureStdout();
    kit::StderrCapture err;
    EXPECT_EQ(run("3"), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(err.take(), "clouds.dat: No such file or directory\n");
    expectVectorsBack();
}

}   // namespace

namespace {

bool modeSet(const std::vector<platform::TraceEvent>& trace)
{
    for (const auto& e : trace) {
        if (e.kind == Kind::Interrupt && e.port == 0x10 && e.value == 0x0013) {
            return true;
        }
    }
    return false;
}

const char* const kSmallRoom = "velmora level 1\n"
                               "start 0.5 0.25 90\n"
                               "face 1 solid %d\n"
                               "map\n"
                               "+1+1+\n"
                               "1   1\n"
                               "+1+1+\n";

std::string smallRoom(int texture)
{
    char text[256];
    std::snprintf(text, sizeof text, kSmallRoom, texture);
    return text;
}

TEST_F(Program, ALevelIsTheWorldAndItsStart)
{
    kit::TempDir dir;
    testing::internal::CaptureStdout();
    ASSERT_EQ(run("3", dir.write("small.lvl", smallRoom(10))), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(host.frames_, 1);
    EXPECT_EQ(playerX, 0x8000);
    EXPECT_EQ(playerY, 0x4000);
    EXPECT_EQ(playerAngle, 0x4000);
    EXPECT_EQ(worldGrid[0][1].faceY.texture, 10);
    // The built-in room's faces are gone.
    EXPECT_EQ(uint16_t{worldGrid[0][4].faceX.kind}, 0);   // a copy: the field is packed
}

TEST_F(Program, ABadLevelEndsWithStatusOneBeforeAnythingIsDrawn)
{
    kit::TempDir dir;
    const std::string unclosed =
        dir.write("open.lvl", smallRoom(0).replace(smallRoom(0).find("1   1"), 5, "    1"));
    const std::string textures = dir.write("textures.lvl", smallRoom(11));
    struct Case {
        std::string path;
        std::string message;
        bool titleShown;
    };
    const Case cases[] = {
        {unclosed,
         unclosed +
             ":6:1: the world is not closed: cell (0, 0) is open to the grid's edge through the line X = 0\n",
         false},
        {dir.file("none.lvl"), dir.file("none.lvl") + ": No such file or directory\n", false},
        // The texture list is loaded after the title.
        {textures, textures + ":3: texture 11 is beyond the texture list's 11 entries\n", true},
    };
    for (const Case& c : cases) {
        resetProgramState();
        host.frames_ = 0;
        testing::internal::CaptureStdout();
        kit::StderrCapture err;
        EXPECT_EQ(run("3", c.path), 1) << c.path;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(err.take(), c.message);
        EXPECT_EQ(host.frames_, 0) << c.path;
        EXPECT_EQ(modeSet(trace_), c.titleShown) << c.path;
        expectVectorsBack();
    }
}

}   // namespace
