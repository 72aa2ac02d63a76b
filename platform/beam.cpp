/*
 * Converts host time to a dot count since the last retune, then reduces that count modulo the
 * frame to find the line and dot behind the status bits. Coming retrace edges are worked out in
 * dots first and turned back into nanoseconds last. The queries leave the object unchanged;
 * takeRetraceStarts and retune share the counting fields, and retune settles the old count before
 * it replaces the timing.
 */
#include "platform/beam.h"

namespace platform {

namespace {

constexpr uint64_t kNsPerSecond = 1000000000;

struct BeamPosition {
    uint64_t frameBase;   // dot at which the current frame began
    uint32_t line;
    uint32_t dot;
};

BeamPosition positionOf(uint64_t dot, const BeamTiming& timing, uint64_t frameDots)
{
    const uint64_t inFrame = dot % frameDots;
    return BeamPosition{dot - inFrame, static_cast<uint32_t>(inFrame / timing.dotsPerLine),
                        static_cast<uint32_t>(inFrame % timing.dotsPerLine)};
}

}   // namespace

void Beam::retune(const BeamTiming& timing, uint64_t nowNs)
{
    // Zero totals cannot come out of the registers (the totals carry +5 and +2); guard anyway
    // so that a frame is never empty.
    BeamTiming sane = timing;
    if (sane.dotClockHz == 0) {
        sane.dotClockHz = 1;
    }
    if (sane.dotsPerLine == 0) {
        sane.dotsPerLine = 1;
    }
    if (sane.linesPerFrame < 2) {
        sane.linesPerFrame = 2;
    }
    if (tuned_ && sane == timing_) {
        return;
    }
    // This must run before timing_ and epochNs_ change, because the count uses the old totals. The
    // call empties pendingStarts_ and returns its former content with the new starts, so adding
    // the result loses nothing.
    if (tuned_) {
        pendingStarts_ += takeRetraceStarts(nowNs);
    }
    tuned_ = true;
    timing_ = sane;
    epochNs_ = nowNs;
    countedDot_ = 0;
    // While this is false the next count ignores countedStarts_ and nextStartDot_, which still
    // hold values from the old totals.
    anyCounted_ = false;
}

uint64_t Beam::dotsAt(uint64_t nowNs) const
{
    if (nowNs <= epochNs_) {
        return 0;
    }
    // At 25175000 Hz the product would outgrow 64 bits after about twelve minutes, so it is formed
    // in 128.
    const unsigned __int128 elapsed = nowNs - epochNs_;
    return static_cast<uint64_t>(elapsed * timing_.dotClockHz / kNsPerSecond);
}

uint64_t Beam::timeOfDot(uint64_t dot) const
{
    // Rounding up makes this the inverse of the truncating dotsAt: at 25175000 Hz dot 1 gives 40
    // ns, where dotsAt yields 1, while 39 ns still yields 0.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(dot) * kNsPerSecond;
    const unsigned __int128 clock = timing_.dotClockHz;
    return epochNs_ + static_cast<uint64_t>((scaled + clock - 1) / clock);
}

uint64_t Beam::retraceStartsUpTo(uint64_t dot) const
{
    const uint64_t first = static_cast<uint64_t>(timing_.retraceStart) * timing_.dotsPerLine;
    if (dot < first) {
        return 0;
    }
    // The added 1 is the start at first itself. With the default timing first is 329600 and a
    // frame 359200 dots, so dot 688799 gives 1 and dot 688800 gives 2.
    return (dot - first) / frameDots() + 1;
}

Beam::Status Beam::status(uint64_t nowNs) const
{
    const BeamPosition p = positionOf(dotsAt(nowNs), timing_, frameDots());
    return Status{p.line >= timing_.retraceStart && p.line < timing_.retraceEnd,
                  p.line >= timing_.displayLines || p.dot >= timing_.displayDots};
}

uint64_t Beam::nextRetraceChangeNs(uint64_t nowNs) const
{
    const BeamPosition p = positionOf(dotsAt(nowNs), timing_, frameDots());
    const uint64_t dpl = timing_.dotsPerLine;
    uint64_t target = 0;
    if (p.line >= timing_.retraceStart && p.line < timing_.retraceEnd) {
        target = p.frameBase + timing_.retraceEnd * dpl;
    } else if (p.line < timing_.retraceStart) {
        target = p.frameBase + timing_.retraceStart * dpl;
    } else {
        target = p.frameBase + frameDots() + timing_.retraceStart * dpl;
    }
    return timeOfDot(target);
}

uint64_t Beam::nextRetraceStartNs(uint64_t nowNs) const
{
    const BeamPosition p = positionOf(dotsAt(nowNs), timing_, frameDots());
    const uint64_t start = timing_.retraceStart * static_cast<uint64_t>(timing_.dotsPerLine);
    const uint64_t target =
        p.line < timing_.retraceStart ? p.frameBase + start : p.frameBase + frameDots() + start;
    return timeOfDot(target);
}

uint64_t Beam::takeRetraceStarts(uint64_t nowNs)
{
    uint64_t dot = dotsAt(nowNs);
    if (anyCounted_ && dot < countedDot_) {
        dot = countedDot_;   // a clock that stepped back brings no retrace
    }
    uint64_t starts = pendingStarts_;
    pendingStarts_ = 0;
    // Before the beam reaches the next retrace start none has begun: most calls, many a frame,
    // end here without a division.
    if (!anyCounted_ || dot >= nextStartDot_) {
        const uint64_t upTo = retraceStartsUpTo(dot);
        starts += anyCounted_ ? upTo - countedStarts_ : upTo;
        countedStarts_ = upTo;
        nextStartDot_ =
            static_cast<uint64_t>(timing_.retraceStart) * timing_.dotsPerLine + upTo * frameDots();
    }
    countedDot_ = dot;
    anyCounted_ = true;
    return starts;
}

}   // namespace platform
