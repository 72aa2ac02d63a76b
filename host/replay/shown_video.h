#pragma once
// The pictures a replay shows, as a video file (host/video): each scaled as the window scales it
// and timed by its retrace on the virtual clock. The browser build of the runner has no video
// writer; there open() says so.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Machine;
}

class ShownVideo {
public:
    // Claims the file (see host::VideoWriter::create) for frames of `size` ("WxH", or empty for
    // 960x720). Nothing, with the reason, for a bad name, size or folder. With `everyStep`, the
    // progress goes to standard error a line at a time even when it is not a terminal.
    static std::unique_ptr<ShownVideo> open(const std::string& path, const std::string& size, bool everyStep,
                                            std::string& error);
    ~ShownVideo();
    ShownVideo(const ShownVideo&) = delete;
    ShownVideo& operator=(const ShownVideo&) = delete;

    // The machine's picture is frame `frame` of about `total`, on display from timeNs on.
    bool shown(const platform::Machine& machine, uint32_t frame, uint32_t total, uint64_t timeNs,
               std::string& error);
    // The last frame lasts one refresh of its mode; the file gets its name.
    bool finish(std::string& error);
    // Nothing is left of the file.
    void abandon();
    const std::string& path() const;

    struct State;

private:
    explicit ShownVideo(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
