// Input handed from the window's thread to the machine's.

#include "host/input_queue.h"

#include <chrono>

#include "host/run_stats.h"
#include "platform/machine.h"

namespace host {

// Counts from the steady clock's own epoch, the same zero waitUntil() uses to rebuild its
// deadline, so these values can be compared with each other but not with the time of day.
uint64_t steadyNs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void InputQueue::push(const InputEvent& event)
{
    {
        // The lock ends with the inner block, before notify_one(), so the woken thread doesn't
        // find the mutex still held.
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(event);
    }
    arrived_.notify_one();
}

size_t InputQueue::deliver(platform::Machine& machine, RunStats* stats)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (waiting_.empty()) {
            return 0;
        }
        // taken_ was cleared by the previous call, so the swap leaves waiting_ empty but with that
        // storage. The machine is then called without the lock, and push() can go on meanwhile;
        // its events wait for the next call.
        taken_.swap(waiting_);
    }
    for (const InputEvent& e : taken_) {
        switch (e.kind) {
        case InputEvent::Kind::Key: machine.keyboardInput(e.scanCode); break;
        case InputEvent::Kind::MouseMotion: machine.mouseMotion(e.dx, e.dy); break;
        case InputEvent::Kind::MouseButtons: machine.setMouseButtons(e.buttons); break;
        case InputEvent::Kind::Joystick: machine.setJoystick(e.present, e.x, e.y); break;
        }
        if (stats != nullptr) {
            stats->inputDelivered(e.hostNs);
        }
    }
    const size_t n = taken_.size();
    taken_.clear();
    return n;
}

void InputQueue::waitUntil(uint64_t deadlineNs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs));
    // The predicate is tested before sleeping as well as after each wake, so an event pushed
    // earlier ends the wait at once and a spurious wake doesn't. The event stays queued for
    // deliver().
    arrived_.wait_until(lock, deadline, [this] { return !waiting_.empty(); });
}

}   // namespace host
