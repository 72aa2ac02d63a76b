// velmora-assets DIR: writes every data file the program reads into DIR.
// velmora-assets import IN.png OUT [--palette FILE] [--dither[=ordered|diffusion]] [--clear RRGGBB]
// velmora-assets export IN OUT.png

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/data_files.h"
#include "tools/texture_files.h"

namespace {

// Command-line front end that does no conversion itself: main picks the job from the number of
// arguments and the first word, and hands it to the tools functions. An import first passes
// through runImport, which gathers options and file names into one request. The exit status is 0
// for success, 1 when the work itself fails and 2 when the command line is wrong.
constexpr const char* kUsage = "usage: velmora-assets DIR\n"
                               "       velmora-assets import IN.png OUT [--palette FILE] "
                               "[--dither[=ordered|diffusion]] [--clear RRGGBB]\n"
                               "       velmora-assets export IN OUT.png\n";

// Every command and option, in the layout of the window's help.
constexpr const char* kHelp =
    "\nWrites the data files the program reads, and takes its textures out to PNG files and back.\n"
    "\ncommands:\n"
    "  DIR                         write every data file into the folder DIR\n"
    "  import IN.png OUT           map the PNG to the game's palette as a bitmap the program reads\n"
    "  export IN OUT.png           write a bitmap the program reads as a PNG, colour 0 transparent\n"
    "  -h, --help                  print this help and exit\n"
    "\nimport options:\n"
    "  --palette FILE              the colour table of the IFF bitmap FILE, not the game's own\n"
    "  --dither[=ordered|diffusion]  spread each pixel's error to its neighbours (diffusion), or\n"
    "                              use an 8x8 pattern (ordered)\n"
    "  --clear RRGGBB              pixels of this colour become colour 0, as transparent ones do\n";

// Returns the exit status 2 so that callers can end with "return usage(...)". An empty problem
// prints the syntax alone.
int usage(const std::string& problem)
{
    if (!problem.empty()) {
        std::fprintf(stderr, "velmora-assets: %s\n", problem.c_str());
    }
    std::fputs(kUsage, stderr);
    return 2;
}

// Leaves colour untouched when it returns false. For example "FF8000" gives v = 0xFF8000, and the
// shifts and narrowing casts yield 0xFF, 0x80 and 0x00.
bool parseColour(const std::string& text, tools::Rgb& colour)
{
    // This has to come before std::stoul, which would accept a sign, leading blanks or a 0x
    // prefix, stop quietly at the first bad character, and throw if it found no digits.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    const unsigned long v = std::stoul(text, nullptr, 16);
    colour = tools::Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return true;
}

// Options and file names may be mixed in any order, and a repeated option overrides the earlier
// one. The first plain name is the input, the second the output.
int runImport(const std::vector<std::string>& args)
{
    tools::ImportRequest request;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but stands last matches neither branch below and falls to
        // the "--" test, hence the double wording of that message.
        const bool hasValue = i + 1 < args.size();
        if (a == "--palette" && hasValue) {
            request.palette = args[++i];
        } else if (a == "--clear" && hasValue) {
            tools::Rgb colour;
            if (!parseColour(args[++i], colour)) {
                // The ++i above has already moved on, so args[i] is the rejected value, while a
                // still refers to the option.
                return usage("--clear takes a colour as six hex digits RRGGBB, not \"" + args[i] + "\"");
            }
            request.options.clearColour = colour;
        } else if (a == "--dither" || a == "--dither=diffusion") {
            request.options.dither = tools::Dither::Diffusion;
        } else if (a == "--dither=ordered") {
            request.options.dither = tools::Dither::Ordered;
        } else if (a.starts_with("--")) {
            return usage("import: unknown option or missing value: " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        return usage("import takes one PNG and one output file");
    }
    request.input = files[0];
    request.output = files[1];
    return tools::importTexture(request) ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        // The word needs at least one argument after it; alone it is taken as DIR further down.
        if (args.size() >= 2 && args[0] == "import") {
            return runImport({args.begin() + 1, args.end()});
        }
        if (args.size() >= 2 && args[0] == "export") {
            if (args.size() != 3) {
                return usage("export takes one bitmap and one PNG file");
            }
            return tools::exportBitmap(args[1], args[2]) ? 0 : 1;
        }
        // No arguments, or several that fit no command, end here.
        if (args.size() != 1) {
            return usage("");
        }
        std::string error;
        if (!tools::writeDataFiles(args[0], error)) {
            std::fprintf(stderr, "velmora-assets: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
