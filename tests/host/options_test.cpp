/*
 * Checks how command-line arguments and the text of a settings file become one host::Options, and
 * how those options are turned back into text. The table tests give each row a fresh Options, so
 * no row sees what an earlier one set. Where one Options goes through the file reader and then the
 * command line, the order is the point: the later source wins, and whatever it does not mention
 * stays. The text from configText serves as the measure for many settings at once, as it must read
 * back without a message and print the same again. Tests that need real files build them in a
 * temporary folder, and the last tests hold the help text to the usage line and to the table of PC
 * keys.
 */
#include "host/window/options.h"

#include <gtest/gtest.h>

#include "tests/common/files.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using host::Action;

// Each argument is followed by one space, so an empty argument still shows in the label:
// {"--shots", ""} ends in two spaces. The result only names the row in a failure's trace.
std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args) {
        text += a + " ";
    }
    return text;
}

// A row for Action::Error must have a message, because it is handed to std::string::find, which
// cannot take a null pointer. Its mode is not looked at, since the loop leaves the row before that
// check.
struct Case {
    std::vector<std::string> args;
    Action action;
    const char* mode;      // nullptr: no mode given
    const char* message;   // a part of the error message, for Error
};

// The mode is compared as the text that was typed, not as a number, so "2x" has to come out as
// "2x" even though it runs mode 2.
TEST(CommandLine, ActionsModeAndErrors)
{
    // Some rows depend on each other for their meaning. "-x" is an unknown option, but after "--"
    // the "-3" is a mode and is refused for its range. "99" alone is an error, yet beside --help
    // it is kept, because help wins over the range check. The twenty nines are more than 64 bits
    // hold, and the message must still quote them as typed. The two rows with an empty folder name
    // expect two spaces in the message: nothing stands between them.
    const Case cases[] = {
        {{}, Action::Run, nullptr, nullptr},
        {{"2"}, Action::Run, "2", nullptr},
        // The program itself reads the mode, as typed, by the standard string-to-integer rule:
        // "x7" is mode 0, "2x" mode 2; a number outside the modes is refused before any window.
        {{"x7"}, Action::Run, "x7", nullptr},
        {{"2x"}, Action::Run, "2x", nullptr},
        {{"6"}, Action::Run, "6", nullptr},
        {{"7"}, Action::Error, nullptr, "mode 7 is not one of 0 to 6"},
        {{"99"}, Action::Error, nullptr, "mode 99 is not one of 0 to 6"},
        {{"99999999999999999999"}, Action::Error, nullptr, "mode 99999999999999999999 is not one of 0 to 6"},
        {{"--", "-3"}, Action::Error, nullptr, "mode -3 is not one of 0 to 6"},
        {{"--help", "99"}, Action::Help, "99", nullptr},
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
        {{"--data", "/opt/data", "--shots=pics", "2"}, Action::Run, "2", nullptr},
        {{"--data"}, Action::Error, nullptr, "--data needs a value (DIR)"},
        {{"--data="}, Action::Error, nullptr, "--data:  is not a folder's name"},
        {{"--shots", ""}, Action::Error, nullptr, "--shots:  is not a folder's name"},
    };
    // The options are new for each row, so a mode left by one row cannot satisfy the check of the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        host::Options options;
        const host::ParseResult result = host::parseCommandLine(c.args, options);
        EXPECT_EQ(result.action, c.action);
        // Only a part of the message is looked for, so wording around it may change without
        // touching the table. After an error the contents of the options are not checked at all.
        if (c.action == Action::Error) {
            EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
            continue;
        }
        // This has to be an ASSERT: the mode is dereferenced below, which is undefined for an
        // empty optional. A mismatch therefore ends the whole test, and the rows after it do not
        // run.
        ASSERT_EQ(options.mode.has_value(), c.mode != nullptr);
        if (c.mode != nullptr) {
            EXPECT_EQ(*options.mode, c.mode);
        }
    }
}

