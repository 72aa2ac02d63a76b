/*
 * Checks both outcomes of VELMORA_ASSERT: a true condition prints nothing, while a false one
 * reports its text, file and line on stderr and ends the program abnormally with status 3.
 */
#include "support/check.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/program.h"

namespace {

TEST(CheckTest, AHoldingConditionDoesNothing)
{
    kit::TestMachine<> rig;
    int evaluations = 0;
    kit::StderrCapture err;
    // The increment shows that the macro evaluates its condition exactly once.
    VELMORA_ASSERT(++evaluations == 1, "text", "file", 1);
    EXPECT_EQ(err.take(), "");
    EXPECT_EQ(evaluations, 1);
}

TEST(CheckTest, AFailingConditionPrintsAndEndsAbnormally)
{
    kit::TestMachine<> rig;
    const kit::Exit end =
        kit::catchExit([] { VELMORA_ASSERT(1 + 1 == 3, "(\"Sums\", 1 + 1 == 3)", "velmora", 42); });
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.status, 3);
    EXPECT_TRUE(end.abnormal);
    const std::string& err = end.stderrText;
    EXPECT_EQ(err.find("Assertion failed: (\"Sums\", 1 + 1 == 3), file velmora, line 42\n"), 0u) << err;
}

}   // namespace
