/*
 * Turns velmora-replay's arguments into a ReplayOptions by way of one table, kOptions, whose rows
 * tie an option's name and help text to the function that stores its value. The parser, the usage
 * line and the help text are handed this same table. A setter judges one value by itself and
 * refuses it by returning false with a reason in `why`. Rules between options wait until
 * parseOptions is through, and parseReplayCommandLine checks them then.
 */
#include "host/replay/replay_options.h"

#include "world/poses.h"

namespace host {

namespace {

using Row = OptionRow<ReplayOptions>;

// Equal to the highest frame number parseScript accepts, and low enough for a 32-bit long, so the
// cast in setFrames keeps the value.
constexpr unsigned long kMaxFrames = 100'000'000;

bool setScript(const char* value, ReplayOptions& options, std::string&)
{
    options.scriptPath = value;
    return true;
}

// The range begins at 1: a count of 0 is refused, and -1 in ReplayOptions::frames remains the mark
// for a run as long as the script. A refused value leaves options.frames as it was.
bool setFrames(const char* value, ReplayOptions& options, std::string& why)
{
    unsigned long n = 0;
    if (!option::number(value, 1, kMaxFrames, n, why)) {
        return false;
    }
    options.frames = static_cast<long>(n);
    return true;
}

bool setPng(const char* value, ReplayOptions& options, std::string&)
{
    options.pngDir = value;
    return true;
}

bool setScreenPng(const char* value, ReplayOptions& options, std::string&)
{
    options.screenPng = value;
    return true;
}

// The upper bound is the largest uint32_t, 4294967295, so the cast cannot cut off bits. Unlike the
// frame count, 0 lies within the range here.
bool setFrameTime(const char* value, ReplayOptions& options, std::string& why)
{
    unsigned long n = 0;
    if (!option::number(value, 0, 0xFFFF'FFFFul, n, why)) {
        return false;
    }
    options.frameTimeUs = static_cast<uint32_t>(n);
    return true;
}

bool setTimedemo(const char* value, ReplayOptions& options, std::string& why)
{
    return option::flag(value, options.timedemo, why);
}

bool setPose(const char* value, ReplayOptions& options, std::string& why)
{
    // An unknown name comes back as a negative number, the same sign that marks "no pose" in
    // ReplayOptions. The names in the reason below are written out by hand, as in the table's help
    // text, so a new pose needs both changed.
    options.pose = poseNamed(value);
    if (options.pose < 0) {
        why = "is not start, mirror or grille";
        return false;
    }
    return true;
}

bool setVideo(const char* value, ReplayOptions& options, std::string&)
{
    options.videoPath = value;
    return true;
}

// The size stays unchecked text here. ShownVideo::open is what parses such a string, so a
// malformed one is turned down there and not by this parser.
bool setVideoSize(const char* value, ReplayOptions& options, std::string&)
{
    options.videoSize = value;
    return true;
}

bool setProgress(const char* value, ReplayOptions& options, std::string& why)
{
    return option::flag(value, options.progressLines, why);
}

bool setLevel(const char* value, ReplayOptions& options, std::string&)
{
    options.levelPath = value;
    return true;
}

bool setData(const char* value, ReplayOptions& options, std::string& why)
{
    return option::folder(value, options.dataPath, why);
}

// clang-format off
constexpr Row kOptions[] = {
    {"help",       "-h",    nullptr, "print this help and exit",                              Action::Help,    nullptr, nullptr},
    {"version",    nullptr, nullptr, "print the version and exit",                            Action::Version, nullptr, nullptr},
    {"script",     nullptr, "FILE",  "the input, frame by frame (a recording or a script)",   Action::Run,     setScript, nullptr},
    {"frames",     nullptr, "N",     "end after N frames (without: after the script's last)",   Action::Run,     setFrames, nullptr},
    {"png",        nullptr, "DIR",   "write each shown picture as DIR/frame-NNNNN.png",       Action::Run,     setPng, nullptr},
    {"screen-png", nullptr, "FILE",  "write the text screen as FILE when graphics begin",      Action::Run,     setScreenPng, nullptr},
    {"frame-time", nullptr, "US",    "the frame timer's reading, in microseconds (14286)",    Action::Run,     setFrameTime, nullptr},
    {"timedemo",   nullptr, nullptr, "run on the real clock, skip every wait, print the rate", Action::Run,    setTimedemo, nullptr},
    {"pose",       nullptr, "NAME",  "hold the player at start, mirror or grille every frame", Action::Run,    setPose, nullptr},
    {"video",      nullptr, "FILE",  "write the run's frames to FILE as a video",             Action::Run,     setVideo, nullptr},
    {"video-size", nullptr, "WxH",   "the video's size (960x720)",                            Action::Run,     setVideoSize, nullptr},
    {"progress",   nullptr, nullptr, "with --video, progress a line at a time on stderr",     Action::Run,     setProgress, nullptr},
    {"level",      nullptr, "FILE",  "the world of the level FILE, not the built-in room",    Action::Run,     setLevel, nullptr},
    {"data",       nullptr, "DIR",   "read the data files from DIR",                          Action::Run,     setData, nullptr},
};
// clang-format on

}   // namespace

ParseResult parseReplayCommandLine(const std::vector<std::string>& args, ReplayOptions& options)
{
    const ParseResult result = parseOptions<ReplayOptions>(kOptions, args, options);
    // Help, version and error results go back unchanged, whatever the other options say.
    if (result.action == Action::Run) {
        // An empty videoPath stands for no --video. For example, --video-size 640x480 alone leaves
        // videoPath empty and videoSize set, which ends here as an error. The order of the
        // arguments makes no difference, since parsing is over.
        if (options.videoPath.empty() && (!options.videoSize.empty() || options.progressLines)) {
            return option::error("--video-size and --progress go with --video");
        }
        if (!options.videoPath.empty() && options.timedemo) {
            return option::error("--video times its frames on the virtual clock, --timedemo on the real one: "
                                 "not both");
        }
    }
    return result;
}

std::string replayUsageLine()
{
    return usageLineOf<ReplayOptions>("velmora-replay", kOptions);
}

std::string replayHelpText()
{
    std::string text = replayUsageLine();
    text += "\nvelmora-replay " + programVersion() +
            ": the program without a window.\nInput from a script, time that moves only while the "
            "program waits (unless\n--timedemo), and every shown picture as a PNG file.\n\n"
            "mode: 0 256x240, 1 256x256, 2 320x200, 3 320x240, 4 360x270, 5 360x360, 6 400x300;\n"
            "      without it the mode a recording names, or the program's menu (its key from\n"
            "      standard input).\n\noptions:\n";
    // These lines come from the table, but the defaults quoted in its texts, such as 14286 and
    // 960x720, are typed by hand and must follow the code that sets them.
    text += optionLinesOf<ReplayOptions>(kOptions);
    text += "\nThe exit status is the program's (1 as well when a picture cannot be written), 2 for\n"
            "a command line or a script it does not understand.\n"
            "\ndata files: read from the current folder; velmora-assets DIR writes them. When the\n"
            "  current folder lacks them, the program runs in the installed data folder\n"
            "  (share/velmora of the prefix velmora-replay is installed in) or the build's own;\n"
            "  --data DIR names another. FILE and DIR name files relative to the folder\n"
            "  velmora-replay started in.\n";
    return text;
}

std::string replayVersionLine()
{
    return versionLineOf("velmora-replay");
}

}   // namespace host
