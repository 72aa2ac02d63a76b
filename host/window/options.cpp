// The settings of the window front end: its rows of the command line's table
// (host/shared/option_table.h), and the configuration file, which has the same names.

#include "host/window/options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "display/modes.h"
#include "support/output_file.h"
#include "support/printable.h"

namespace host {

namespace {

// Turns text into Options and back through one table, whose rows tie an option's name to a
// function that parses and stores a value and to one that prints it. The command line goes through
// parseCommandLine, which then checks how the options combine; the settings file goes through
// readConfigFile to readConfig, which looks up a row for each setting line. configText walks the
// same rows the other way, and saveConfig writes its text. A row without a print function belongs
// to a command or a single run: the file reader refuses it and configText leaves it out.
constexpr int kMinWindowSide = 64;
constexpr int kMaxWindowSide = 16384;
constexpr double kMaxMouseSensitivity = 100.0;
// A configuration file is a few lines; anything far larger is not one.
constexpr std::uintmax_t kMaxConfigBytes = 64 * 1024;

using Row = OptionRow<Options>;
using option::flag;
using option::yes;
using option::yesNo;

// options.scale is written only once the name is known, so a refused value leaves the earlier one
// in force. why gets just the end of a sentence, because the caller puts the start before it:
// readConfig makes "scale = soft: the value is not sharp, integer or nearest".
bool setScale(const char* value, Options& options, std::string& why)
{
    const std::optional<ScaleMode> mode = scaleModeFromName(value);
    if (!mode.has_value()) {
        why = "is not sharp, integer or nearest";
        return false;
    }
    options.scale = *mode;
    return true;
}

std::string printScale(const Options& options)
{
    return scaleModeName(options.scale);
}

// Digits only, no sign or blanks, within the bounds.
bool side(const std::string& text, int& into)
{
    // These tests are what make stoi below unable to throw: there is at least one digit, nothing
    // but digits, and at most 99999, which fits an int. Leading zeros count towards the five, so
    // 00064 is 64 but 000064 is refused.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int v = std::stoi(text);
    if (v < kMinWindowSide || v > kMaxWindowSide) {
        return false;
    }
    into = v;
    return true;
}

// Splits at the first x: 960x720 gives 960 and 720. A second x stays in the right half, where
// side() refuses it as no digit. Both sides go into locals first, so a bad height does not leave a
// new width behind in options.
bool setWindow(const char* value, Options& options, std::string& why)
{
    const std::string v = value;
    const size_t x = v.find('x');
    int w = 0;
    int h = 0;
    if (x == std::string::npos || !side(v.substr(0, x), w) || !side(v.substr(x + 1), h)) {
        why = "is not WIDTHxHEIGHT with each side from " + std::to_string(kMinWindowSide) + " to " +
              std::to_string(kMaxWindowSide);
        return false;
    }
    options.windowWidth = w;
    options.windowHeight = h;
    return true;
}

std::string printWindow(const Options& options)
{
    return std::to_string(options.windowWidth) + "x" + std::to_string(options.windowHeight);
}

bool setFullscreen(const char* value, Options& options, std::string& why)
{
    return flag(value, options.fullscreen, why);
}

std::string printFullscreen(const Options& options)
{
    return yes(options.fullscreen);
}

bool setVsync(const char* value, Options& options, std::string& why)
{
    const std::optional<bool> v = yesNo(value);
    if (!v.has_value()) {
        why = "is neither on nor off";
        return false;
    }
    options.vsync = *v;
    return true;
}

std::string printVsync(const Options& options)
{
    return options.vsync ? "on" : "off";
}

bool setMouseSensitivity(const char* value, Options& options, std::string& why)
{
    return option::factor(value, kMaxMouseSensitivity, options.mouseSensitivity, why);
}

// The shortest decimal that reads back to the same double, in the plain form the reader takes
// (never an exponent: 0.00001, not 1e-05). The smallest double has 324 decimals.
std::string printMouseSensitivity(const Options& options)
{
    char text[400];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, options.mouseSensitivity, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the end of the text is r.ptr. If the conversion
    // failed, the range is empty and so is the result.
    return std::string(text, r.ec == std::errc{} ? r.ptr : text);
}

// The option is named in the negative and the field in the positive, so no-mouse-grab = yes stores
// mouseGrab as false; printNoMouseGrab turns it round again for the file. The local keeps
// mouseGrab as it was when the value is refused.
bool setNoMouseGrab(const char* value, Options& options, std::string& why)
{
    bool no = false;
    if (!flag(value, no, why)) {
        return false;
    }
    options.mouseGrab = !no;
    return true;
}

std::string printNoMouseGrab(const Options& options)
{
    return yes(!options.mouseGrab);
}

bool setStats(const char* value, Options& options, std::string& why)
{
    return flag(value, options.stats, why);
}

std::string printStats(const Options& options)
{
    return yes(options.stats);
}

bool setMouseWalk(const char* value, Options& options, std::string& why)
{
    return flag(value, options.mouseWalk, why);
}

std::string printMouseWalk(const Options& options)
{
    return options.mouseWalk ? "on" : "off";
}

// Stores only which set is chosen and leaves options.bindings alone. The two are combined later,
// as printBinds does with bindingsInForce, so it makes no difference whether keys comes before or
// after the bind lines.
bool setKeys(const char* value, Options& options, std::string& why)
{
    const std::optional<KeySet> set = keySetFromName(value);
    if (!set.has_value()) {
        why = "is not pc or wasd";
        return false;
    }
    options.keys = *set;
    return true;
}

std::string printKeys(const Options& options)
{
    return keySetName(options.keys);
}

// Adds to options.bindings where the other set functions replace a value, so the option can be
// given many times. A note from parseBinding is not a failure: the binding is taken, and the note
// waits in options.notes until a caller shows it, as readConfig does after each setting it
// applies.
bool setBind(const char* value, Options& options, std::string& why)
{
    std::string note;
    if (!parseBinding(value, options.bindings, why, note)) {
        return false;
    }
    if (!note.empty()) {
        options.notes.push_back(note + " (the later binding wins)");
    }
    return true;
}

// The bind lines as given, then every binding in force (the set's and the lines') as comments.
std::string printBinds(const Options& options)
{
    std::string text;
    for (const Binding& b : options.bindings.all()) {
        text += "bind " + Bindings::text(b) + "\n";
    }
    // The bindings in force are written behind # so that readConfig skips them. As plain bind
    // lines, the set's own keys would come back as the user's bindings, and a later change of keys
    // would no longer replace them.
    text += std::string("# in force with keys = ") + keySetName(options.keys) +
            (options.bindings.empty() ? "" : " and the bind lines") + ":\n";
    const Bindings inForce = bindingsInForce(options.keys, options.bindings);
    for (const Binding& b : inForce.all()) {
        text += "#   " + Bindings::text(b) + "\n";
    }
    return text;
}

// Of a single run, so not settings the file holds.
bool setRecord(const char* value, Options& options, std::string&)
{
    options.recordPath = value;
    return true;
}

bool setPlay(const char* value, Options& options, std::string&)
{
    options.playPath = value;
    return true;
}

bool setVideo(const char* value, Options& options, std::string&)
{
    options.videoPath = value;
    return true;
}

// The text is stored as given, with no check of its form. An empty string stands for not given,
// which is how parseCommandLine tells whether --video-size was used.
bool setVideoSize(const char* value, Options& options, std::string&)
{
    options.videoSize = value;
    return true;
}

bool setForce(const char* value, Options& options, std::string& why)
{
    return flag(value, options.force, why);
}

bool setLevel(const char* value, Options& options, std::string&)
{
    options.levelPath = value;
    return true;
}

bool setWatch(const char* value, Options& options, std::string& why)
{
    return flag(value, options.watch, why);
}

bool setData(const char* value, Options& options, std::string& why)
{
    return option::folder(value, options.dataPath, why);
}

bool setShots(const char* value, Options& options, std::string& why)
{
    return option::folder(value, options.shotsPath, why);
}

// clang-format off
constexpr Row kOptions[] = {
    {"help",              "-h",    nullptr,  "print this help and exit",                         Action::Help,        nullptr, nullptr},
    {"version",           nullptr, nullptr,  "print the version and exit",                       Action::Version,     nullptr, nullptr},
    {"scale",             nullptr, "MODE",   "sharp (default), integer or nearest",              Action::Run,         setScale, printScale},
    {"window",            nullptr, "WxH",    "the window's size when it opens (960x720)",        Action::Run,         setWindow, printWindow},
    {"fullscreen",        nullptr, nullptr,  "start in full screen",                             Action::Run,         setFullscreen, printFullscreen},
    {"vsync",             nullptr, "on|off", "wait for the display's retrace to show (off)",     Action::Run,         setVsync, printVsync},
    {"mouse-sensitivity", nullptr, "N",      "mouse motion times N (1)",                         Action::Run,         setMouseSensitivity, printMouseSensitivity},
    {"no-mouse-grab",     nullptr, nullptr,  "never capture the mouse",                          Action::Run,         setNoMouseGrab, printNoMouseGrab},
    {"mouse-walk",        nullptr, nullptr,  "the mouse walks and turns (yes); no: turns only",  Action::Run,         setMouseWalk, printMouseWalk},
    {"keys",              nullptr, "SET",    "pc (default: the PC's own keys) or wasd",          Action::Run,         setKeys, printKeys},
    {"stats",             nullptr, nullptr,  "at the end, print the frame rate and input delay", Action::Run,         setStats, printStats},
    {"bind",              nullptr, "KEY=PC", "KEY (host key, mouse or pad button) presses PC",   Action::Run,         setBind, printBinds},
    {"record",            nullptr, "FILE",   "write the walk to FILE as a replay script",        Action::Run,         setRecord, nullptr},
    {"play",              nullptr, "FILE",   "show the walk recorded in FILE (Esc ends it)",     Action::Run,         setPlay, nullptr},
    {"force",             nullptr, nullptr,  "let --record replace FILE, --play another level's", Action::Run,        setForce, nullptr},
    {"video",             nullptr, "FILE",   "write the walk as a video when it ends",           Action::Run,         setVideo, nullptr},
    {"video-size",        nullptr, "WxH",    "the video's size, 4:3 (960x720)",                  Action::Run,         setVideoSize, nullptr},
    {"level",             nullptr, "FILE",   "walk the world of the level FILE",                 Action::Run,         setLevel, nullptr},
    {"watch",             nullptr, nullptr,  "load the level again whenever FILE changes",       Action::Run,         setWatch, nullptr},
    {"data",              nullptr, "DIR",    "read the data files from DIR",                     Action::Run,         setData, nullptr},
    {"shots",             nullptr, "DIR",    "save screenshots (F12) in DIR",                    Action::Run,         setShots, nullptr},
    {"print-config",      nullptr, nullptr,  "print the settings in force and exit",             Action::PrintConfig, nullptr, nullptr},
    {"save-config",       nullptr, nullptr,  "write the settings in force to the file and exit", Action::SaveConfig,  nullptr, nullptr},
};
// clang-format on

std::string trim(const std::string& s)
{
    // The carriage return is in the set because getline removes only the line feed: a file with
    // CRLF line ends would otherwise leave a \r at the end of each value. Blanks inside stay: for
    // "  a b " first is 2, last is 4, and the 3 characters "a b" come back.
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

}   // namespace

// The combinations are checked after the whole line is parsed, so the order of the options does
// not matter: --watch may stand before --level. They are checked for Action::Run alone; a result
// with another action, such as help or print-config, goes back as the parser gave it. The first
// conflict found is the one reported.
ParseResult parseCommandLine(const std::vector<std::string>& args, Options& options)
{
    const ParseResult result = parseOptions<Options>(kOptions, args, options);
    if (result.action == Action::Run) {
        // options.mode holds the argument's text, not a number, so whoever needs the number calls
        // modeOfArgument again.
        if (options.mode && !modeOfArgument(*options.mode).has_value()) {
            return option::error("mode " + printable(*options.mode) + " is not one of 0 to " +
                                 std::to_string(kModes - 1));
        }
        if (options.recordPath && options.playPath) {
            return option::error("--record and --play cannot go together");
        }
        if (options.force && !options.recordPath && !options.playPath) {
            return option::error("--force goes with --record or --play");
        }
        if (options.watch && !options.levelPath) {
            return option::error("--watch goes with --level");
        }
        if (!options.videoSize.empty() && !options.videoPath) {
            return option::error("--video-size goes with --video");
        }
    }
    return result;
}

std::optional<long> modeOfArgument(const std::string& text)
{
    // The program's own rule: leading blanks and a sign, the digits up to the first other
    // character, none giving 0; strtol saturates where the number is too large.
    const long mode = std::strtol(text.c_str(), nullptr, 10);
    // The range is tested on the long itself, so a number too large for strtol, which comes back
    // as the largest or smallest long, is refused like any other outside the range. -1 is refused
    // too, while 2x passes as 2.
    if (mode < 0 || mode >= kModes) {
        return std::nullopt;
    }
    return mode;
}

// Gives a line for the user when the text was read more loosely than it looks: "2x" is reported as
// mode 2, "abc" and an empty text as mode 0. Plain digits need no note, and a text out of range
// gets none here because parseCommandLine refuses it with its own message.
std::string modeArgumentNote(const std::string& text)
{
    const std::optional<long> mode = modeOfArgument(text);
    const bool plain = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (plain || !mode.has_value()) {
        return {};
    }
    // The name is cut at its first dot, so one like 320x200.256 shows as 320x200. Without a dot,
    // find gives npos and substr keeps the whole name.
    const std::string name = modeTable[*mode].name;
    return "the mode argument \"" + printable(text) + "\" is not a plain number; it is read as mode " +
           std::to_string(*mode) + " (" + name.substr(0, name.find('.')) + ")";
}

// Returns an empty string when the script can be played, otherwise the message to show. A script
// without events is refused even when the command line names a mode. That mode wins over the
// script's, which is then not looked at, so a script with a missing or unknown mode can still be
// played.
std::string checkPlayable(const std::string& path, const Script& script, const Options& options)
{
    if (script.events.empty()) {
        return path + ": no events to play";
    }
    if (options.mode.has_value()) {
        return {};   // the command line's mode, already checked
    }
    if (!script.mode.has_value()) {
        return path + ": not a recording: its first line names no mode (give one: --play " + path + " 2)";
    }
    // The script's mode comes from a file, so parseCommandLine has not checked it; it has to lie
    // in the same range as a mode given there.
    if (*script.mode < 0 || *script.mode >= kModes) {
        return path + " line 1: mode " + std::to_string(*script.mode) + " is not one of 0 to " +
               std::to_string(kModes - 1);
    }
    return {};
}

// XDG_CONFIG_HOME comes first, then .config under HOME. A variable that is unset, empty or
// relative is passed over for the next. With neither usable there is no path at all, and callers
// must be ready for that, as helpText is with its value_or.
std::optional<std::string> configPath()
{
    // A relative folder in the variable is not one the standard lets a program use.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/velmora/velmora.conf";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/velmora/velmora.conf";
    }
    return std::nullopt;
}

// Applies the lines one after the other on top of what options already holds, so a setting the
// file does not name keeps its value and a later line for the same key wins. A bad line costs only
// itself: it is reported with path and line number, and the rest still take effect.
std::vector<std::string> readConfig(const std::string& text, const std::string& path, Options& options)
{
    std::vector<std::string> messages;
    std::istringstream in(text);
    std::string line;
    // The count goes up in the loop header, so lines left early by continue are counted too and
    // the numbers in the messages match the file.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // An editor's byte-order mark before the first key is no part of it.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
            line.erase(0, 3);
        }
        // A NUL would end the value early for every reader after this one.
        if (line.find('\0') != std::string::npos) {
            messages.push_back(where + "holds a NUL byte: \"" + printable(trim(line)) + "\"");
            continue;
        }
        const std::string content = trim(line);
        // A # opens a comment only as the first character of the line. After a value it belongs to
        // the value: "scale = sharp # note" is refused, since "sharp # note" is no scale.
        if (content.empty() || content[0] == '#') {
            continue;
        }
        // The first = divides the line, so any further one stays in the value.
        const size_t eq = content.find('=');
        if (eq == std::string::npos) {
            messages.push_back(where + "not a key = value line");
            continue;
        }
        std::string key = trim(content.substr(0, eq));
        std::string value = trim(content.substr(eq + 1));
        const std::string named = key;   // as the line names it, for the messages
        // "bind HOSTKEY = PCKEY": the host key is part of the key.
        const bool bindLine =
            key.size() > 5 && key.compare(0, 4, "bind") == 0 && (key[4] == ' ' || key[4] == '\t');
        if (bindLine) {
            key = "bind";
        }
        const Row* row = findLongOption<Options>(kOptions, key);
        // Commands and what belongs to one run (--record, --play) are not settings.
        if (row == nullptr || row->set == nullptr || row->print == nullptr) {
            messages.push_back(where + "unknown setting \"" + printable(named) + "\"");
            continue;
        }
        // Refused before the row's set function is called, so in the file a flag needs its yes or
        // no written out.
        if (value.empty()) {
            messages.push_back(where + printable(named) + " has no value");
            continue;
        }
        // Built before a bind line's value is rewritten below, so a message repeats the setting in
        // the form the file has it.
        const std::string shown = printable(named) + " = " + printable(value);
        if (bindLine) {
            // Puts a bind line into the command line's form, so that setBind has one syntax to
            // read: "bind KEY = PC" becomes "KEY=PC". It cuts named, not key, because key has been
            // shortened to "bind" for the lookup.
            value = trim(named.substr(5)) + "=" + value;
        }
        std::string why;
        if (!row->set(value.c_str(), options, why)) {
            messages.push_back(where + shown + ": the value " + why);
        }
        for (const std::string& note : options.notes) {
            messages.push_back(where + note);
        }
        // Cleared after each setting, or the next one would report the same notes again under its
        // own line number.
        options.notes.clear();
    }
    return messages;
}

