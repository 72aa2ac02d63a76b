// The frame timer a host has unless it times frames its own way.

#include "platform/machine.h"

#include <cerrno>
#include <unistd.h>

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

void Host::consoleOutput(int handle, const char* data, size_t size)
{
    writeToStream(handle, data, size);
}

void Host::writeToStream(int handle, const char* data, size_t size)
{
    const int fd = handle == 2 ? STDERR_FILENO : STDOUT_FILENO;
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;   // a closed or full stream loses the text, as a DOS console never would
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}   // namespace platform
