// Which machine the program reaches.

#include <memory>

#include "tests/platform/platform_fixture.h"

namespace platform::test {
namespace {

TEST(MachineTest, NewestMachineIsCurrentUntilItGoes)
{
    VirtualHost host;
    Machine first(host);
    EXPECT_EQ(&Machine::current(), &first);
    {
        auto second = std::make_unique<Machine>(host);
        EXPECT_EQ(&Machine::current(), second.get());
        auto third = std::make_unique<Machine>(host);
        second.reset();   // out of order: the third stays current
        EXPECT_EQ(&Machine::current(), third.get());
        third.reset();
    }
    EXPECT_EQ(&Machine::current(), &first);
    EXPECT_FALSE(first.graphicsMode());   // a PC comes up in text mode
}

TEST(MachineTest, StatusReadsWithOtherAccessesBetweenAreNoPoll)
{
    VirtualHost host;
    Machine machine(host);
    host.advanceNs(1000);
    for (int i = 0; i < 5; ++i) {
        static_cast<void>(inb(port::kInputStatus1Colour));
        static_cast<void>(inb(port::kSystemControlB));
    }
    EXPECT_EQ(host.nowNs(), 1000u);
    for (int i = 0; i < 3; ++i) {
        static_cast<void>(inb(port::kInputStatus1Colour));
    }
    EXPECT_GT(host.nowNs(), 1000u);
}

}   // namespace
}   // namespace platform::test
