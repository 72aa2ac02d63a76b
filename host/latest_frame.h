#pragma once
// The hand-over of finished pictures from the machine to the window. The machine's thread
// publishes every frame it finishes at its own rate; the window's thread takes the newest one at
// the host display's pace. Neither ever waits for the other beyond a buffer swap: a frame the
// window had no time for is dropped, and a window faster than the machine shows a frame again.

#include <mutex>

#include "platform/machine.h"

namespace host {

class LatestFrame {
public:
    // The machine's side: the picture to fill, then publish() hands it over.
    platform::Picture& back() { return back_; }
    void publish()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::swap(back_, ready_);
        fresh_ = true;
    }

    // The window's side: true with the newest picture in `into` when one came since the last take.
    bool take(platform::Picture& into)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!fresh_) {
            return false;
        }
        std::swap(into, ready_);
        fresh_ = false;
        return true;
    }

private:
    std::mutex mutex_;
    platform::Picture back_;
    platform::Picture ready_;
    bool fresh_ = false;
};

}   // namespace host
