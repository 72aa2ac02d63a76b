#pragma once
// The host's clock, the one every front end reads: steady (never set back), in nanoseconds from
// an arbitrary start. The window's two threads meet on it (InputQueue::waitUntil takes its
// readings as deadlines); the replay runner's timedemo and the page time frames by it.

#include <cstdint>

namespace host {

uint64_t steadyNs();

}   // namespace host
