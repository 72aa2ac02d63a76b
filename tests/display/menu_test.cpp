/*
 * Feeds scripted keys to the mode menu and checks the prompt, the echo, the mode returned and the
 * ending when the input runs out. Each case has its own machine, whose host serves the keys, and
 * selectMode runs inside catchExit so that closed input becomes a result to compare.
 */
#include "display/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "tests/common/program.h"

namespace {

// A console whose keys come from a string; after the last one the input is closed.
class KeyHost : public platform::VirtualHost {
public:
    explicit KeyHost(std::string keys) : keys_(std::move(keys)) { }
    int consoleByte() override
    {
        if (next_ >= keys_.size()) {
            return -1;
        }
        // Without the cast a 0xFF key would come out as -1 where char is signed, the same as
        // closed input.
        return static_cast<unsigned char>(keys_[next_++]);
    }

private:
    std::string keys_;
    size_t next_ = 0;
};

const std::string kMenu = "1. 256x240.256\n"
                          "2. 256x256.256\n"
                          "3. 320x200.256\n"
                          "4. 320x240.256\n"
                          "5. 360x270.256\n"
                          "6. 360x360.256\n"
                          "7. 400x300.256\n"
                          "Note: 400x300 might not work on all monitors!\n"
                          "Select a screen mode: ";

struct MenuCase {
    std::string keys;
    int result;   // -1: the input closes first
    std::string echo;
};

// The fourth case sends 0, 8, 9, a and Escape before 3: none is echoed, and the result is 2, the
// digit less one. Its literal is split because \x1b3 would read as one longer escape.
TEST(MenuTest, OnlyTheDigitsOfTheModesAreTaken)
{
    // clang-format off
    const MenuCase cases[] = {
        {"3", 2, "3\n"},
        {"7", 6, "7\n"},
        {"1", 0, "1\n"},
        {"089a\x1b" "3", 2, "3\n"},
        {"0", -1, ""},
        {"", -1, ""},
    };
    // clang-format on
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.keys);
        kit::TestMachine<KeyHost> rig(c.keys);
        int result = -1;
        testing::internal::CaptureStdout();
        const kit::Exit end = kit::catchExit([&result] { result = selectMode(); });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), kMenu + c.echo);
        EXPECT_EQ(end.stderrText.empty(), c.result >= 0) << "closed input is reported";
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(end.ended, c.result < 0);
        // A body that returns leaves the status at its initial -1.
        EXPECT_EQ(end.status, c.result < 0 ? 1 : -1);
    }
}

}   // namespace
