#pragma once
// The window front end's settings: `velmora [options] [mode]` and the configuration file, which
// has the same names. Parsing is kept apart from the window so that every setting can be checked
// without a display.

#include <optional>
#include <string>
#include <vector>

#include "host/shared/bindings.h"
#include "host/shared/option_table.h"
#include "host/shared/scaler.h"
#include "host/shared/script.h"

namespace host {

struct Options {
    // The program's own argument: the mode number as typed, handed on unchanged (the program
    // reads it); absent, the program shows its menu.
    std::optional<std::string> mode;

    ScaleMode scale = ScaleMode::Sharp;
    int windowWidth = 960;   // the window's size when it opens
    int windowHeight = 720;
    bool fullscreen = false;
    // Presents wait for the host display's retrace: no tearing, up to one host frame later.
    bool vsync = false;
    double mouseSensitivity = 1.0;   // mickeys per unit of host mouse motion
    bool mouseGrab = true;           // capture the mouse on a click in the window
    // The mouse's forward and back motion reaches the program; off, the mouse only turns.
    bool mouseWalk = true;
    // Which host key presses which PC key: a set, and the bind lines over it.
    KeySet keys = KeySet::Pc;
    Bindings bindings;
    // At the end of the run, one line of frame rate and input delay on standard output.
    bool stats = false;
    // Write every input the program sees to this file as a replay script.
    std::optional<std::string> recordPath;
    // Play the walk of this script instead of taking the window's input.
    std::optional<std::string> playPath;
    // A recording may replace an existing file; a recording of another level may be played.
    bool force = false;
    // When the walk ends, write it to this file as a video (through the replay runner), at this
    // size ("WxH"; empty for 960x720).
    std::optional<std::string> videoPath;
    std::string videoSize;
    // The world of this level file in place of the built-in room.
    std::optional<std::string> levelPath;
    // Read the level again whenever the file changes.
    bool watch = false;
    // What the window's title names: the level's name, or its file's. Empty for the room.
    std::string levelTitle;
    // What the reading of the settings has to say that is no error (a key bound twice), once
    // each; the command line's, for the caller to print (readConfig returns the file's).
    std::vector<std::string> notes;
    // The folder of the data files, in place of the current folder, the build's or the installed.
    std::optional<std::string> dataPath;
    // Where screenshots go, in place of $XDG_PICTURES_DIR/velmora.
    std::optional<std::string> shotsPath;
};

// Parses argv[1..] over the options (which keep what they hold where nothing is given), through
// the window's table of option rows.
ParseResult parseCommandLine(const std::vector<std::string>& args, Options& options);

// The mode the program makes of its argument, by the standard string-to-integer rule (no digits
// is mode 0, "2x" is mode 2); nullopt for a number outside the modes, which parseCommandLine
// refuses.
std::optional<long> modeOfArgument(const std::string& text);
// One line for the terminal when the argument is not a plain decimal number, naming the mode it
// runs; empty otherwise.
std::string modeArgumentNote(const std::string& text);

// Why the script at path cannot be played before any window opens (empty when it can): it holds
// no events, or without a mode on the command line its first line names none, or one outside the
// modes.
std::string checkPlayable(const std::string& path, const Script& script, const Options& options);

// The configuration file: $XDG_CONFIG_HOME/velmora/velmora.conf, ~/.config/velmora/velmora.conf
// when that is not set; nullopt when neither can be known.
std::optional<std::string> configPath();

// Reads `key = value` lines (blank lines and lines starting with # ignored) over the options. A bad
// line is left out, and one message "PATH:LINE: what is wrong" per bad line is returned.
std::vector<std::string> readConfig(const std::string& text, const std::string& path, Options& options);

// Reads the file at path when there is one; the messages as readConfig gives them, and one for a
// file that is there but cannot be read.
std::vector<std::string> readConfigFile(const std::string& path, Options& options);

// The settings in the configuration file's form, every one of them.
std::string configText(const Options& options);

// Writes configText to path (its folder made when missing) through OutputFile, so that a failed
// write leaves the old file as it was, and a link or anything but a regular file at path is
// refused; false with the reason.
bool saveConfig(const std::string& path, const Options& options, std::string& error);

// The one-line synopsis, and the full help text: every option, the keys and the data files.
std::string usageLine();
std::string helpText();
std::string versionLine();

}   // namespace host
