// The beam's count of vertical retraces against the count worked out from the dot clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "platform/beam.h"

namespace platform::test {
namespace {

// The dots from the epoch to t, and the retrace starts at or before them.
uint64_t dotsFrom(uint64_t epochNs, uint64_t t, const BeamTiming& timing)
{
    if (t <= epochNs) {
        return 0;
    }
    return static_cast<uint64_t>(static_cast<unsigned __int128>(t - epochNs) * timing.dotClockHz /
                                 1000000000u);
}

uint64_t startsUpTo(uint64_t dots, const BeamTiming& timing)
{
    const uint64_t first = static_cast<uint64_t>(timing.retraceStart) * timing.dotsPerLine;
    const uint64_t frame = static_cast<uint64_t>(timing.dotsPerLine) * timing.linesPerFrame;
    return dots < first ? 0 : (dots - first) / frame + 1;
}

// Calls many a frame, a few a frame, one every few frames, at the very nanosecond a retrace
// starts and the one before, stepping back and retuning between: the retraces taken add up to
// those begun, each at the first call at or after its start.
TEST(BeamTest, RetraceStartsAreTakenOnceEach)
{
    const BeamTiming mode13{25175000, 800, 449, 640, 400, 412, 414};
    const BeamTiming mode400x300{28322000, 904, 320, 800, 300, 301, 303};
    std::mt19937_64 random(7);
    for (const uint64_t stepNs :
         {uint64_t{700}, uint64_t{90000}, uint64_t{4000000}, uint64_t{60000000}, uint64_t{1} << 40}) {
        SCOPED_TRACE(stepNs);
        Beam beam;
        uint64_t now = 1000;
        uint64_t epoch = now;
        BeamTiming timing = mode13;
        beam.retune(timing, now);
        uint64_t taken = 0;
        uint64_t expectedBefore = 0;   // those under earlier totals
        uint64_t latestDots = 0;
        for (int call = 0; call < 200000; ++call) {
            const uint64_t r = random() % 1000;
            if (r == 0) {
                now -= std::min(now - epoch, stepNs);   // a clock that stepped back
            } else if (r < 20) {
                now = beam.nextRetraceStartNs(now);   // a host that idles to the next retrace
            } else if (r < 40) {
                now = std::max(now, beam.nextRetraceStartNs(now) - 1);   // and one that stops short
            } else {
                now += random() % (2 * stepNs);
            }
            if (random() % 20000 == 0) {
                // New totals: what began under the old ones is counted at the change.
                expectedBefore += startsUpTo(std::max(latestDots, dotsFrom(epoch, now, timing)), timing);
                timing = timing == mode13 ? mode400x300 : mode13;
                beam.retune(timing, now);
                epoch = now;
                latestDots = 0;
            }
            const uint64_t started = beam.takeRetraceStarts(now);
            taken += started;
            latestDots = std::max(latestDots, dotsFrom(epoch, now, timing));
            const uint64_t expected = startsUpTo(latestDots, timing);
            ASSERT_EQ(taken, expectedBefore + expected) << "call " << call;
        }
        EXPECT_GT(taken, 2u);
    }
}

}   // namespace
}   // namespace platform::test
