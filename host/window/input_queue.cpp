// Input handed from the window's thread to the machine's.

#include "host/window/input_queue.h"

#include <chrono>

namespace host {

void InputQueue::push(const InputEvent& event)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(event);
    }
    arrived_.notify_one();
}

void InputQueue::take(std::vector<InputEvent>& events)
{
    events.clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    events.swap(waiting_);
}

void InputQueue::waitUntil(uint64_t deadlineNs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs));
    arrived_.wait_until(lock, deadline, [this] { return !waiting_.empty(); });
}

}   // namespace host
