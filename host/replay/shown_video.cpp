/*
 * Scales the machine's pictures into frames of one fixed size and hands them, with their times, to
 * a video writer. open() checks the size and tries the path, the first shown() creates the real
 * writer, and finish() or abandon() ends it. State carries the writer, the picture buffers that
 * successive frames reuse, and the last frame's time and period, from which finish() works out
 * where the video ends.
 */
#include "host/replay/shown_video.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "host/shared/scaler.h"
#include "host/video/video_writer.h"
#include "platform/machine.h"

struct ShownVideo::State {
    std::string path;
    bool everyStep = false;
    std::unique_ptr<host::VideoWriter> writer;   // from the first frame on
    int width = 960;
    int height = 720;
    bool started = false;
    host::Scaler scaler;
    platform::Picture picture;
    std::vector<uint32_t> scaled;
    std::vector<uint32_t> framed;
    std::unique_ptr<host::VideoProgress> progress;
    uint64_t lastNs = 0;
    uint64_t periodNs = 0;
};

std::unique_ptr<ShownVideo> ShownVideo::open(const std::string& path, const std::string& size, bool everyStep,
                                             std::string& error)
{
    int width = 960;
    int height = 720;
    if (!size.empty() && !host::parseVideoSize(size, width, height, error)) {
        error = "--video-size " + error;
        return nullptr;
    }
    // The file is claimed at the first frame, once a stop signal ends the run through its own
    // shut-down (before it, a signal ends the process at once): here it is only tried.
    if (std::unique_ptr<host::VideoWriter> trial = host::VideoWriter::create(path, error); !trial) {
        return nullptr;
    } else {
        trial->abandon();
    }
    auto state = std::make_unique<State>();
    state->path = path;
    state->everyStep = everyStep;
    state->width = width;
    state->height = height;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<ShownVideo>(new ShownVideo(std::move(state)));
}

ShownVideo::ShownVideo(std::unique_ptr<State> state) : state_(std::move(state)) { }

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// State.
ShownVideo::~ShownVideo() = default;

const std::string& ShownVideo::path() const
{
    return state_->path;
}

bool ShownVideo::shown(const platform::Machine& machine, uint32_t frame, uint32_t total, uint64_t timeNs,
                       std::string& error)
{
    State& s = *state_;
    const platform::DisplayTiming timing = machine.timing();
    // The writer is started with the refresh rate of the mode on display now. A later mode change
    // alters the scaling and periodNs, but neither the rate given to start() nor the video's size.
    if (!s.started) {
        s.started = true;
        s.writer = host::VideoWriter::create(s.path, error);
        if (!s.writer || !s.writer->start(s.width, s.height, timing.frameRateHz, error)) {
            return false;
        }
        s.progress = std::make_unique<host::VideoProgress>(s.path, s.everyStep);
        const std::string note = host::videoRateNote(s.writer->format(), timing.frameRateHz);
        if (!note.empty()) {
            std::fprintf(stderr, "velmora-replay: %s: %s\n", path().c_str(), note.c_str());
        }
    }
    machine.scanOut(s.picture);
    // A palette format takes whole display pixels, so that no two colours are mixed.
    const host::ScaleMode mode =
        host::videoFormatHasPalette(s.writer->format()) ? host::ScaleMode::Nearest : host::ScaleMode::Sharp;
    const host::Area area = host::pictureArea(mode, s.picture.width, s.picture.height, s.width, s.height);
    s.scaler.scale(s.picture, mode, area, s.scaled);
    // The whole frame is zeroed again for each picture, so the borders around a smaller area keep
    // nothing of the one before.
    s.framed.assign(static_cast<size_t>(s.width) * s.height, 0);
    for (int y = 0; y < area.h; ++y) {
        std::copy_n(&s.scaled[static_cast<size_t>(y) * area.w], area.w,
                    &s.framed[static_cast<size_t>(y + area.y) * s.width + area.x]);
    }
    s.lastNs = timeNs;
    // At 70 Hz this gives 14285714 ns; a rate of 0 gives a period of 0 instead of a division by
    // zero.
    s.periodNs = timing.frameRateHz > 0 ? static_cast<uint64_t>(std::llround(1e9 / timing.frameRateHz)) : 0;
    if (!s.writer->addFrame(s.framed.data(), timeNs, error)) {
        s.progress->done();
        return false;
    }
    // `frame` counts from 0 and `total` is an estimate, so the total is raised when the run
    // outlasts it: frame 10 of 10 is reported as 11 of 11.
    s.progress->update(frame + 1, std::max(total, frame + 1));
    return true;
}

bool ShownVideo::finish(std::string& error)
{
    State& s = *state_;
    if (!s.writer) {
        error = s.path + ": the run showed no frames";
        return false;
    }
    s.progress->done();
    return s.writer->finish(s.lastNs + s.periodNs, error);
}

// Before the first frame there is no writer, and nothing needs undoing.
void ShownVideo::abandon()
{
    if (state_->writer) {
        state_->progress->done();
        state_->writer->abandon();
    }
}
