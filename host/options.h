#pragma once
// The window front end's command line: `velmora [options] [mode]`. Parsing is kept apart from the
// window so that every option can be checked without a display.

#include <optional>
#include <string>
#include <vector>

namespace host {

struct Options {
    // The program's own argument: the mode number as typed, handed on unchanged (the program
    // reads it); absent, the program shows its menu.
    std::optional<std::string> mode;
    // At the end of the run, one line of frame rate and input delay on standard output.
    bool stats = false;
    // Write every input the program sees to this file as a replay script.
    std::optional<std::string> recordPath;
    // Play the walk of this script instead of taking the window's input.
    std::optional<std::string> playPath;
    // A recording may replace an existing file.
    bool force = false;
};

// What the command line asks for.
enum class Action {
    Run,       // open the window and run the program
    Help,      // print the usage text on standard output, status 0
    Version,   // print the version line on standard output, status 0
    Error,     // print the message and the usage line on standard error, status 2
};

struct ParseResult {
    Action action = Action::Run;
    std::string message;   // for Error: what is wrong, naming the argument
};

// Parses argv[1..] into options (which keep their defaults where nothing is given).
ParseResult parseCommandLine(const std::vector<std::string>& args, Options& options);

// The one-line synopsis, and the full help text: every option, the keys and the data files.
std::string usageLine();
std::string helpText();
std::string versionLine();
// The program's version alone, as a recording's first line names it.
std::string programVersion();

}   // namespace host
