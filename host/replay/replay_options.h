#pragma once
// velmora-replay's command line, `velmora-replay [options] [mode]`: its rows of the command
// line's table (host/shared/option_table.h), the same forms, errors and status 2 as the window's.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/shared/option_table.h"

namespace host {

struct ReplayOptions {
    // The program's own argument, handed on unchanged; absent, the mode a recording names, or
    // the program's menu.
    std::optional<std::string> mode;
    std::string scriptPath;
    long frames = -1;   // -1: until the script has run out
    std::string pngDir;
    std::string screenPng;   // the text screen when the first graphics mode is set
    uint32_t frameTimeUs = 14286;
    bool timedemo = false;
    int pose = -1;   // world/poses.h: the player held there at every frame; -1 none
    std::string videoPath;
    std::string videoSize;   // empty: 960x720
    bool progressLines = false;
    std::string levelPath;   // empty: the built-in room
    // The folder of the data files, in place of the current folder, the build's or the installed.
    std::optional<std::string> dataPath;
};

ParseResult parseReplayCommandLine(const std::vector<std::string>& args, ReplayOptions& options);

std::string replayUsageLine();
std::string replayHelpText();
std::string replayVersionLine();

}   // namespace host
