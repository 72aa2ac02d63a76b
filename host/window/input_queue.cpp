// Input handed from the window's thread to the machine's.

#include "host/window/input_queue.h"

#include <chrono>

#include "host/shared/frame_input.h"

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

std::optional<ScriptEvent> scriptEventOf(const InputEvent& e, InputState& state)
{
    ScriptEvent s;
    switch (e.kind) {
    case InputEvent::Kind::Key: return keyByteEvent(e.scanCode);
    case InputEvent::Kind::MouseMotion:
        s.kind = ScriptEvent::Kind::Mouse;
        s.dx = e.dx;
        s.dy = e.dy;
        s.buttons = state.buttons;
        return s;
    case InputEvent::Kind::MouseButtons:
        state.buttons = e.buttons;
        s.kind = ScriptEvent::Kind::Mouse;
        s.buttons = state.buttons;
        return s;
    case InputEvent::Kind::Joystick:
        if (!e.present && !state.stick) {
            return std::nullopt;
        }
        state.stick = true;
        s.kind = ScriptEvent::Kind::Joy;
        s.x = e.present ? e.x : 0.0;
        s.y = e.present ? e.y : 0.0;
        return s;
    case InputEvent::Kind::Screenshot: return std::nullopt;
    }
    return std::nullopt;
}

}   // namespace host