// Nothing here is fatal: when the file cannot be used, options stay as they were and the one
// message returned says so. Type and size are looked at before the file is opened, and the parsing
// is left to readConfig.
std::vector<std::string> readConfigFile(const std::string& path, Options& options)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // symlink_status looks at the path itself and does not follow a link. That separates a missing
    // file, which is normal and silent, from a link whose target is missing; status() alone
    // reports both as not_found.
    const fs::file_status link = fs::symlink_status(path, ec);
    // Tested ahead of ec, because a path that does not exist may set ec as well and would then be
    // reported as an error.
    if (link.type() == fs::file_type::not_found) {
        return {};   // no file: the defaults
    }
    if (ec) {
        return {path + ": cannot be looked at (" + ec.message() + "); the settings in it are not used"};
    }
    // A link is followed; one that leads nowhere or round in a loop is said, not taken for no file.
    const fs::file_status status = fs::status(path, ec);
    if (link.type() == fs::file_type::symlink && (ec || status.type() == fs::file_type::not_found)) {
        const bool loop = ec.value() == ELOOP;
        return {path +
                (loop ? ": a symbolic link that leads round in a loop" : ": a symbolic link to nothing") +
                "; the settings in it are not used"};
    }
    if (ec) {
        return {path + ": cannot be looked at (" + ec.message() + "); the settings in it are not used"};
    }
    // Folders, devices and pipes stop here. Opening a pipe could hang the start of the program
    // until something writes to it.
    if (status.type() != fs::file_type::regular) {
        return {path + ": not a regular file; the settings in it are not used"};
    }
    // ec is read after the call that sets it, so a size that cannot be found out also ends here. A
    // file of exactly 65536 bytes is still read.
    if (std::filesystem::file_size(path, ec) > kMaxConfigBytes || ec) {
        return {path + ": larger than " + std::to_string(kMaxConfigBytes / 1024) +
                " KB, not a settings file; the settings in it are not used"};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open leaves in failed without end of file, and that is what is caught here. For an
    // empty file the insertion sets the fail bit on text, not on in, so it passes and reads as no
    // settings.
    if (!in && !in.eof()) {
        return {path + ": cannot be read; the settings in it are not used"};
    }
    return readConfig(text.str(), path, options);
}

