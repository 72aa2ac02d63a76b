#pragma once
// A front end's command line, `program [options] [mode]`, read through a table of option rows:
// each row is one option's long name, its value, its help line, how the value is read and, for
// the settings a configuration file can hold, how it is written back. The table is also the
// usage line and the help's list of options, so that what a front end takes and what it says it
// takes cannot part. Every front end reads its command line here: the same forms (--name value,
// --name=value, -h, a flag's --name=yes|no, -- before operands), the same errors, and the same
// status 2 for a command line it does not understand.

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

// What the command line asks for.
enum class Action {
    Run,           // run the program
    Help,          // print the help text on standard output, status 0
    Version,       // print the version line on standard output, status 0
    PrintConfig,   // print the settings in force in the configuration file's form, status 0
    SaveConfig,    // write the settings in force to the configuration file, status 0
    Error,         // print the message and the usage line on standard error, status 2
};

struct ParseResult {
    Action action = Action::Run;
    std::string message;   // for Error: what is wrong, naming the argument
};

// One option of Settings, a struct that holds the mode as typed in
// `std::optional<std::string> mode`.
template <class Settings>
struct OptionRow {
    // Reads value into settings; false with the reason when the value is not one the row takes.
    // A flag on the command line without "=value" gets nullptr.
    using Setter = bool (*)(const char* value, Settings& settings, std::string& why);
    using Printer = std::string (*)(const Settings& settings);

    const char* name;        // without the leading "--"; the configuration file's key
    const char* shortName;   // "-h" style alias, or nullptr
    const char* valueName;   // nullptr: a flag (on the command line "--name" or "--name=yes|no")
    const char* help;
    Action action;   // Run for a setting
    Setter set;      // settings only
    Printer print;   // settings that a configuration file holds only
};

// The readers the rows share.
namespace option {

// yes/no, on/off, true/false or 1/0.
std::optional<bool> yesNo(const char* value);
// A flag: absent value sets it; otherwise one of yesNo's words.
bool flag(const char* value, bool& into, std::string& why);
// Decimal digits only, no sign or blanks, from minimum to maximum.
bool number(const char* value, unsigned long minimum, unsigned long maximum, unsigned long& into,
            std::string& why);
// A plain positive factor (digits and a point) above 0 and at most maximum.
bool factor(const char* value, double maximum, double& into, std::string& why);
const char* yes(bool b);
// A folder's name, not empty; the front end makes it absolute against the folder it started in.
bool folder(const char* value, std::optional<std::string>& into, std::string& why);

// Of two commands asked for, the one that says more wins, whatever the order: help, then the
// version, then what changes nothing, then what writes.
int rank(Action action);
ParseResult error(std::string message);

}   // namespace option

template <class Settings>
const OptionRow<Settings>* findLongOption(std::span<const OptionRow<Settings>> rows, const std::string& name)
{
    for (const OptionRow<Settings>& row : rows) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// Parses args (argv[1..]) over settings, which keep what they hold where nothing is given.
template <class Settings>
ParseResult parseOptions(std::span<const OptionRow<Settings>> rows, const std::vector<std::string>& args,
                         Settings& settings)
{
    ParseResult result;
    bool onlyOperands = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (!onlyOperands && arg == "--") {
            onlyOperands = true;
            continue;
        }
        if (onlyOperands || arg.empty() || arg[0] != '-' || arg == "-") {
            if (settings.mode.has_value()) {
                return option::error("one mode only, but both " + *settings.mode + " and " + arg +
                                     " are given");
            }
            settings.mode = arg;
            continue;
        }
        // --name=value is the same as --name value.
        std::optional<std::string> inlineValue;
        if (const size_t eq = arg.find('='); arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        const OptionRow<Settings>* row = nullptr;
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            row = findLongOption(rows, arg.substr(2));
        } else {
            for (const OptionRow<Settings>& r : rows) {
                if (r.shortName != nullptr && arg == r.shortName) {
                    row = &r;
                }
            }
        }
        if (row == nullptr) {
            return option::error("unknown option " + arg);
        }
        if (row->set == nullptr) {
            if (inlineValue.has_value()) {
                return option::error(arg + " takes no value");
            }
            if (option::rank(row->action) > option::rank(result.action)) {
                result.action = row->action;
            }
            continue;
        }
        const char* value = nullptr;
        if (inlineValue.has_value()) {
            value = inlineValue->c_str();
        } else if (row->valueName != nullptr) {
            if (i + 1 >= args.size()) {
                return option::error(arg + " needs a value (" + row->valueName + ")");
            }
            value = args[++i].c_str();
        }
        std::string why;
        if (!row->set(value, settings, why)) {
            return option::error(arg + ": " + (value != nullptr ? value : "") + " " + why);
        }
    }
    return result;
}

// "usage: program [--name VALUE]... [mode]\n"
template <class Settings>
std::string usageLineOf(const char* program, std::span<const OptionRow<Settings>> rows)
{
    std::string line = std::string("usage: ") + program;
    for (const OptionRow<Settings>& row : rows) {
        line += std::string(" [--") + row.name +
                (row.valueName != nullptr ? std::string(" ") + row.valueName : "") + "]";
    }
    return line + " [mode]\n";
}

// One line an option: "  -h, --name VALUE   help".
template <class Settings>
std::string optionLinesOf(std::span<const OptionRow<Settings>> rows)
{
    std::string text;
    for (const OptionRow<Settings>& row : rows) {
        std::string left = std::string("  ") +
                           (row.shortName != nullptr ? std::string(row.shortName) + ", " : "") + "--" +
                           row.name + (row.valueName != nullptr ? std::string(" ") + row.valueName : "");
        left.resize(std::max<size_t>(left.size() + 1, 28), ' ');
        text += left + row.help + "\n";
    }
    return text;
}

// The program's version alone (app/version.h), as the banner shows it.
std::string programVersion();
// "program VERSION\n", what --version prints.
std::string versionLineOf(const char* program);

}   // namespace host
