#include "support/check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"

namespace {

TEST(CheckTest, AHoldingConditionDoesNothing)
{
    platform::VirtualHost host;
    platform::Machine machine(host);
    int evaluations = 0;
    testing::internal::CaptureStderr();
    VELMORA_ASSERT(++evaluations == 1, "text", "file", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(evaluations, 1);
}

TEST(CheckTest, AFailingConditionPrintsAndEndsAbnormally)
{
    platform::VirtualHost host;
    platform::Machine machine(host);
    testing::internal::CaptureStderr();
    bool ended = false;
    try {
        VELMORA_ASSERT(1 + 1 == 3, "(\"Sums\", 1 + 1 == 3)", "velmora", 42);
    } catch (const platform::ProgramExit& exit) {
        ended = true;
        EXPECT_EQ(exit.status, 3);
        EXPECT_TRUE(exit.abnormal);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended);
    EXPECT_EQ(err.find("Assertion failed: (\"Sums\", 1 + 1 == 3), file velmora, line 42\n"), 0u) << err;
}

}   // namespace
