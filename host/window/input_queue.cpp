// Input handed from the window's thread to the machine's.

#include "host/window/input_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

namespace host {

// Keeps the events in a vector under one mutex, with an eventfd that is readable while the vector
// holds any; both change under the same lock, so they agree. Without a descriptor (-1) the
// condition variable still wakes the waiter.
InputQueue::InputQueue() : eventFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { }

InputQueue::~InputQueue()
{
    if (eventFd_ >= 0) {
        close(eventFd_);
    }
}

void InputQueue::push(const InputEvent& event)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const bool first = waiting_.empty();
        waiting_.push_back(event);
        // Only the push that ends an empty queue writes, so the counter stays at 1 until take()
        // reads it back to 0.
        if (first && eventFd_ >= 0) {
            const uint64_t one = 1;
            static_cast<void>(write(eventFd_, &one, sizeof one));
        }
    }
    arrived_.notify_one();
}

void InputQueue::take(std::vector<InputEvent>& events)
{
    events.clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!waiting_.empty() && eventFd_ >= 0) {
        uint64_t count = 0;
        static_cast<void>(read(eventFd_, &count, sizeof count));
    }
    events.swap(waiting_);
}

void InputQueue::waitUntil(uint64_t deadlineNs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs));
    // The predicate is tested before sleeping, so an event pushed earlier returns at once.
    arrived_.wait_until(lock, deadline, [this] { return !waiting_.empty(); });
}

}   // namespace host
