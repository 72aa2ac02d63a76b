// The frame timer a host has unless it times frames its own way.

#include "platform/machine.h"

namespace platform {

namespace {
constexpr uint64_t kHourNs = 3600ull * 1000000000ull;
}

void Host::frameTimerStart()
{
    frameStartNs_ = frameClockNs();
}

void Host::frameTimerStop()
{
    frameStopNs_ = frameClockNs();
}

uint32_t Host::frameTimerElapsed()
{
    if (frameStopNs_ < frameStartNs_) {
        return 0;   // stopped before it was started: no time has passed between the two
    }
    const uint64_t elapsed = frameStopNs_ - frameStartNs_;
    if (elapsed >= kHourNs) {
        return 0xFFFFFFFF;
    }
    return static_cast<uint32_t>(elapsed / 1000);
}

}   // namespace platform
