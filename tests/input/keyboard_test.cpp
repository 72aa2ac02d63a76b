/*
 * Drives the keyboard interrupt with scan codes and checks the key table, what reaches the BIOS,
 * and how vector 9 is hooked and given back. The fixture holds one Keyboard and has the handler
 * installed around each test. type feeds the simulated controller, the handler updates
 * keyboard.keys, and takePresses or the table itself shows the result. chainKeyboard decides
 * whether a key also goes on to the BIOS handler.
 */
#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/common/program.h"

namespace {

using Kind = platform::TraceEvent::Kind;

class KeyboardTest : public kit::ProgramTest {
protected:
    KeyboardTest()
    {
        // Read before the install replaces it; the tests compare the saved and restored vectors
        // with this one.
        biosHandler_ = platform::getVector(9);
        installKeyboardHandler();
    }
    // A destructor's body runs before the members go, so the handler leaves vector 9 while
    // keyboard still exists.
    ~KeyboardTest() override { removeKeyboardHandler(); }

    // The scan code goes through the keyboard controller; the interrupt is taken at the next
    // platform call with the interrupt flag set.
    void type(const std::vector<uint8_t>& codes)
    {
        for (uint8_t code : codes) {
            machine.keyboardInput(code);
            // Gives each code a platform call at which its interrupt can be taken before the next
            // code arrives.
            platform::delayMs(1);
        }
    }

    std::vector<platform::TraceEvent> portTrace()
    {
        std::vector<platform::TraceEvent> ports;
        for (const platform::TraceEvent& e : machine.takeTrace()) {
            if (e.kind == Kind::In || e.kind == Kind::Out || e.kind == Kind::OutWord) {
                ports.push_back(e);
            }
        }
        return ports;
    }

    // KeyState is packed, so its count is read by value rather than bound to a reference.
    uint16_t pressesOf(uint8_t key) const { return keyboard.keys[key].presses; }

    Keyboard keyboard;
    platform::InterruptHandler biosHandler_ = nullptr;
};

struct KeyCase {
    const char* what;
    std::vector<uint8_t> codes;
    uint8_t key;
    uint8_t down;
    uint16_t presses;
};

// Bit 7 of a scan code marks a release and the low seven bits name the key: 0x9E releases 0x1E,
// and the prefix 0xE0 reads as 0x60 released. Only a change from up to down counts, so four 0x1E
// codes in a row make one press.
TEST_F(KeyboardTest, PressesCountTransitionsFromUpToDown)
{
    // clang-format off
    const KeyCase cases[] = {
        {"held and repeating", {0x1E, 0x1E, 0x1E, 0x1E}, 0x1E, 1, 1},
        {"pressed twice", {0x1E, 0x9E, 0x1E, 0x9E}, 0x1E, 0, 2},
        {"released while up", {0x9E}, 0x1E, 0, 0},
        {"extended arrow acts as its keypad twin", {0xE0, 0x48}, 0x48, 1, 1},
        {"prefix is the release of 0x60", {0x60, 0xE0}, 0x60, 0, 1},
        {"prefix 0xE1 is the release of 0x61", {0x61, 0xE1, 0xE1}, 0x61, 0, 1},
    };
    // clang-format on
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, 0x1E would still be down from the first row, and the second row would
        // count 1 press instead of 2.
        for (KeyState& k : keyboard.keys) {
            k = KeyState{};
        }
        type(c.codes);
        EXPECT_EQ(keyboard.keys[c.key].down, c.down);
        EXPECT_EQ(pressesOf(c.key), c.presses);
        EXPECT_EQ(keyboard.takePresses(c.key), c.presses);
        EXPECT_EQ(pressesOf(c.key), 0);
        EXPECT_EQ(keyboard.keys[c.key].down, c.down);
    }
}

TEST_F(KeyboardTest, TakePressesPutsTheInterruptFlagBack)
{
    type({0x10});
    ASSERT_TRUE(platform::interruptsEnabled());
    EXPECT_EQ(keyboard.takePresses(0x10), 1);
    EXPECT_TRUE(platform::interruptsEnabled());
    platform::disableInterrupts();
    EXPECT_EQ(keyboard.takePresses(0x10), 0);
    EXPECT_FALSE(platform::interruptsEnabled());
    platform::enableInterrupts();
}