std::string configText(const Options& options)
{
    std::string text = "# velmora settings: key = value, the names of the command line's options\n";
    for (const Row& row : kOptions) {
        // The bindings are a block of lines, one for each, and do not fit the single "name =
        // value" that the other rows print, so this row's text goes in as it is.
        if (row.print == printBinds) {
            text += printBinds(options);
        } else if (row.print != nullptr) {
            text += std::string(row.name) + " = " + row.print(options) + "\n";
        }
    }
    return text;
}

// The text comes from options alone, so comments and unknown lines that someone wrote into an
// earlier file are not carried over. On failure error names the folder or the file concerned.
bool saveConfig(const std::string& path, const Options& options, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(path);
    fs::create_directories(file.parent_path(), ec);
    // ec decides, not the return value: create_directories also returns false when the folders
    // already exist, which is no failure.
    if (ec) {
        error = file.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::string reason;
    if (!writeWholeFile(path, configText(options), OutputFile::Replace::Yes, reason)) {
        error = path + ": " + reason;
        return false;
    }
    return true;
}

std::string usageLine()
{
    return usageLineOf<Options>("velmora", kOptions);
}

// The option lines, the PC keys and the version are fetched, so a new row in kOptions shows up
// here by itself. The paragraphs between them are typed out and must be changed by hand along with
// the code they describe.
std::string helpText()
{
    std::string text = usageLine();
    // The modes and the range 0 to 6 are written out here, while the refusal in parseCommandLine
    // is built from kModes; a change to the modes needs an edit in this text.
    text += "\nvelmora " + programVersion() +
            ": a walk through a small textured world, in a window.\n\n"
            "mode: 0 256x240, 1 256x256, 2 320x200, 3 320x240, 4 360x270, 5 360x360, 6 400x300;\n"
            "      without it the program shows a menu on the window's text screen, or with --play\n"
            "      the mode the recording names. It is read as the PC's program reads it, by the\n"
            "      standard string-to-integer rule: one without digits is mode 0, 2x is 2 (a line on\n"
            "      the terminal says which mode runs); a number outside 0 to 6 is refused.\n\noptions:\n";
    text += optionLinesOf<Options>(kOptions);
    text += "\nscaling: sharp fills the largest 4:3 area, every display pixel the same size, one\n"
            "  soft window pixel at most at its edges; integer shows each display pixel as a whole\n"
            "  number of window pixels across and down, the pair that fits with the shape nearest\n"
            "  4:3 (320x200 as 1280x1000 in 1920x1080); nearest fills the 4:3 area with the\n"
            "  nearest display pixel, rows and columns of two sizes.\n";
    const std::optional<std::string> path = configPath();
    // Shows the path this user's settings really have, or its general form when configPath finds
    // none.
    text += "\nsettings file: " + path.value_or("$XDG_CONFIG_HOME/velmora/velmora.conf") +
            "\n  key = value lines with the names above (scale = integer, fullscreen = yes);\n"
            "  the command line wins over it; --fullscreen=no and the like turn a flag off.\n";
    text += "\nkey sets (keys = SET, --keys SET):\n"
            "  pc    the PC's own keys, as below\n"
            "  wasd  W and S walk, A and D step sideways, the mouse turns, Q and E turn,\n"
            "        the arrows as below, K the sky and L the floor (the PC's S and F)\n"
            "\nbindings (bind KEY = PC[, PC] in the file, --bind KEY=PC[,PC]): KEY is a host key by\n"
            "  the browser's KeyboardEvent.code name (KeyW, ShiftLeft, Numpad5, ArrowUp, Space),\n"
            "  MouseLeft, MouseRight, MouseMiddle, or a pad button: PadA PadB PadX PadY PadBack\n"
            "  PadStart PadLeftShoulder PadRightShoulder PadUp PadDown PadLeft PadRight. It then\n"
            "  presses the PC keys named instead of its own; a key bound again takes the later\n"
            "  binding. Keys not bound keep their meaning. A pad's A B X Y are floor, sky, help\n"
            "  and esc, its shoulders eye-up and eye-down, unless bound. The PC keys:\n";
    text += pcKeyHelp();
    text += "\nkeys:\n"
            "  keypad 8 / Up, keypad 2 / Down     walk forward, back\n"
            "  keypad 4 / Left, keypad 6 / Right  turn\n"
            "  keypad 7 / Home, keypad 9 / PgUp   turn a little\n"
            "  keypad 1 / End, keypad 3 / PgDn    step sideways\n"
            "  keypad 5                           turn around\n"
            "  keypad - / +                       raise, lower the eye\n"
            "  F, S, H                            floor, sky, help on and off\n"
            "  , and .                            shrink, enlarge the view\n"
            "  J                                  calibrate and use the gamepad\n"
            "  Esc                                quit\n"
            "  Alt+Enter                          full screen on and off\n"
            "  F12                                save a screenshot (velmora-NNNN.png, see below)\n"
            "  Ctrl+F10                           release the mouse (a click captures it)\n"
            "  the mouse: turn and walk (--mouse-walk=no: turn only); right button held: step\n"
            "  sideways and move the eye\n"
            "\ndata files: the program reads resource.dat, the texture bitmaps it names, zz.lbm,\n"
            "  pal.lbm, clouds.dat and the mode register files (320x200.256 and so on) from the\n"
            "  current folder; velmora-assets DIR writes them all. When the current folder lacks\n"
            "  them, velmora runs the program in the installed data folder (share/velmora of the\n"
            "  prefix velmora is installed in) or the build's own; --data DIR names another.\n"
            "  --record and --play name files relative to the folder velmora started in.\n"
            "\nscreenshots: in $XDG_PICTURES_DIR/velmora, ~/Pictures/velmora when that is not set\n"
            "  (made when the first is saved), or in the folder --shots names; a --video FILE named\n"
            "  without a folder goes there too.\n";
    return text;
}

std::string versionLine()
{
    return versionLineOf("velmora");
}

}   // namespace host
