/*
 * Feeds RunStats timelines of frame boundaries and input times, then checks the frame count, the
 * seconds, the median input delay and the printed line. The times are nanoseconds chosen by the
 * test. Calls have to follow the order of the timeline, because an event belongs to the frame that
 * the next boundary starts, and its delay runs to the boundary after that one.
 */
#include "host/window/run_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint64_t kMs = 1'000'000;

// A timeline in the order the machine meets it: frame boundaries and input reaching the machine.
struct Step {
    enum Kind { Frame, Input } kind;
    uint64_t ns;   // Frame: the boundary; Input: when the window system handed the event over
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    // Two fewer than the boundaries: the frame after the first boundary is left out, and the last
    // boundary only ends a frame. Boundaries at 3, 14, 28 and 42 ms give 2 frames over 42 - 14 =
    // 28 ms.
    uint64_t frames;
    double seconds;
    double medianMs;   // negative: none
};

TEST(RunStats, FramesRateAndMedianDelay)
{
    // clang-format off
    const Case cases[] = {
        {"no frames", {}, 0, 0.0, -1.0},
        {"input before the walk is not the walk's delay",
         {{Step::Input, 0}, {Step::Frame, 500 * kMs}, {Step::Frame, 514 * kMs}, {Step::Frame, 528 * kMs}},
         1, 0.014, -1.0},
        {"the first frame starts anywhere: the rate counts from its end",
         {{Step::Frame, 3 * kMs}, {Step::Frame, 14 * kMs}, {Step::Frame, 28 * kMs}, {Step::Frame, 42 * kMs}},
         2, 0.028, -1.0},
        {"an event is seen by the next frame and counts until that frame has ended",
         {{Step::Frame, 0}, {Step::Input, 9 * kMs}, {Step::Frame, 14 * kMs}, {Step::Frame, 28 * kMs}},
         1, 0.014, 19.0},
        {"the median of an odd count",
         {{Step::Frame, 0},
          {Step::Input, 1 * kMs}, {Step::Input, 2 * kMs},
          {Step::Input, 13 * kMs},   // handed over just before the boundary
          {Step::Frame, 14 * kMs}, {Step::Frame, 28 * kMs}, {Step::Frame, 42 * kMs}},
         2, 0.028, 26.0},
        {"the median of an even count is the mean of the middle two",
         {{Step::Frame, 0}, {Step::Input, 4 * kMs}, {Step::Input, 8 * kMs}, {Step::Frame, 10 * kMs},
          {Step::Frame, 20 * kMs}},
         1, 0.010, 14.0},
        {"an event of the last frame has no finished frame yet",
         {{Step::Frame, 0}, {Step::Frame, 10 * kMs}, {Step::Input, 12 * kMs}, {Step::Frame, 20 * kMs}},
         1, 0.010, -1.0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::RunStats stats;
        for (const Step& s : c.steps) {
            if (s.kind == Step::Frame) {
                stats.frameStart(s.ns);
            } else {
                stats.inputDelivered(s.ns);
            }
        }
        EXPECT_EQ(stats.frames(), c.frames);
        EXPECT_NEAR(stats.seconds(), c.seconds, 1e-9);
        EXPECT_NEAR(stats.medianDelayMs(), c.medianMs, 1e-9);
    }
}

TEST(RunStats, TheLineAsItIsPrinted)
{
    host::RunStats stats;
    stats.frameStart(0);
    stats.inputDelivered(5 * kMs);
    for (uint64_t f = 1; f <= 141; ++f) {
        // Multiplying before dividing keeps the rounding of one boundary from adding up over the
        // run. Boundaries 1 and 141 are 2 s apart and enclose 140 frames. The input at 5 ms is
        // seen from boundary 1 and counts until boundary 2 at 28.571 ms, so its 23.571 ms print as
        // 23.6.
        stats.frameStart(f * 2 * 1000 * kMs / 140);
    }
    EXPECT_EQ(stats.line(), "velmora: 140 frames in 2.00 s, 70.0 fps, input delay 23.6 ms (median)\n");
}

}   // namespace
