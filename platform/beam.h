#pragma once
// The CRT controller's beam: where it is at a given host time, when vertical retrace starts
// and ends. Positions are counted in whole dots from an epoch, in integer arithmetic, so that
// "the time of the next retrace start" is exact: at that nanosecond the beam is on the retrace
// start line, one nanosecond earlier it is not.

#include <cstdint>

namespace platform {

struct BeamTiming {
    uint32_t dotClockHz = 25175000;
    uint32_t dotsPerLine = 800;
    uint32_t linesPerFrame = 449;
    uint32_t displayDots = 640;   // dots of a line inside the displayed area
    uint32_t displayLines = 400;
    uint32_t retraceStart = 412;   // first line of vertical retrace
    uint32_t retraceEnd = 414;     // first line after it
    bool operator==(const BeamTiming&) const = default;
};

class Beam {
public:
    // Takes new totals at host time now. The beam starts a new frame there (line 0), after the
    // retraces that had begun under the old totals have been counted.
    void retune(const BeamTiming& timing, uint64_t nowNs);
    const BeamTiming& timing() const { return timing_; }

    // The two beam bits of input status 1, from one position of the beam.
    struct Status {
        bool verticalRetrace = false;
        bool displayDisabled = false;
    };
    Status status(uint64_t nowNs) const;
    bool inVerticalRetrace(uint64_t nowNs) const { return status(nowNs).verticalRetrace; }
    // The first host time after nowNs at which the retrace bit changes.
    uint64_t nextRetraceChangeNs(uint64_t nowNs) const;
    // The host time at which the next vertical retrace begins (later than nowNs).
    uint64_t nextRetraceStartNs(uint64_t nowNs) const;
    // How many vertical retraces have begun since the last call (or since the epoch).
    uint64_t takeRetraceStarts(uint64_t nowNs);

private:
    uint64_t dotsAt(uint64_t nowNs) const;
    uint64_t timeOfDot(uint64_t dot) const;   // earliest host time at which dotsAt >= dot
    uint64_t frameDots() const { return static_cast<uint64_t>(timing_.dotsPerLine) * timing_.linesPerFrame; }
    uint64_t retraceStartsUpTo(uint64_t dot) const;

    BeamTiming timing_;
    uint64_t epochNs_ = 0;
    uint64_t countedDot_ = 0;      // retraces starting at or before this dot are counted
    uint64_t countedStarts_ = 0;   // how many of them there are under the present totals
    uint64_t nextStartDot_ = 0;    // where the next of them starts
    uint64_t pendingStarts_ = 0;   // counted under earlier totals, not yet taken
    bool anyCounted_ = false;      // whether the dot at countedDot_ itself has been counted
    bool tuned_ = false;
};

}   // namespace platform
