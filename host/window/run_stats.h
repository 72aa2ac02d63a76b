#pragma once
// What `velmora --stats` prints at the end of a run: how many frames the machine showed per real
// second, and how long input took from the host's window system to a finished frame that saw it.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class RunStats {
public:
    // An input event reached the machine; hostNs is when the window system handed it over.
    void inputDelivered(uint64_t hostNs);
    // A frame begins at nowNs (the frame loop's frame timer start), after the input of this
    // boundary has been delivered: the frame that begins sees every event delivered since the
    // last boundary, and its picture is finished when the next frame begins.
    void frameStart(uint64_t nowNs);

    // The frames after the first, and the real time they took.
    uint64_t frames() const { return boundaries_ < 2 ? 0 : boundaries_ - 2; }
    double seconds() const;
    // The median input delay in milliseconds; negative when no input reached a finished frame.
    double medianDelayMs() const;

    // "velmora: N frames in T s, F fps, input delay M ms (median)"
    std::string line() const;

private:
    uint64_t boundaries_ = 0;
    uint64_t firstNs_ = 0;
    uint64_t lastNs_ = 0;
    std::vector<uint64_t> delivered_;   // since the last boundary
    std::vector<uint64_t> seen_;        // by the frame now running
    std::vector<uint64_t> delaysNs_;
};

}   // namespace host
