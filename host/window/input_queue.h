#pragma once
// Input from the window's thread to the machine's. The window notes each event as the host's
// window system hands it over; the machine's thread takes them all in order where the machine
// accepts input (while the processor waits and at each frame boundary), so that however the
// window's thread is held up (a present that waits for the host display), nothing is lost and
// nothing is held back longer than that.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/shared/clock.h"
#include "host/shared/host_input.h"

namespace host {

class InputQueue {
public:
    InputQueue();
    ~InputQueue();
    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;

    void push(const InputEvent& event);

    // Moves every waiting event into events (emptied first), oldest first.
    void take(std::vector<InputEvent>& events);

    // The machine's thread sleeps until steadyNs() reaches deadlineNs or an event arrives.
    void waitUntil(uint64_t deadlineNs);

    // A file descriptor that is readable while events wait (from a push until the next take),
    // for a wait on other descriptors too (the terminal's); -1 when there is none.
    int readableFd() const { return eventFd_; }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<InputEvent> waiting_;
    int eventFd_ = -1;
};

}   // namespace host
