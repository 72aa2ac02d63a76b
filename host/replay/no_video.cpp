// The browser build of the runner: FFmpeg's libraries are not in it, so it writes no videos.

#include "host/replay/shown_video.h"

struct ShownVideo::State { };

std::unique_ptr<ShownVideo> ShownVideo::open(const std::string&, const std::string&, bool, std::string& error)
{
    error = "this build writes no videos (the native velmora-replay does)";
    return nullptr;
}

ShownVideo::~ShownVideo() = default;

bool ShownVideo::shown(const platform::Machine&, uint32_t, uint32_t, uint64_t, std::string& error)
{
    error = "this build writes no videos";
    return false;
}

bool ShownVideo::finish(std::string& error)
{
    error = "this build writes no videos";
    return false;
}

void ShownVideo::abandon() { }

const std::string& ShownVideo::path() const
{
    static const std::string none;
    return none;
}
