/*
 * Checks the replay runner's command-line parser without starting the runner. A table of argument
 * lists is parsed row by row, each into fresh options, and the returned action is compared first,
 * then either the error text or the parsed values. A second test sends one options object through
 * several parses to check paths and flags. The last takes the option names out of the usage line
 * and looks each up in the help text, so an option in the usage without a help line fails.
 */
#include "host/replay/replay_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::Action;

// Only labels a failing row in the trace: each argument is followed by a space, and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args) {
        text += a + " ";
    }
    return text;
}

// The replay runner's command line row by row: what it asks for, what it sets, and the error
// that names what is wrong.
struct Case {
    // Holds the arguments alone, without a program name in front: in {"4"} the first element is
    // already the mode.
    std::vector<std::string> args;
    Action action;
    // Must not be null in an Error row, since it is passed to std::string::find. The fields after
    // it are not compared in such a row.
    const char* message;   // a part of the error message, for Error
    const char* mode;      // nullptr: no mode given
    // -1 stands for no --frames given.
    long frames;
    uint32_t frameTimeUs;
};

TEST(ReplayCommandLine, ActionsValuesAndErrors)
{
    // About 70 frames a second: 1000000 / 14286 is just under 70.
    constexpr uint32_t kDefaultUs = 14286;
    // The limits are tried from both sides: 100000000 frames pass and 100000001 fail; 4294967295,
    // the largest uint32_t, passes and one more fails. A word after --frames is its value even
    // with a leading dash, so -2 is refused as a number, not as an unknown option.
    const Case cases[] = {
        {{}, Action::Run, nullptr, nullptr, -1, kDefaultUs},
        {{"4"}, Action::Run, nullptr, "4", -1, kDefaultUs},
        {{"--frames", "2", "4"}, Action::Run, nullptr, "4", 2, kDefaultUs},
        // The forms the window takes: --name=value, -h, -- before an operand.
        {{"--frames=2", "4"}, Action::Run, nullptr, "4", 2, kDefaultUs},
        {{"--frame-time=0", "--", "-1"}, Action::Run, nullptr, "-1", -1, 0},
        {{"--frame-time", "4294967295"}, Action::Run, nullptr, nullptr, -1, 4294967295u},
        {{"--frames", "100000000"}, Action::Run, nullptr, nullptr, 100000000, kDefaultUs},
        {{"--help"}, Action::Help, nullptr, nullptr, -1, kDefaultUs},
        {{"-h", "3"}, Action::Help, nullptr, "3", -1, kDefaultUs},
        {{"--version"}, Action::Version, nullptr, nullptr, -1, kDefaultUs},
        {{"--version", "--help"}, Action::Help, nullptr, nullptr, -1, kDefaultUs},
        {{"--bogus"}, Action::Error, "unknown option --bogus", nullptr, -1, kDefaultUs},
        {{"--frame"}, Action::Error, "unknown option --frame", nullptr, -1, kDefaultUs},
        {{"--help=yes"}, Action::Error, "--help takes no value", nullptr, -1, kDefaultUs},
        {{"--frames"}, Action::Error, "--frames needs a value (N)", nullptr, -1, kDefaultUs},
        {{"--frames", "0"},
         Action::Error,
         "--frames: 0 is not a number from 1 to 100000000",
         nullptr,
         -1,
         kDefaultUs},
        {{"--frames=100000001"},
         Action::Error,
         "--frames: 100000001 is not a number",
         nullptr,
         -1,
         kDefaultUs},
        {{"--frames", "-2"}, Action::Error, "--frames: -2 is not a number", nullptr, -1, kDefaultUs},
        {{"--frames", " 2"}, Action::Error, "is not a number", nullptr, -1, kDefaultUs},
        {{"--frames", "2x"}, Action::Error, "--frames: 2x is not a number", nullptr, -1, kDefaultUs},
        {{"--frames", "99999999999999999999"}, Action::Error, "is not a number", nullptr, -1, kDefaultUs},
        {{"--frame-time", "4294967296"},
         Action::Error,
         "--frame-time: 4294967296 is not a number from 0 to 4294967295",
         nullptr,
         -1,
         kDefaultUs},
        {{"--timedemo=maybe"},
         Action::Error,
         "--timedemo: maybe is neither yes nor no",
         nullptr,
         -1,
         kDefaultUs},
        {{"--pose", "nowhere"},
         Action::Error,
         "--pose: nowhere is not start, mirror or grille",
         nullptr,
         -1,
         kDefaultUs},
        {{"1", "2"}, Action::Error, "one mode only, but both 1 and 2 are given", nullptr, -1, kDefaultUs},
        // The window's settings are not the replay runner's.
        {{"--scale=sharp"}, Action::Error, "unknown option --scale", nullptr, -1, kDefaultUs},
        {{"--data"}, Action::Error, "--data needs a value (DIR)", nullptr, -1, kDefaultUs},
        {{"--data="}, Action::Error, "--data:  is not a folder's name", nullptr, -1, kDefaultUs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        // New for each row, so a value set by one row cannot satisfy the next.
        host::ReplayOptions options;
        const host::ParseResult result = host::parseReplayCommandLine(c.args, options);
        EXPECT_EQ(result.action, c.action) << result.message;
        if (c.action == Action::Error) {
            EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
            continue;
        }
        // ASSERT, not EXPECT: the dereference below needs a value to be there. A failure here also
        // ends the test, leaving the later rows unrun.
        ASSERT_EQ(options.mode.has_value(), c.mode != nullptr);
        if (c.mode != nullptr) {
            EXPECT_EQ(*options.mode, c.mode);
        }
        EXPECT_EQ(options.frames, c.frames);
        EXPECT_EQ(options.frameTimeUs, c.frameTimeUs);
    }
}

TEST(ReplayCommandLine, FilesAndFlags)
{
    host::ReplayOptions options;
    ASSERT_EQ(host::parseReplayCommandLine({"--script=walk.txt", "--png", "out", "--screen-png=screen.png",
                                            "--timedemo", "3"},
                                           options)
                  .action,
              Action::Run);
    EXPECT_EQ(options.scriptPath, "walk.txt");
    EXPECT_EQ(options.pngDir, "out");
    EXPECT_EQ(options.screenPng, "screen.png");
    EXPECT_TRUE(options.timedemo);
    EXPECT_FALSE(options.dataPath.has_value());
    // Goes into the options already filled above, where dataPath was still empty.
    ASSERT_EQ(host::parseReplayCommandLine({"--data", "../d"}, options).action, Action::Run);
    EXPECT_EQ(options.dataPath, "../d");
    ASSERT_EQ(host::parseReplayCommandLine({"--timedemo=no"}, options).action, Action::Run);
    EXPECT_FALSE(options.timedemo);
}

TEST(ReplayCommandLine, HelpNamesEveryOptionOfTheUsageLine)
{
    const std::string usage = host::replayUsageLine();
    const std::string help = host::replayHelpText();
    EXPECT_EQ(usage.rfind("usage: velmora-replay ", 0), 0u) << usage;
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(help.rfind(usage, 0), 0u) << "the help starts with the usage line";
    size_t names = 0;
    for (size_t at = usage.find("[--"); at != std::string::npos; at = usage.find("[--", at + 1)) {
        // Starts past "[--" and stops at a space or bracket: for "[--help]" at index 0, end is 7
        // and the name is the 6 characters "--help".
        const size_t end = usage.find_first_of(" ]", at + 3);
        const std::string name = usage.substr(at + 1, end - at - 1);
        // The search begins after the usage line, which would otherwise match its own names. A
        // name counts at the start of an indented line or after a comma, behind another form.
        const bool listed = help.find("\n  " + name, usage.size()) != std::string::npos ||
                            help.find(", " + name, usage.size()) != std::string::npos;
        EXPECT_TRUE(listed) << name << " has no help line";
        ++names;
    }
    // Without this, a usage line in which the loop found no names would pass.
    EXPECT_GE(names, 8u) << usage;
}

}   // namespace
