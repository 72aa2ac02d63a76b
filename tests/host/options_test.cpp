#include "host/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::Action;

struct Case {
    std::vector<std::string> args;
    Action action;
    const char* mode;      // nullptr: no mode given
    const char* message;   // a part of the error message, for Error
};

TEST(CommandLine, ActionsModeAndErrors)
{
    const Case cases[] = {
        {{}, Action::Run, nullptr, nullptr},
        {{"2"}, Action::Run, "2", nullptr},
        // The program itself reads the mode, as typed.
        {{"x7"}, Action::Run, "x7", nullptr},
        {{"--", "-3"}, Action::Run, "-3", nullptr},
        {{"--help"}, Action::Help, nullptr, nullptr},
        {{"-h", "2"}, Action::Help, "2", nullptr},
        {{"2", "--version"}, Action::Version, "2", nullptr},
        // Help says more than the version: asked for both, it wins in either order.
        {{"--version", "--help"}, Action::Help, nullptr, nullptr},
        {{"--help", "--version"}, Action::Help, nullptr, nullptr},
        {{"--bogus"}, Action::Error, nullptr, "unknown option --bogus"},
        {{"-x"}, Action::Error, nullptr, "unknown option -x"},
        {{"--hel"}, Action::Error, nullptr, "unknown option --hel"},
        {{"--helpme"}, Action::Error, nullptr, "unknown option --helpme"},
        {{"--help=yes"}, Action::Error, nullptr, "--help takes no value"},
        {{"1", "2"}, Action::Error, nullptr, "one mode only"},
        {{"--record", "walk.txt", "--force", "3"}, Action::Run, "3", nullptr},
        {{"--play=walk.txt"}, Action::Run, nullptr, nullptr},
        {{"--record"}, Action::Error, nullptr, "--record needs a value (FILE)"},
        {{"--record", "a.txt", "--play", "b.txt"},
         Action::Error,
         nullptr,
         "--record and --play cannot go together"},
        {{"--force", "2"}, Action::Error, nullptr, "--force goes with --record"},
        {{"--force", "--help"}, Action::Help, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) {
            joined += a + " ";
        }
        SCOPED_TRACE(joined);
        host::Options options;
        const host::ParseResult result = host::parseCommandLine(c.args, options);
        EXPECT_EQ(result.action, c.action);
        if (c.action == Action::Error) {
            EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
            continue;
        }
        ASSERT_EQ(options.mode.has_value(), c.mode != nullptr);
        if (c.mode != nullptr) {
            EXPECT_EQ(*options.mode, c.mode);
        }
    }
}

TEST(CommandLine, RecordingAndPlayingNameTheirFiles)
{
    host::Options record;
    EXPECT_EQ(host::parseCommandLine({"--record", "walk.txt", "--force"}, record).action, Action::Run);
    EXPECT_EQ(record.recordPath, "walk.txt");
    EXPECT_FALSE(record.playPath.has_value());
    EXPECT_TRUE(record.force);
    host::Options play;
    EXPECT_EQ(host::parseCommandLine({"--play", "walk.txt"}, play).action, Action::Run);
    EXPECT_EQ(play.playPath, "walk.txt");
    EXPECT_FALSE(play.recordPath.has_value());
    EXPECT_FALSE(play.force);
}

TEST(CommandLine, HelpNamesEveryOptionOfTheUsageLine)
{
    const std::string usage = host::usageLine();
    const std::string help = host::helpText();
    EXPECT_EQ(help.rfind(usage, 0), 0u) << "the help starts with the usage line";
    for (size_t at = usage.find("[--"); at != std::string::npos; at = usage.find("[--", at + 1)) {
        const size_t end = usage.find_first_of(" ]", at + 3);
        const std::string name = usage.substr(at + 1, end - at - 1);
        const bool listed = help.find("\n  " + name, usage.size()) != std::string::npos ||
                            help.find(", " + name, usage.size()) != std::string::npos;
        EXPECT_TRUE(listed) << name << " has no help line";
    }
}

}   // namespace