TEST_F(KeyboardTest, KeysReachTheBiosOnlyWhileChaining)
{
    type({0x1E, 0x9E});   // a
    EXPECT_EQ(machine.biosKeyBuffer(), std::vector<uint8_t>{'a'});
    EXPECT_EQ(pressesOf(0x1E), 1);

    chainKeyboard = 0;
    // Read before tracing starts, or this read would show up among the handler's own.
    const uint8_t portB = platform::inb(0x61);
    machine.setTrace(true);
    type({0x30});   // b
    // clang-format off
    const std::vector<platform::TraceEvent> expected = {
        {Kind::In, 0x60, 0x30},
        {Kind::In, 0x61, portB},
        {Kind::Out, 0x61, static_cast<uint16_t>(portB | 0x80)},
        {Kind::Out, 0x20, 0x20},
    };
    // clang-format on
    EXPECT_EQ(portTrace(), expected);
    EXPECT_EQ(machine.biosKeyBuffer(), std::vector<uint8_t>{'a'});
    EXPECT_EQ(pressesOf(0x30), 1);
}

// Keys typed at the menu went to the BIOS; the walk starts without their presses.
TEST_F(KeyboardTest, PressesTypedWhileKeysWentToTheBiosAreDroppedWhenTheLoopTakesThem)
{
    type({0x01, 0x81, 0x23, 0xA3, 0x23, 0xA3, 0x48});   // Esc, H twice, Up held
    ASSERT_EQ(pressesOf(0x01), 1);
    ASSERT_EQ(pressesOf(0x23), 2);
    // Clears the press counts but not the down states, so a key still held is not counted as
    // pressed again when it repeats.
    stopPassingKeysOn();
    EXPECT_EQ(chainKeyboard, 0);
    EXPECT_TRUE(platform::interruptsEnabled());
    for (const uint8_t key : {0x01, 0x23, 0x48}) {
        SCOPED_TRACE(int(key));
        EXPECT_EQ(pressesOf(key), 0);
    }
    EXPECT_EQ(keyboard.keys[0x48].down, 1);   // still held
    EXPECT_EQ(keyboard.keys[0x01].down, 0);
    type({0x23});
    EXPECT_EQ(pressesOf(0x23), 1);
    chainKeyboard = 1;
}

TEST_F(KeyboardTest, InstallingTwiceKeepsTheFirstVectorAndRemovingTwiceRestoresOnce)
{
    EXPECT_EQ(previousKeyboardHandler, biosHandler_);
    EXPECT_EQ(platform::getVector(9), &keyboardInterrupt);
    // Saving the vector again here would store keyboardInterrupt as its own predecessor, and
    // chaining would then call itself.
    installKeyboardHandler();
    EXPECT_EQ(previousKeyboardHandler, biosHandler_);

    removeKeyboardHandler();
    EXPECT_EQ(platform::getVector(9), biosHandler_);
    EXPECT_EQ(previousKeyboardHandler, nullptr);
    machine.setTrace(true);
    // Does nothing once previousKeyboardHandler is null, which also covers the fixture's
    // destructor removing the handler again after this test.
    removeKeyboardHandler();
    EXPECT_TRUE(machine.takeTrace().empty());
    EXPECT_EQ(platform::getVector(9), biosHandler_);
}

TEST_F(KeyboardTest, ASecondKeyboardEndsTheRunAbnormally)
{
    const kit::Exit ended = kit::catchExit([] { Keyboard second; });
    const std::string& err = ended.stderrText;
    EXPECT_TRUE(ended.ended);
    EXPECT_EQ(err.find("Assertion failed: (\"Only one Keyboard instance allowed\", "
                       "instances == 0), file keyboard, line 71\n"),
              0u)
        << err;
    EXPECT_EQ(ended.status, 3);
    EXPECT_TRUE(ended.abnormal);
    // The check comes before the count is raised, so the failed constructor leaves instances at 1.
    EXPECT_EQ(Keyboard::instances, 1);
    type({0x1F});
    EXPECT_EQ(keyboard.keys[0x1F].down, 1);
}

}   // namespace
