// The command line of the window front end. Every option is one row of the table below: its
// long name, the value it takes (if any), its help line and how the value is read.

#include "host/options.h"

#include <algorithm>
#include <cstddef>

#ifndef VELMORA_VERSION
// Used when the build defines no version; a definition must be a string literal, since
// programVersion() returns it as a std::string.
#define VELMORA_VERSION "unknown"
#endif

namespace host {

namespace {

// The parser, the usage line and the help's option list all walk these rows, so a new row shows up
// in all three. valueName also decides the parsing: when it is set, apply gets a non-null value,
// otherwise nullptr.
struct OptionRow {
    const char* name;        // without the leading "--"
    const char* shortName;   // "-h" style alias, or nullptr
    const char* valueName;   // nullptr: a flag
    const char* help;
    // Reads the value (nullptr for a flag) into the options; false with the reason when the value
    // is not one this option takes.
    bool (*apply)(const char* value, Options& options, ParseResult& result, std::string& why);
};

bool askHelp(const char*, Options&, ParseResult& result, std::string&)
{
    result.action = Action::Help;
    return true;
}

bool askVersion(const char*, Options&, ParseResult& result, std::string&)
{
    // Help wins over version in either order: askHelp overwrites a Version already set, and this
    // test keeps a Help set earlier.
    if (result.action != Action::Help) {
        result.action = Action::Version;
    }
    return true;
}

bool setStats(const char*, Options& options, ParseResult&, std::string&)
{
    options.stats = true;
    return true;
}

bool setRecord(const char* value, Options& options, ParseResult&, std::string&)
{
    // The optional's string copies the characters. That matters because value may point into the
    // parser's inlineValue, which lasts only for one turn of its loop.
    options.recordPath = value;
    return true;
}

bool setPlay(const char* value, Options& options, ParseResult&, std::string&)
{
    options.playPath = value;
    return true;
}

bool setForce(const char*, Options& options, ParseResult&, std::string&)
{
    options.force = true;
    return true;
}

// clang-format off
constexpr OptionRow kOptions[] = {
    {"help",    "-h",    nullptr, "print this help and exit",        askHelp},
    {"version", nullptr, nullptr, "print the version and exit",      askVersion},
    {"stats",   nullptr, nullptr, "at the end, print the frame rate and the input delay", setStats},
    {"record",  nullptr, "FILE",  "write the walk to FILE as a replay script", setRecord},
    {"play",    nullptr, "FILE",  "show the walk recorded in FILE (Esc ends it)", setPlay},
    {"force",   nullptr, nullptr, "let --record replace an existing FILE", setForce},
};
// clang-format on

const OptionRow* findOption(const std::string& arg)
{
    for (const OptionRow& row : kOptions) {
        // The row's name is compared with what follows the dashes, in full, so an abbreviation
        // such as "--rec" finds nothing. The size test keeps a bare "--", left over from an
        // argument like "--=x", from being looked up as a name.
        if ((arg.size() > 2 && arg.compare(0, 2, "--") == 0 &&
             arg.compare(2, std::string::npos, row.name) == 0) ||
            (row.shortName != nullptr && arg == row.shortName)) {
            return &row;
        }
    }
    return nullptr;
}

// Starts from a fresh result, so a Help or Version noted earlier on the line is dropped: "--help
// --bogus" ends as an error.
ParseResult error(std::string message)
{
    ParseResult result;
    result.action = Action::Error;
    result.message = std::move(message);
    return result;
}

}   // namespace

// Goes through the arguments once, left to right, and stops at the first error. Options read
// before that point are already stored, so after Action::Error the contents of options are only
// partly filled in.
ParseResult parseCommandLine(const std::vector<std::string>& args, Options& options)
{
    ParseResult result;
    bool onlyOperands = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // Only the first "--" is a separator. After it everything is an operand, even a second
        // "--" or a name starting with a dash.
        if (!onlyOperands && arg == "--") {
            onlyOperands = true;
            continue;
        }
        // An empty argument and a lone "-" count as the mode too; the mode text isn't checked
        // here.
        if (onlyOperands || arg.empty() || arg[0] != '-' || arg == "-") {
            if (options.mode.has_value()) {
                return error("one mode only, but both " + *options.mode + " and " + arg + " are given");
            }
            options.mode = arg;
            continue;
        }
        // --name=value is the same as --name value.
        std::optional<std::string> inlineValue;
        // Splits at the first '=', so "--record=a=b" gives the name "--record" and the value
        // "a=b". Short aliases aren't split: "-h=x" stays whole and is reported as unknown.
        // "--record=" gives an empty value, which still counts as given.
        if (const size_t eq = arg.find('='); arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        const OptionRow* row = findOption(arg);
        if (row == nullptr) {
            return error("unknown option " + arg);
        }
        const char* value = nullptr;
        if (row->valueName != nullptr) {
            if (inlineValue.has_value()) {
                value = inlineValue->c_str();
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, so "--record --stats" records
                // to a file named "--stats". Advancing i keeps the loop from reading it again as
                // an option or mode.
                value = args[++i].c_str();
            } else {
                return error(arg + " needs a value (" + row->valueName + ")");
            }
        } else if (inlineValue.has_value()) {
            return error(arg + " takes no value");
        }
        std::string why;
        if (!row->apply(value, options, result, why)) {
            return error(arg + " " + (value != nullptr ? value : "") + ": " + why);
        }
    }
    // Combinations are checked only after the loop, because options may come in any order, and
    // only for a real run: "--help --force" still prints the help.
    if (result.action == Action::Run) {
        if (options.recordPath && options.playPath) {
            return error("--record and --play cannot go together");
        }
        if (options.force && !options.recordPath) {
            return error("--force goes with --record");
        }
    }
    return result;
}

std::string usageLine()
{
    std::string line = "usage: velmora";
    for (const OptionRow& row : kOptions) {
        // Adds " [--stats]" for a flag and " [--record FILE]" for an option with a value; short
        // aliases appear only in the full help.
        line += std::string(" [--") + row.name +
                (row.valueName != nullptr ? std::string(" ") + row.valueName : "") + "]";
    }
    return line + " [mode]\n";
}

// Only the options part comes from the table. The modes, keys and data files are fixed text and
// have to be edited by hand when they change.
std::string helpText()
{
    std::string text = usageLine();
    text += "\nA walk through a small textured world, in a window.\n\n"
            "mode: 0 256x240, 1 256x256, 2 320x200, 3 320x240, 4 360x270, 5 360x360, 6 400x300;\n"
            "      without it the program shows a menu on the window's text screen, or with --play\n"
            "      the mode the recording names.\n\noptions:\n";
    for (const OptionRow& row : kOptions) {
        std::string left = std::string("  ") +
                           (row.shortName != nullptr ? std::string(row.shortName) + ", " : "") + "--" +
                           row.name + (row.valueName != nullptr ? std::string(" ") + row.valueName : "");
        // Pads the left part so the help texts line up at column 28: "  -h, --help" is 12
        // characters and gets 16 spaces. A left part of 28 or more still gets one space before its
        // help.
        left.resize(std::max<size_t>(left.size() + 1, 28), ' ');
        text += left + row.help + "\n";
    }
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
            "  F12                                save a screenshot\n"
            "\ndata files: the program reads resource.dat, the texture bitmaps it names, zz.lbm,\n"
            "pal.lbm, clouds.dat and the mode register files (320x200.256 and so on) from the\n"
            "current folder; velmora-assets DIR writes them all.\n";
    return text;
}

std::string versionLine()
{
    return "velmora " + programVersion() + "\n";
}

std::string programVersion()
{
    return VELMORA_VERSION;
}

}   // namespace host
