#include "host/window/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::Action;

std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args) {
        text += a + " ";
    }
    return text;
}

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
        {{"--force", "2"}, Action::Error, nullptr, "--force goes with --record or --play"},
        {{"--play", "walk.txt", "--force"}, Action::Run, nullptr, nullptr},
        {{"--level", "maze.lvl", "--watch", "2"}, Action::Run, "2", nullptr},
        {{"--watch", "2"}, Action::Error, nullptr, "--watch goes with --level"},
        {{"--level"}, Action::Error, nullptr, "--level needs a value (FILE)"},
        {{"--force", "--help"}, Action::Help, nullptr, nullptr},
        {{"--scale"}, Action::Error, nullptr, "--scale needs a value (MODE)"},
        {{"--print-config", "--save-config"}, Action::PrintConfig, nullptr, nullptr},
        {{"--save-config", "3"}, Action::SaveConfig, "3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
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

// Each setting's values as the command line and the file take them, and the settings in force
// printed back in the file's form.
struct ValueCase {
    std::vector<std::string> args;
    const char* printed;   // the line of configText that must be there; nullptr: an error
};

TEST(CommandLine, SettingsAndTheirValues)
{
    const ValueCase cases[] = {
        {{}, "scale = sharp"},
        {{"--scale", "integer"}, "scale = integer"},
        {{"--scale=nearest"}, "scale = nearest"},
        {{"--scale", "Sharp"}, nullptr},
        {{}, "window = 960x720"},
        {{"--window", "1000x700"}, "window = 1000x700"},
        {{"--window", "64x16384"}, "window = 64x16384"},
        {{"--window", "63x700"}, nullptr},
        {{"--window", "1000x16385"}, nullptr},
        {{"--window", "1000"}, nullptr},
        {{"--window", "+1000x700"}, nullptr},
        {{"--window", "1000x700x3"}, nullptr},
        {{"--window", "99999999999x700"}, nullptr},
        {{}, "fullscreen = no"},
        {{"--fullscreen"}, "fullscreen = yes"},
        {{"--fullscreen", "--fullscreen=no"}, "fullscreen = no"},
        {{"--fullscreen=maybe"}, nullptr},
        {{}, "vsync = off"},
        {{"--vsync", "on"}, "vsync = on"},
        {{"--vsync", "sometimes"}, nullptr},
        {{}, "mouse-sensitivity = 1"},
        {{"--mouse-sensitivity", "2.5"}, "mouse-sensitivity = 2.5"},
        {{"--mouse-sensitivity", "0.25"}, "mouse-sensitivity = 0.25"},
        {{"--mouse-sensitivity", "0"}, nullptr},
        {{"--mouse-sensitivity", "-1"}, nullptr},
        {{"--mouse-sensitivity", "101"}, nullptr},
        {{"--mouse-sensitivity", "inf"}, nullptr},
        {{"--mouse-sensitivity", "nan"}, nullptr},
        {{"--mouse-sensitivity", "0x10"}, nullptr},
        {{"--mouse-sensitivity", "1e2"}, nullptr},
        {{"--mouse-sensitivity", "2,5"}, nullptr},
        {{}, "no-mouse-grab = no"},
        {{"--no-mouse-grab"}, "no-mouse-grab = yes"},
        {{}, "stats = no"},
        {{"--stats"}, "stats = yes"},
        {{}, "mouse-walk = on"},
        {{"--mouse-walk=no"}, "mouse-walk = off"},
        {{"--mouse-walk=off"}, "mouse-walk = off"},
        {{"--mouse-walk=sideways"}, nullptr},
        {{}, "keys = pc"},
        {{"--keys", "wasd"}, "keys = wasd"},
        {{"--keys=WASD"}, nullptr},
        {{"--keys", "arrows"}, nullptr},
        {{"--bind", "KeyW=up"}, "bind KeyW = up"},
        {{"--bind=Numpad5 = turn-around"}, "bind Numpad5 = turn-around"},
        {{"--bind", "MouseMiddle=floor,sky"}, "bind MouseMiddle = floor, sky"},
        {{"--bind", "PadA=none"}, "bind PadA = none"},
        {{"--bind", "ShiftLeft=up", "--bind", "ShiftLeft=down"}, "bind ShiftLeft = down"},
        {{"--bind", "KeyW"}, nullptr},
        {{"--bind", "Keyw=up"}, nullptr},
        {{"--bind", "KeyW=jump"}, nullptr},
        {{"--bind", "F12=floor"}, nullptr},
        {{"--bind", "KeyW=up,"}, nullptr},
        {{"--bind", "KeyW=up,none"}, nullptr},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(joined(c.args));
        host::Options options;
        const host::ParseResult result = host::parseCommandLine(c.args, options);
        if (c.printed == nullptr) {
            EXPECT_EQ(result.action, Action::Error);
            // The message names the value that is wrong.
            const std::string& last = c.args.back();
            const std::string value =
                last.find('=') == std::string::npos ? last : last.substr(last.find('=') + 1);
            EXPECT_NE(result.message.find(value), std::string::npos) << result.message;
            continue;
        }
        EXPECT_EQ(result.action, Action::Run) << result.message;
        EXPECT_NE(host::configText(options).find("\n" + std::string(c.printed) + "\n"), std::string::npos)
            << host::configText(options);
    }
}

TEST(ConfigFile, ReadsItsLinesAndNamesEveryBadOne)
{
    host::Options options;
    const std::vector<std::string> messages =
        host::readConfig("# my settings\n"
                         "\n"
                         "scale = integer\n"
                         "  window=1000x700  \r\n"
                         "fullscreen\n"
                         "vsync = on # the monitor tears\n"
                         "colour = blue\n"
                         "help = yes\n"
                         "mouse-sensitivity =\n"
                         "mouse-sensitivity = 3\n"
                         "no-mouse-grab = yes\n",
                         "/home/u/.config/velmora/velmora.conf", options);
    const std::vector<std::string> expected = {
        "/home/u/.config/velmora/velmora.conf:5: not a key = value line",
        "/home/u/.config/velmora/velmora.conf:6: vsync = on # the monitor tears: the value is neither on nor "
        "off",
        "/home/u/.config/velmora/velmora.conf:7: unknown setting \"colour\"",
        "/home/u/.config/velmora/velmora.conf:8: unknown setting \"help\"",
        "/home/u/.config/velmora/velmora.conf:9: mouse-sensitivity has no value",
    };
    EXPECT_EQ(messages, expected);
    // The good lines hold; the bad ones changed nothing.
    EXPECT_EQ(options.scale, host::ScaleMode::Integer);
    EXPECT_EQ(options.windowWidth, 1000);
    EXPECT_EQ(options.windowHeight, 700);
    EXPECT_FALSE(options.fullscreen);
    EXPECT_FALSE(options.vsync);
    EXPECT_DOUBLE_EQ(options.mouseSensitivity, 3.0);
    EXPECT_FALSE(options.mouseGrab);
}

TEST(ConfigFile, WhatIsPrintedReadsBackToTheSameSettingsAndTheCommandLineWins)
{
    host::Options saved;
    ASSERT_EQ(host::parseCommandLine({"--scale", "nearest", "--window", "800x600", "--fullscreen", "--vsync",
                                      "on", "--mouse-sensitivity", "0.5", "--no-mouse-grab", "--stats"},
                                     saved)
                  .action,
              Action::Run);
    host::Options read;
    EXPECT_TRUE(host::readConfig(host::configText(saved), "velmora.conf", read).empty());
    EXPECT_EQ(host::configText(read), host::configText(saved));

    ASSERT_EQ(host::parseCommandLine({"--scale", "sharp", "--fullscreen=no"}, read).action, Action::Run);
    EXPECT_EQ(read.scale, host::ScaleMode::Sharp);
    EXPECT_FALSE(read.fullscreen);
    EXPECT_EQ(read.windowWidth, 800);   // the file's, where the command line says nothing
}

// Bind lines in the file: "bind HOSTKEY = PCKEY[, PCKEY]".
TEST(ConfigFile, BindLines)
{
    struct BindCase {
        const char* line;
        const char* message;   // the whole message for a bad line or a note; nullptr: none
        const char* inForce;   // a binding in force afterwards (bindingsInForce's text); or nullptr
    };
    const BindCase cases[] = {
        {"bind KeyW = up", nullptr, "KeyW = up"},
        {"bind\tSpace = floor, sky", nullptr, "Space = floor, sky"},
        {"bind ArrowUp=strafe-left", nullptr, "ArrowUp = strafe-left"},
        {"bind MouseRight = esc", nullptr, "MouseRight = esc"},
        {"bind PadStart = help", nullptr, "PadStart = help"},
        {"bind PadA = none", nullptr, "PadA = none"},
        {"bind Numpad5 = kp-plus", nullptr, "Numpad5 = kp-plus"},
        {"bind keyw = up",
         "f:1: bind keyw = up: the value names no host key, mouse button or pad button \"keyw\" "
         "(keys by their KeyboardEvent.code names: KeyW, ShiftLeft, Numpad5)",
         nullptr},
        {"bind KeyW = walk", "f:1: bind KeyW = walk: the value names no PC key \"walk\" (--help lists them)",
         nullptr},
        {"bind KeyW =", "f:1: bind KeyW has no value", nullptr},
        {"bind = KeyW", "f:1: bind = KeyW: the value is not HOSTKEY=PCKEY", nullptr},
        {"bind KeyW = up,,down", "f:1: bind KeyW = up,,down: the value has an empty PC key name", nullptr},
        {"binds KeyW = up", "f:1: unknown setting \"binds KeyW\"", nullptr},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.line);
        host::Options options;
        const std::vector<std::string> messages = host::readConfig(c.line, "f", options);
        if (c.message == nullptr) {
            EXPECT_TRUE(messages.empty()) << messages.front();
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
            EXPECT_TRUE(options.bindings.empty());
        }
        if (c.inForce != nullptr) {
            const host::Bindings inForce = host::bindingsInForce(options.keys, options.bindings);
            bool found = false;
            for (const host::Binding& b : inForce.all()) {
                found = found || host::Bindings::text(b) == c.inForce;
            }
            EXPECT_TRUE(found) << c.inForce;
        }
    }
}

