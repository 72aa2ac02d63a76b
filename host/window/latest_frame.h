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
    // The machine's side: the picture to fill, then publish() hands it over. walkFrame is the
    // frame of the walk whose picture it is, counted as the replay runner counts its pictures,
    // or -1 for a picture from outside the walk.
    platform::Picture& back() { return back_; }
    void publish(long walkFrame = -1)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::swap(back_, ready_);
        readyFrame_ = walkFrame;
        fresh_ = true;
    }

    // The window's side: true with the newest picture in `into` when one came since the last take.
    bool take(platform::Picture& into, long* walkFrame = nullptr)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!fresh_) {
            return false;
        }
        std::swap(into, ready_);
        if (walkFrame != nullptr) {
            *walkFrame = readyFrame_;
        }
        fresh_ = false;
        return true;
    }

    // A screenshot of the walk, taken by the machine at the start of a frame, for the window to
    // save: walkFrame is the replay's number of the same picture.
    void publishShot(const platform::Picture& picture, long walkFrame)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        shot_ = picture;
        shotFrame_ = walkFrame;
        shotFresh_ = true;
    }
    bool takeShot(platform::Picture& into, long& walkFrame)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!shotFresh_) {
            return false;
        }
        std::swap(into, shot_);
        walkFrame = shotFrame_;
        shotFresh_ = false;
        return true;
    }

private:
    std::mutex mutex_;
    platform::Picture back_;
    platform::Picture ready_;
    long readyFrame_ = -1;
    bool fresh_ = false;
    platform::Picture shot_;
    long shotFrame_ = -1;
    bool shotFresh_ = false;
};

}   // namespace host
