#include "host/window/input_queue.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <thread>
#include <vector>

namespace {

// The machine's thread sleeps until its deadline or the window's next event, whichever comes
// first: input must not wait for the end of a long delay.
TEST(InputQueue, AnEventFromTheWindowEndsTheMachinesWait)
{
    host::InputQueue queue;
    const uint64_t deadline = host::steadyNs() + 120'000'000'000ull;
    std::thread window([&] { queue.push(host::InputEvent{}); });
    queue.waitUntil(deadline);
    window.join();
    EXPECT_LT(host::steadyNs(), deadline);
}

// The queue's descriptor is readable exactly while events wait: from the first push to the take,
// however many came, and not after the take until the next push.
TEST(InputQueue, ItsDescriptorIsReadableWhileEventsWait)
{
    host::InputQueue queue;
    const int fd = queue.readableFd();
    ASSERT_GE(fd, 0);
    auto readable = [fd] {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
    };
    std::vector<host::InputEvent> taken;
    EXPECT_FALSE(readable()) << "new";
    queue.push(host::InputEvent{});
    EXPECT_TRUE(readable()) << "after a push";
    queue.push(host::InputEvent{});
    EXPECT_TRUE(readable()) << "after two";
    queue.take(taken);
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_FALSE(readable()) << "after the take";
    queue.take(taken);
    EXPECT_FALSE(readable()) << "after a take of nothing";
    queue.push(host::InputEvent{});
    EXPECT_TRUE(readable()) << "after the next push";
}

// The window's events as the script events that give the machine the same input.
TEST(InputQueue, WindowEventsAreTheScriptsEvents)
{
    using Kind = host::InputEvent::Kind;
    using Script = host::ScriptEvent::Kind;
    auto event = [](Kind kind) {
        host::InputEvent e;
        e.kind = kind;
        return e;
    };
    host::InputEvent grey = event(Kind::Key);
    grey.scanCode = 0xE0;
    host::InputEvent release = event(Kind::Key);
    release.scanCode = 0xC8;
    host::InputEvent press = event(Kind::Key);
    press.scanCode = 0x21;
    host::InputEvent noStick = event(Kind::Joystick);
    host::InputEvent buttons = event(Kind::MouseButtons);
    buttons.buttons = 2;
    host::InputEvent motion = event(Kind::MouseMotion);
    motion.dx = -4;
    motion.dy = 9;
    host::InputEvent stick = event(Kind::Joystick);
    stick.present = true;
    stick.x = 0.5;
    stick.y = -1.0;

    struct Case {
        const char* what;
        host::InputEvent in;
        bool given;
        Script kind;
        uint8_t code;
        int dx, dy;
        uint16_t buttons;
        double x, y;
    };
    // clang-format off
    const Case cases[] = {
        {"prefix", grey, true, Script::KeyUp, 0x60, 0, 0, 0, 0, 0},
        {"break", release, true, Script::KeyUp, 0x48, 0, 0, 0, 0, 0},
        {"make", press, true, Script::KeyDown, 0x21, 0, 0, 0, 0, 0},
        {"no stick yet", noStick, false, Script::Joy, 0, 0, 0, 0, 0, 0},
        {"buttons", buttons, true, Script::Mouse, 0, 0, 0, 2, 0, 0},
        {"motion keeps the buttons", motion, true, Script::Mouse, 0, -4, 9, 2, 0, 0},
        {"stick", stick, true, Script::Joy, 0, 0, 0, 0, 0.5, -1.0},
        {"stick unplugged: centred", noStick, true, Script::Joy, 0, 0, 0, 0, 0, 0},
    };
    // clang-format on
    host::InputState state;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = host::scriptEventOf(c.in, state);
        ASSERT_EQ(out.has_value(), c.given);
        if (!c.given) {
            continue;
        }
        EXPECT_EQ(out->kind, c.kind);
        EXPECT_EQ(out->code, c.code);
        EXPECT_EQ(out->dx, c.dx);
        EXPECT_EQ(out->dy, c.dy);
        EXPECT_EQ(out->buttons, c.buttons);
        EXPECT_EQ(out->x, c.x);
        EXPECT_EQ(out->y, c.y);
    }
}

}   // namespace
