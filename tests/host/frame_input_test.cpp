// The window's input at frame boundaries: when it reaches the machine, what a recording of it
// says, and that playing the recording gives the machine the very same input.

#include "host/shared/frame_input.h"
#include "host/shared/host_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/common/files.h"
#include "tests/common/machine.h"

namespace {

namespace fs = std::filesystem;
using Kind = host::ScriptEvent::Kind;

host::ScriptEvent key(Kind kind, uint8_t code)
{
    host::ScriptEvent e;
    e.kind = kind;
    e.code = code;
    return e;
}

host::ScriptEvent mouse(int dx, int dy, uint16_t buttons)
{
    host::ScriptEvent e;
    e.kind = Kind::Mouse;
    e.dx = dx;
    e.dy = dy;
    e.buttons = buttons;
    return e;
}

// What the machine was given in one frame: the keyboard interrupts taken, in order, and the
// mouse as the driver counts it.
struct FrameSeen {
    std::vector<uint16_t> scanCodes;
    uint16_t mickeysX = 0;
    uint16_t mickeysY = 0;
    uint16_t buttons = 0;
    bool operator==(const FrameSeen&) const = default;
};

void PrintTo(const FrameSeen& f, std::ostream* out)
{
    *out << "{codes";
    for (uint16_t c : f.scanCodes) {
        *out << " " << std::hex << c << std::dec;
    }
    *out << ", mickeys " << static_cast<int16_t>(f.mickeysX) << " " << static_cast<int16_t>(f.mickeysY)
         << ", buttons " << f.buttons << "}";
}

class FrameInputTest : public ::testing::Test {
protected:
    // Takes what reached the machine since the last call.
    static FrameSeen seen(platform::Machine& machine)
    {
        FrameSeen frame;
        for (const platform::TraceEvent& t : machine.takeTrace()) {
            if (t.kind == platform::TraceEvent::Kind::Interrupt && t.port == 9) {
                frame.scanCodes.push_back(t.value);
            }
        }
        machine.setTrace(false);
        platform::Registers regs;
        regs.ax = 11;
        platform::int86(0x33, regs);
        frame.mickeysX = regs.cx;
        frame.mickeysY = regs.dx;
        regs.ax = 3;
        platform::int86(0x33, regs);
        frame.buttons = regs.bx;
        machine.setTrace(true);
        return frame;
    }

    kit::TempDir temp_;
    const fs::path dir_{temp_.path()};
};

TEST_F(FrameInputTest, InTheFrameLoopInputWaitsForTheNextFrame)
{
    kit::TestMachine<platform::VirtualHost> rig;
    platform::Machine& machine = rig.machine;
    machine.setMousePresent(true);
    machine.setTrace(true);
    host::FrameInput input(machine);

    input.input(key(Kind::KeyDown, 0x21));
    EXPECT_EQ(seen(machine).scanCodes, std::vector<uint16_t>{0x21}) << "before the loop it goes at once";

    input.frameStart();
    static_cast<void>(seen(machine));
    input.input(key(Kind::KeyDown, 0x48));
    input.input(mouse(5, -3, 1));
    input.quit();
    EXPECT_EQ(seen(machine), FrameSeen{}) << "given while frame 0 runs";
    input.frameStart();
    EXPECT_EQ(seen(machine), (FrameSeen{{0x48, 0x01, 0x81}, 5, static_cast<uint16_t>(-3), 1}));
    EXPECT_EQ(input.nextFrame(), 2u);
}

// A recording names each event by the frame that sees it; played back, every frame gets exactly
// what it got while recording, and the run ends on the frame after the last event.
TEST_F(FrameInputTest, PlayingARecordingGivesEveryFrameWhatItGot)
{
    const fs::path path = dir_ / "walk.txt";
    // The window's input, frame by frame (frame -1: before the loop).
    const std::vector<std::pair<int, host::ScriptEvent>> window = {
        {-1, key(Kind::KeyDown, 0x21)}, {-1, key(Kind::KeyUp, 0x21)},  {0, key(Kind::KeyUp, 0x60)},
        {0, key(Kind::KeyDown, 0x48)},  {2, mouse(-7, 4, 2)},          {2, mouse(3, 0, 0)},
        {2, key(Kind::KeyDown, 0x48)},  {4, key(Kind::KeyUp, 0x48)},   {4, key(Kind::KeyDown, 0x4B)},
        {4, key(Kind::KeyUp, 0x4B)},    {5, key(Kind::KeyDown, 0x01)},
    };
    std::vector<FrameSeen> recorded;
    {
        kit::TestMachine<platform::VirtualHost> rig;
        platform::Machine& machine = rig.machine;
        machine.setMousePresent(true);
        machine.setTrace(true);
        host::ScriptRecorder recorder;
        std::string message;
        ASSERT_TRUE(recorder.open(path.string(), false, message)) << message;
        host::FrameInput input(machine);
        input.record(recorder, [] { return host::FrameInput::RunHeader{"1.5", 4, "360x270", std::nullopt}; });
        size_t next = 0;
        auto arrive = [&](int frame) {
            while (next < window.size() && window[next].first == frame) {
                input.input(window[next++].second);
            }
        };
        arrive(-1);
        for (int frame = 0; frame <= 6; ++frame) {
            input.frameStart();
            recorded.push_back(seen(machine));
            arrive(frame);
            if (frame == 5) {
                input.quit();
            }
        }
        ASSERT_TRUE(recorder.close(message)) << message;
    }
    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, "# velmora 1.5 recording, mode 4 (360x270)\n"
                    "0 key tap f\n"
                    "1 key up 0x60\n"
                    "1 key down up\n"
                    "3 mouse -7 4 2\n"
                    "3 mouse 3 0 0\n"
                    "3 key down up\n"
                    "5 key up up\n"
                    "5 key tap left\n"
                    "6 key down esc\n"
                    "6 key tap esc\n");