// Each direction has its own Options, so the path that must stay empty cannot have been filled by
// the other call.
TEST(CommandLine, RecordingAndPlayingNameTheirFiles)
{
    host::Options record;
    EXPECT_EQ(host::parseCommandLine({"--record", "walk.txt", "--force"}, record).action, Action::Run);
    // An empty optional compares unequal to any value, so this also fails when no path was stored,
    // and needs no has_value check first.
    EXPECT_EQ(record.recordPath, "walk.txt");
    EXPECT_FALSE(record.playPath.has_value());
    EXPECT_TRUE(record.force);
    host::Options play;
    EXPECT_EQ(host::parseCommandLine({"--play", "walk.txt"}, play).action, Action::Run);
    EXPECT_EQ(play.playPath, "walk.txt");
    EXPECT_FALSE(play.recordPath.has_value());
    EXPECT_FALSE(play.force);
}

// The two folders are accepted on the command line, refused in the file and left out of the
// printed settings, so saving the settings of a run does not carry its folders into later ones.
TEST(CommandLine, DataAndShotsFoldersAreOfOneRun)
{
    host::Options options;
    EXPECT_EQ(host::parseCommandLine({"--data", "../d", "--shots", "s"}, options).action, Action::Run);
    // The path is kept as typed; the "../" is not resolved while the arguments are parsed.
    EXPECT_EQ(options.dataPath, "../d");
    EXPECT_EQ(options.shotsPath, "s");
    // Not settings of the file: a run's folders are named on its command line.
    host::Options fromFile;
    // The second argument is the name that messages give for the file; nothing is opened here.
    // Each of the two lines is refused with a message of its own, hence the count of two.
    const std::vector<std::string> messages = host::readConfig("data = /d\nshots = /s\n", "f", fromFile);
    // An ASSERT, because the first message is indexed next.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("unknown setting \"data\""), std::string::npos) << messages[0];
    EXPECT_FALSE(fromFile.dataPath.has_value());
    // The search is for the bare word anywhere in the text, comment lines included. The word
    // "data" in any comment that configText writes would fail this line too.
    EXPECT_EQ(host::configText(options).find("data"), std::string::npos);
}

// Each setting's values as the command line and the file take them, and the settings in force
// printed back in the file's form.
struct ValueCase {
    // An empty list asks for the value in force when nothing is given, so those rows pin the
    // defaults.
    std::vector<std::string> args;
    const char* printed;   // the line of configText that must be there; nullptr: an error
};

// An accepted value is judged by the line it gives in configText, which covers parsing and
// printing together: --mouse-walk=no is taken and comes out as "off".
TEST(CommandLine, SettingsAndTheirValues)
{
    // The window rows stand on both sides of the limits: 64 and 16384 are taken, 63 and 16385 are
    // not. For the sensitivity, 0x10 and 1e2 would be 16 and 100, both within range, so they are
    // refused for their notation and not for their size. When an option is repeated the last one
    // counts, as with --fullscreen followed by --fullscreen=no. In "--bind=Numpad5 = turn-around"
    // the first equals sign ends the option's name and the second parts the two keys.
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
            // The value is what follows the first equals sign of the last argument, or all of it
            // if there is none: "--fullscreen=maybe" gives "maybe", and "Sharp" stays whole. For a
            // bind row this is the PC key's side, so "Keyw=up" looks for "up" although the host
            // key is the wrong part.
            const std::string value =
                last.find('=') == std::string::npos ? last : last.substr(last.find('=') + 1);
            EXPECT_NE(result.message.find(value), std::string::npos) << result.message;
            continue;
        }
        EXPECT_EQ(result.action, Action::Run) << result.message;
        // The line breaks on both sides make this a match of a whole line. Without the closing
        // one, "mouse-sensitivity = 1" would also be found in a line that says 1.5. It also means
        // that no setting may stand on the very first line of the text.
        EXPECT_NE(host::configText(options).find("\n" + std::string(c.printed) + "\n"), std::string::npos)
            << host::configText(options);
    }
}

