#pragma once
// The walk as a video once it has ended: the replay runner beside this program plays the walk's
// recording and writes the video, so that its frames are the replay's, exact and evenly timed,
// whatever the window managed to show.

#include <string>

namespace host {

class SdlFrontEnd;

// What --video and --video-size name, tried before the window opens: false with the message
// (an unknown extension, a folder that cannot be written, a size that is not 4:3).
bool checkWalkVideo(const std::string& path, const std::string& size, std::string& error);

// Runs `velmora-replay --script RECORDING --video PATH [--video-size SIZE] [--level LEVEL]` (the
// level's world, when the walk was in one) and waits for it; its
// progress goes to the window's title and, when it is a terminal, standard error. A stop signal
// or a click on the window's close button ends it, leaving no file. The runner's status: 0 when
// the video is written.
int writeWalkVideo(const std::string& recording, const std::string& path, const std::string& size,
                   const std::string& level, SdlFrontEnd& frontEnd);

}   // namespace host
