#include "host/input_queue.h"

#include <gtest/gtest.h>

#include <thread>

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

}   // namespace