// A mode argument that is not a plain number runs a mode all the same, and a line says which.
TEST(CommandLine, AModeArgumentThatIsNoPlainNumberIsNamedWithTheModeItRuns)
{
    // A plain number here is digits only. "02" passes, while " 3" and "+6" get a note although
    // they read as 3 and 6. Text with no leading number, the empty argument included, is read as
    // mode 0. The escape byte in the last row must appear as the four characters \x1B, so that the
    // note cannot drive the terminal it is printed on.
    const struct {
        const char* argument;
        const char* note;   // empty: none
    } cases[] = {
        {"2", ""},
        {"02", ""},
        {"foo", "the mode argument \"foo\" is not a plain number; it is read as mode 0 (256x240)"},
        {"2x", "the mode argument \"2x\" is not a plain number; it is read as mode 2 (320x200)"},
        {" 3", "the mode argument \" 3\" is not a plain number; it is read as mode 3 (320x240)"},
        {"+6", "the mode argument \"+6\" is not a plain number; it is read as mode 6 (400x300)"},
        {"", "the mode argument \"\" is not a plain number; it is read as mode 0 (256x240)"},
        {"4\x1b[2J", "the mode argument \"4\\x1B[2J\" is not a plain number; it is read as mode 4 (360x270)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // An empty note means there is nothing to say, so the caller can tell the two outcomes
        // apart by the text alone.
        EXPECT_EQ(host::modeArgumentNote(c.argument), c.note);
    }
}

// What --play would take to the menu, or to a failure inside the program, is refused first.
TEST(CommandLine, APlayedScriptMustHoldEventsAndNameAMode)
{
    // The text must be one that parseScript accepts, since the result is dereferenced at once.
    // Empty and comment-only texts count as accepted: they give a script without events, which is
    // what checkPlayable has to refuse.
    auto scriptOf = [](const std::string& text) {
        std::istringstream in(text);
        host::ScriptError error;
        return *host::parseScript(in, error);
    };
    // The first line carries the mode, so a script that starts with it needs none on the command
    // line. Without an event after it, it is still refused.
    const std::string recording = "# velmora 1.0 recording, mode 3 (320x240)\n";
    const struct {
        const char* what;
        std::string text;
        const char* mode;   // on the command line, or nullptr
        std::string refusal;
    } cases[] = {
        {"a recording", recording + "5 key tap f\n", nullptr, ""},
        {"an empty file", "", nullptr, "w.txt: no events to play"},
        {"comments only", "# a walk\n\n# to come\n", nullptr, "w.txt: no events to play"},
        {"a recording without events", recording, nullptr, "w.txt: no events to play"},
        {"a script without the first line", "5 key tap f\n", nullptr,
         "w.txt: not a recording: its first line names no mode (give one: --play w.txt 2)"},
        {"a script with a mode given", "5 key tap f\n", "2", ""},
        {"a recording of mode 99", "# velmora 1.0 recording, mode 99 (320x240)\n5 key tap f\n", nullptr,
         "w.txt line 1: mode 99 is not one of 0 to 6"},
        {"a recording of mode 99 with a mode given", "# velmora 1.0 recording, mode 99 (x)\n5 key tap f\n",
         "2", ""},
    };
    // A mode on the command line comes before the one in the script's first line. That is why the
    // mode 99 recording is refused by itself but plays when mode 2 is given: the 99 is then not
    // checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::Options options;
        if (c.mode != nullptr) {
            options.mode = c.mode;
        }
        EXPECT_EQ(host::checkPlayable("w.txt", scriptOf(c.text), options), c.refusal);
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
    // The whole list is compared, so an extra message, a missing one or a change of order fails,
    // not only different wording.
    EXPECT_EQ(messages, expected);
    // The good lines hold; the bad ones changed nothing.
    EXPECT_EQ(options.scale, host::ScaleMode::Integer);
    EXPECT_EQ(options.windowWidth, 1000);
    EXPECT_EQ(options.windowHeight, 700);
    EXPECT_FALSE(options.fullscreen);
    EXPECT_FALSE(options.vsync);
    EXPECT_DOUBLE_EQ(options.mouseSensitivity, 3.0);
    // The setting is named for the negative and the field for the positive: "no-mouse-grab = yes"
    // has to store false.
    EXPECT_FALSE(options.mouseGrab);
}

// Lines that would mislead a reader or a terminal: a NUL, a byte-order mark, control bytes.
TEST(ConfigFile, NulsMarksAndControlBytesAreHandledAndQuoted)
{
    // The two texts with a NUL give their length, as a string built from the literal alone would
    // end at that byte. "scale = integer" is 15 bytes, the NUL 1, "junk" 4 and the line break 1,
    // together 21; the second text is 17 in the same way. A line that holds a NUL is refused
    // whole, so the scale stays at its default, Sharp. The byte-order mark is dropped only at the
    // very start; on a later line it is part of the key.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> messages;
        host::ScaleMode scale;
    } cases[] = {
        {"a NUL in a value",
         std::string("scale = integer\0junk\n", 21),
         {"c:1: holds a NUL byte: \"scale = integer\\x00junk\""},
         host::ScaleMode::Sharp},
        {"a NUL in a key",
         std::string("sc\0ale = integer\n", 17),
         {"c:1: holds a NUL byte: \"sc\\x00ale = integer\""},
         host::ScaleMode::Sharp},
        {"a byte-order mark", "\xEF\xBB\xBFscale = integer\n", {}, host::ScaleMode::Integer},
        {"a mark not at the start",
         "vsync = on\n\xEF\xBB\xBFscale = integer\n",
         {"c:2: unknown setting \"\\xEF\\xBB\\xBFscale\""},
         host::ScaleMode::Sharp},
        {"an escape sequence in a key",
         "\x1b]0;owned\x07 = 1\n",
         {"c:1: unknown setting \"\\x1B]0;owned\\x07\""},
         host::ScaleMode::Sharp},
        {"an escape sequence in a value",
         "scale = \x1b[2J\n",
         {"c:1: scale = \\x1B[2J: the value is not sharp, integer or nearest"},
         host::ScaleMode::Sharp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::Options options;
        // The messages must hold the bytes in their \x form, never raw, so printing one cannot
        // send an escape sequence to the terminal.
        EXPECT_EQ(host::readConfig(c.text, "c", options), c.messages);
        EXPECT_EQ(options.scale, c.scale);
    }
}

// A settings file that is there but cannot be used is said, never taken for no file.
TEST(ConfigFile, WhatStandsAtTheFilesNameIsSaid)
{
    // One folder serves all rows and is emptied before each, so the rows do not depend on their
    // order.
    kit::TempDir dir;
    const std::string conf = dir.file("velmora.conf");
    const struct {
        const char* what;
        // Builds what stands at the settings file's path for this row; the first row leaves the
        // path empty, which is no error and gives no message.
        std::function<void()> make;
        std::string message;   // empty: no message
    } cases[] = {
        {"no file", [] {}, ""},
        {"a file", [&] { dir.write("velmora.conf", std::string("scale = nearest\n")); }, ""},
        {"a link to a file",
         [&] {
             // A relative link target is resolved from the folder of the link, so "real.conf" is
             // found beside it whatever the working directory is.
             dir.write("real.conf", std::string("scale = nearest\n"));
             std::filesystem::create_symlink("real.conf", conf);
         },
         ""},
        {"a link to nothing", [&] { std::filesystem::create_symlink("gone.conf", conf); },
         conf + ": a symbolic link to nothing; the settings in it are not used"},
        {"a link loop",
         [&] {
             // The two links name each other. The first is made while its target does not exist
             // yet, which is allowed, because making a link does not look at the target.
             std::filesystem::create_symlink("velmora.conf", dir.file("other.conf"));
             std::filesystem::create_symlink("other.conf", conf);
         },
         conf + ": a symbolic link that leads round in a loop; the settings in it are not used"},
        {"a folder", [&] { std::filesystem::create_directory(conf); },
         conf + ": not a regular file; the settings in it are not used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, create_symlink would throw on a name left by the row before. remove_all
        // deletes a link itself and does not follow it, so the dangling link and the loop are
        // cleared like plain files.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            std::filesystem::remove_all(entry.path());
        }
        c.make();
        host::Options options;
        const std::vector<std::string> messages = host::readConfigFile(conf, options);
        // A row without a message expects an empty list, which is not the same as a list with one
        // empty string.
        EXPECT_EQ(messages,
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
}

// Saving never writes through a link nor over what is not a file.
TEST(ConfigFile, SavingReplacesOnlyARegularFile)
{
    // Runs two saves to the same path: the first meets a link and must fail, the second meets no
    // file there and must succeed.
    kit::TempDir dir;
    const std::string conf = dir.file("velmora.conf");
    dir.write("real.conf", std::string("scale = nearest\n"));
    std::filesystem::create_symlink("real.conf", conf);
    host::Options options;
    std::string error;
    EXPECT_FALSE(host::saveConfig(conf, options, error));
    EXPECT_EQ(error, conf + ": is a symbolic link, not a regular file; it is left as it is");
    // This removes the link and leaves real.conf, which is needed at the end.
    std::filesystem::remove(conf);
    // A file already standing under the settings file's name with ".part" added must not stop the
    // save.
    dir.write("velmora.conf.part", std::string("a leftover"));
    ASSERT_TRUE(host::saveConfig(conf, options, error)) << error;
    host::Options read;
    EXPECT_TRUE(host::readConfigFile(conf, read).empty());
    // The saved options have the default scale, sharp, so "nearest" can only be the line written
    // at the start: neither save reached the link's target.
    std::ifstream real(dir.file("real.conf"));
    std::string line;
    std::getline(real, line);
    EXPECT_EQ(line, "scale = nearest");
}

// Goes from arguments to options, to text, and back to options. Comparing the two texts covers
// each setting that configText prints without naming them one by one.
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

    // The command line is applied to the options already read from the file, the order that lets
    // it win. Settings it does not name must keep the file's values.
    ASSERT_EQ(host::parseCommandLine({"--scale", "sharp", "--fullscreen=no"}, read).action, Action::Run);
    EXPECT_EQ(read.scale, host::ScaleMode::Sharp);
    EXPECT_FALSE(read.fullscreen);
    EXPECT_EQ(read.windowWidth, 800);   // the file's, where the command line says nothing
}

// Bind lines in the file: "bind HOSTKEY = PCKEY[, PCKEY]".
TEST(ConfigFile, BindLines)
{
    // A row with a message also expects that no binding was stored; a row with a binding in force
    // expects no message.
    struct BindCase {
        const char* line;
        const char* message;   // the whole message for a bad line or a note; nullptr: none
        const char* inForce;   // a binding in force afterwards (bindingsInForce's text); or nullptr
    };
    // Each row is a text of one line without a line break at its end, so the reader must also take
    // an unfinished last line. A tab parts "bind" from the key as well as a space does. One bad
    // name refuses the whole line: "up,,down" does not bind up and down and skip the gap.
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
            // The streamed part is evaluated only when the check fails, and then the list is not
            // empty, so front() has an element to return.
            EXPECT_TRUE(messages.empty()) << messages.front();
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
            EXPECT_TRUE(options.bindings.empty());
        }
        if (c.inForce != nullptr) {
            // options.bindings holds just what the bind lines said. The bindings that count are
            // those laid over the chosen key set, so the search is made in the combined list.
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
    // Three lines leave two bindings: the second KeyW takes over the place of the first, so it is
    // still at index 0, before KeyQ.
    host::Options options;
    const std::vector<std::string> messages =
        host::readConfig("bind KeyW = up\nbind KeyQ = left\nbind KeyW = floor\n", "f", options);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "f:3: KeyW is bound again: KeyW = floor replaces KeyW = up (the later binding wins)");
    ASSERT_EQ(options.bindings.all().size(), 2u);
    EXPECT_EQ(host::Bindings::text(options.bindings.all()[0]), "KeyW = floor");
    // The note about the file was returned with the messages. If it were also in options.notes, a
    // caller that prints both would say it twice.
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
    // Starts from a key set other than the default, with one bind line for a key the set already
    // uses and one for a mouse button.
    host::Options saved;
    ASSERT_EQ(host::parseCommandLine({"--keys", "wasd", "--bind", "KeyW=floor", "--bind",
                                      "MouseLeft=up,eye-up", "--mouse-walk=no"},
                                     saved)
                  .action,
              Action::Run);
    const std::string text = host::configText(saved);
    // The lines with # list the bindings in force, from the key set as well as the bind lines:
    // KeyA, KeyK and PadY were named by no argument here. "up,eye-up" is printed with a space
    // after the comma.
    for (const char* line : {"\nkeys = wasd\n", "\nmouse-walk = off\n", "\nbind KeyW = floor\n",
                             "\nbind MouseLeft = up, eye-up\n", "\n#   KeyW = floor\n",
                             "\n#   KeyA = strafe-left\n", "\n#   KeyK = sky\n", "\n#   PadY = esc\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " not in\n" << text;
    }
    // The set's own W is replaced, not listed beside the bind line's.
    EXPECT_EQ(text.find("#   KeyW = up"), std::string::npos) << text;
    host::Options read;
    // The commented bindings must stay comments on reading. Taken as bind lines, they would appear
    // as bindings of the user's own and the text below would differ.
    EXPECT_TRUE(host::readConfig(text, "velmora.conf", read).empty());
    EXPECT_EQ(host::configText(read), text);
}

// Every setting the file holds, written and read back, is the value it was: the values at the
// edges of what each setting takes, then random ones of every row.
TEST(ConfigFile, EveryValueWrittenReadsBackToTheSameValue)
{
    // These values need either many digits or many leading zeros, where a fixed number of decimals
    // or an exponent form would lose the value or give text that the reader refuses.
    const struct {
        const char* what;
        double sensitivity;
    } edges[] = {
        {"a hundred-thousandth, which %g wrote as 1e-05", 0.00001},
        {"more digits than %g's six", 1.23456789},
        {"the smallest double", 4.9406564584124654e-324},
        {"just above 0", 1e-300},
        {"the largest", 100.0},
        {"just under the largest", 99.999999999999986},
        {"a third", 1.0 / 3.0},
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(e.what);
        host::Options saved;
        saved.mouseSensitivity = e.sensitivity;
        host::Options read;
        const std::string text = host::configText(saved);
        EXPECT_EQ(host::readConfig(text, "velmora.conf", read), std::vector<std::string>{}) << text;
        // Exact equality is meant: EXPECT_DOUBLE_EQ allows a few units in the last place and would
        // let a lost digit pass.
        EXPECT_EQ(read.mouseSensitivity, e.sensitivity) << text;
    }

    // The seed is fixed and the standard defines this generator's sequence, so a failing round
    // comes back on every run.
    std::mt19937_64 random(23);
    const host::ScaleMode scales[] = {host::ScaleMode::Sharp, host::ScaleMode::Integer,
                                      host::ScaleMode::Nearest};
    for (int round = 0; round < 2000; ++round) {
        host::Options saved;
        saved.scale = scales[random() % 3];
        // Both limits can be drawn: 16384 - 64 + 1 is 16321, so the remainder runs from 0 to 16320
        // and the width from 64 to 16384.
        saved.windowWidth = 64 + static_cast<int>(random() % (16384 - 64 + 1));
        saved.windowHeight = 64 + static_cast<int>(random() % (16384 - 64 + 1));
        saved.fullscreen = random() % 2 == 1;
        saved.vsync = random() % 2 == 1;
        saved.mouseGrab = random() % 2 == 1;
        saved.stats = random() % 2 == 1;
        saved.mouseWalk = random() % 2 == 1;
        saved.keys = random() % 2 == 1 ? host::KeySet::Wasd : host::KeySet::Pc;
        // Any double above 0 and at most 100, from its bits: every exponent is as likely.
        double v = 0.0;
        // Draws again until the value is in range. The condition is written as a negation because
        // a NaN fails every comparison and so is drawn again, as are zero, infinity and anything
        // above 100. 100 lies between 2^6 and 2^7, near the middle of the exponents, so about half
        // of the draws pass.
        do {
            // The mask clears the sign bit, so no draw is spent on a negative number.
            const uint64_t bits = random() & 0x7FFFFFFFFFFFFFFFull;
            std::memcpy(&v, &bits, sizeof v);
        } while (!(v > 0.0 && v <= 100.0));
        saved.mouseSensitivity = v;
        host::Options read;
        const std::string text = host::configText(saved);
        // ASSERT ends the test at the first round that differs, rather than repeating one fault up
        // to 2000 times.
        ASSERT_EQ(host::readConfig(text, "velmora.conf", read), std::vector<std::string>{}) << text;
        ASSERT_EQ(read.mouseSensitivity, saved.mouseSensitivity) << text;
        ASSERT_EQ(read.scale, saved.scale);
        ASSERT_EQ(read.windowWidth, saved.windowWidth);
        ASSERT_EQ(read.windowHeight, saved.windowHeight);
        ASSERT_EQ(read.fullscreen, saved.fullscreen);
        ASSERT_EQ(read.vsync, saved.vsync);
        ASSERT_EQ(read.mouseGrab, saved.mouseGrab);
        ASSERT_EQ(read.stats, saved.stats);
        ASSERT_EQ(read.mouseWalk, saved.mouseWalk);
        ASSERT_EQ(read.keys, saved.keys);
        // Comparing the texts last also covers what is not compared field by field, such as the
        // bindings.
        ASSERT_EQ(host::configText(read), text);
    }
}

TEST(CommandLine, HelpNamesEveryOptionOfTheUsageLine)
{
    const std::string usage = host::usageLine();
    const std::string help = host::helpText();
    // rfind with position 0 can match only at the very start, so this asks whether the help begins
    // with the usage line.
    EXPECT_EQ(help.rfind(usage, 0), 0u) << "the help starts with the usage line";
    // Only an option that directly follows an opening bracket is picked up, so one that stands
    // later inside the same brackets is not checked.
    for (size_t at = usage.find("[--"); at != std::string::npos; at = usage.find("[--", at + 1)) {
        // For a piece such as "[--scale MODE]" at index 0, the search from 3 stops at the space at
        // 8, and the name is the 7 characters from index 1: "--scale".
        const size_t end = usage.find_first_of(" ]", at + 3);
        const std::string name = usage.substr(at + 1, end - at - 1);
        // The search starts behind the usage line, which holds every one of these names and would
        // make the check pass by itself. An option may begin its help line or follow another
        // spelling and a comma.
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
        // The space in front and the separator behind make it a whole word: "up" must not count as
        // listed because "eye-up" is.
        const bool listed = help.find(" " + name + " ") != std::string::npos ||
                            help.find(" " + name + "\n") != std::string::npos ||
                            help.find(" " + name + ";") != std::string::npos;
        EXPECT_TRUE(listed) << name;
    }
    EXPECT_NE(help.find("  wasd  W and S walk"), std::string::npos);
    EXPECT_NE(help.find("--bind KEY=PC"), std::string::npos);
}

}   // namespace