// The same key bound twice: the later binding wins, and that is said once, where it happens.
TEST(ConfigFile, AKeyBoundTwiceTakesTheLaterBindingAndSaysSoOnce)
{
    host::Options options;
    const std::vector<std::string> messages =
        host::readConfig("bind KeyW = up\nbind KeyQ = left\nbind KeyW = floor\n", "f", options);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "f:3: KeyW is bound again: KeyW = floor replaces KeyW = up (the later binding wins)");
    ASSERT_EQ(options.bindings.all().size(), 2u);
    EXPECT_EQ(host::Bindings::text(options.bindings.all()[0]), "KeyW = floor");
    EXPECT_TRUE(options.notes.empty());

    // On the command line, over the file: the note waits in the options for the caller.
    ASSERT_EQ(host::parseCommandLine({"--bind", "KeyW=sky"}, options).action, Action::Run);
    ASSERT_EQ(options.notes.size(), 1u);
    EXPECT_NE(options.notes[0].find("KeyW = sky replaces KeyW = floor"), std::string::npos);
}

// What is printed and saved: the bind lines, which read back to the same bindings, and every
// binding in force as a comment.
TEST(ConfigFile, BindingsPrintedReadBackAndShowWhatIsInForce)
{
    host::Options saved;
    ASSERT_EQ(host::parseCommandLine({"--keys", "wasd", "--bind", "KeyW=floor", "--bind",
                                      "MouseLeft=up,eye-up", "--mouse-walk=no"},
                                     saved)
                  .action,
              Action::Run);
    const std::string text = host::configText(saved);
    for (const char* line : {"\nkeys = wasd\n", "\nmouse-walk = off\n", "\nbind KeyW = floor\n",
                             "\nbind MouseLeft = up, eye-up\n", "\n#   KeyW = floor\n",
                             "\n#   KeyA = strafe-left\n", "\n#   KeyK = sky\n", "\n#   PadY = esc\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " not in\n" << text;
    }
    // The set's own W is replaced, not listed beside the bind line's.
    EXPECT_EQ(text.find("#   KeyW = up"), std::string::npos) << text;
    host::Options read;
    EXPECT_TRUE(host::readConfig(text, "velmora.conf", read).empty());
    EXPECT_EQ(host::configText(read), text);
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

// Every PC key a binding can name is in the help, with the two sets.
TEST(CommandLine, HelpListsThePcKeysAndTheSets)
{
    const std::string help = host::helpText();
    for (const host::PcKey& k : host::pcKeys()) {
        const std::string name = k.name;
        const bool listed = help.find(" " + name + " ") != std::string::npos ||
                            help.find(" " + name + "\n") != std::string::npos ||
                            help.find(" " + name + ";") != std::string::npos;
        EXPECT_TRUE(listed) << name;
    }
    EXPECT_NE(help.find("  wasd  W and S walk"), std::string::npos);
    EXPECT_NE(help.find("--bind KEY=PC"), std::string::npos);
}

}   // namespace
