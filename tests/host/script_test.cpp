#include "host/script.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Kind = host::ScriptEvent::Kind;

TEST(Script, ReadsEveryEventKindInFrameOrder)
{
    std::istringstream in("# a walk\n"
                          "\n"
                          "5 key down up\n"
                          "2 key tap 0x21   # F\n"
                          "5 key up 0x48\n"
                          "3 mouse -4 7 2\n"
                          "4 joy -1.0 0.5\n");
    host::ScriptError error;
    const auto script = host::parseScript(in, error);
    ASSERT_TRUE(script.has_value());
    ASSERT_EQ(script->events.size(), 5u);
    EXPECT_TRUE(script->usesJoystick);

    const auto& e = script->events;
    EXPECT_EQ(e[0].frame, 2u);
    EXPECT_EQ(e[0].kind, Kind::KeyTap);
    EXPECT_EQ(e[0].code, 0x21);
    EXPECT_EQ(e[1].kind, Kind::Mouse);
    EXPECT_EQ(e[1].dx, -4);
    EXPECT_EQ(e[1].dy, 7);
    EXPECT_EQ(e[1].buttons, 2);
    EXPECT_EQ(e[2].kind, Kind::Joy);
    EXPECT_DOUBLE_EQ(e[2].x, -1.0);
    EXPECT_DOUBLE_EQ(e[2].y, 0.5);
    // Within a frame the file order stays.
    EXPECT_EQ(e[3].kind, Kind::KeyDown);
    EXPECT_EQ(e[3].code, 0x48);
    EXPECT_EQ(e[4].kind, Kind::KeyUp);
    EXPECT_EQ(e[4].code, 0x48);
}

TEST(Script, KeyNamesAreTheProgramsKeys)
{
    struct Case {
        const char* name;
        uint8_t code;
    };
    // clang-format off
    const Case cases[] = {{"esc", 0x01},  {"up", 0x48},       {"down", 0x50},    {"left", 0x4B},
                          {"right", 0x4D}, {"home", 0x47},    {"end", 0x4F},     {"pgup", 0x49},
                          {"pgdn", 0x51},  {"pad5", 0x4C},    {"padminus", 0x4A}, {"padplus", 0x4E},
                          {"f", 0x21},     {"s", 0x1F},       {"h", 0x23},       {"j", 0x24},
                          {"comma", 0x33}, {"period", 0x34}};
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(host::keyNameCode(c.name), c.code) << c.name;
    }
    EXPECT_FALSE(host::keyNameCode("space").has_value());
}

TEST(Script, BadLinesGiveTheirNumberAndTheFault)
{
    struct Case {
        const char* line;
        const char* fault;
    };
    // clang-format off
    const Case cases[] = {
        {"x key tap f", "'x' is not a frame number"},
        {"-1 key tap f", "'-1' is not a frame number"},
        {"3", "an event is missing after the frame number"},
        {"3 key press f", "'press' is not down, up or tap"},
        {"3 key tap space", "'space' is not a key name or a scan code 0x01..0x7f"},
        {"3 key tap 0x80", "'0x80' is not a key name or a scan code 0x01..0x7f"},
        {"3 key tap", "expected: <frame> key down|up|tap <code>"},
        {"3 mouse 1 2", "expected: <frame> mouse <dx> <dy> <buttons 0..7>"},
        {"3 mouse 1 2 8", "expected: <frame> mouse <dx> <dy> <buttons 0..7>"},
        {"3 mouse 1.5 2 0", "expected: <frame> mouse <dx> <dy> <buttons 0..7>"},
        {"3 joy 1.5 0", "expected: <frame> joy <x -1.0..1.0> <y -1.0..1.0>"},
        {"3 joy nan 0", "expected: <frame> joy <x -1.0..1.0> <y -1.0..1.0>"},
        {"3 wheel 1", "'wheel' is not key, mouse or joy"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::istringstream in(std::string("1 key tap h\n# fine so far\n") + c.line + "\n2 key tap f\n");
        host::ScriptError error;
        EXPECT_FALSE(host::parseScript(in, error).has_value()) << c.line;
        EXPECT_EQ(error.line, 3) << c.line;
        EXPECT_EQ(error.what, c.fault) << c.line;
    }
}

}   // namespace