    std::string message;
    const auto script = host::loadScript(path.string(), host::FrameOrder::Ascending, message);
    ASSERT_TRUE(script.has_value()) << message;
    kit::TestMachine<platform::VirtualHost> rig;
    platform::Machine& machine = rig.machine;
    machine.setMousePresent(true);
    machine.setTrace(true);
    host::FrameInput input(machine);
    input.play(*script);
    input.input(key(Kind::KeyDown, 0x48));   // the window's own keys do not reach a walk played
    std::vector<FrameSeen> played;
    for (size_t frame = 0; frame < recorded.size(); ++frame) {
        input.frameStart();
        played.push_back(seen(machine));
    }
    // Frame 7 is the one after the last event: Esc ends the run there.
    input.frameStart();
    played.push_back(seen(machine));
    recorded.push_back(FrameSeen{{0x01, 0x81}});
    EXPECT_EQ(played, recorded);
}

TEST_F(FrameInputTest, EscFromTheWindowStillEndsAWalkBeingPlayed)
{
    std::istringstream text("# velmora 1.5 recording, mode 2 (320x200)\n40 key tap h\n");
    host::ScriptError error;
    const auto script = host::parseScript(text, error);
    ASSERT_TRUE(script.has_value());
    kit::TestMachine<platform::VirtualHost> rig;
    platform::Machine& machine = rig.machine;
    machine.setTrace(true);
    host::FrameInput input(machine);
    input.play(*script);
    input.frameStart();
    input.input(key(Kind::KeyDown, 0x01));
    static_cast<void>(seen(machine));
    input.frameStart();
    EXPECT_EQ(seen(machine).scanCodes, (std::vector<uint16_t>{0x01, 0x81}));
}

}   // namespace

namespace {

// Host motion to mickeys at a sensitivity: the fractions add up from one motion to the next, in
// either direction, so that slow movements are not lost and none is counted twice.
TEST(Mickeys, FractionsCarryOverToTheNextMotion)
{
    struct Case {
        double sensitivity;
        std::vector<int> motions;
        std::vector<int> mickeys;
    };
    const Case cases[] = {
        {1.0, {3, -2, 0}, {3, -2, 0}},
        {0.5, {1, 1, 1, 1, -3}, {0, 1, 0, 1, -1}},
        {2.0, {3, -1}, {6, -2}},
        {2.5, {1, 1, -1}, {2, 3, -2}},
        // A turn back first uses up what was left over the other way.
        {0.25, {3, -1, -1, -1}, {0, 0, 0, 0}},
        {0.3, {-4, 2, -1}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensitivity);
        double rest = 0.0;
        std::vector<int> got;
        for (const int m : c.motions) {
            got.push_back(host::mickeys(m, c.sensitivity, rest));
        }
        EXPECT_EQ(got, c.mickeys);
    }
}

}   // namespace
