// The settings file and the command line: any bytes up to the first 0xFF as a settings file, the
// rest as arguments split at NULs. Whatever is then in force, what --save-config would write reads
// back with no message to the same settings, as a file and as --name=value arguments.

#include <sstream>
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "host/window/options.h"

namespace {

bool sameSettings(const host::Options& a, const host::Options& b)
{
    return a.scale == b.scale && a.windowWidth == b.windowWidth && a.windowHeight == b.windowHeight &&
           a.fullscreen == b.fullscreen && a.vsync == b.vsync && a.mouseSensitivity == b.mouseSensitivity &&
           a.mouseGrab == b.mouseGrab && a.stats == b.stats;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\xFF');
    const std::string file = input.substr(0, split);
    std::vector<std::string> args;
    if (split != std::string::npos) {
        std::string rest = input.substr(split + 1);
        for (size_t at = 0; at <= rest.size();) {
            const size_t end = rest.find('\0', at);
            args.push_back(rest.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) {
                break;
            }
            at = end + 1;
        }
    }

    host::Options options;
    for (const std::string& message : host::readConfig(file, "fuzz.conf", options)) {
        if (message.empty()) {
            fuzz::finding("a settings line refused without a message");
        }
    }
    const host::ParseResult parsed = host::parseCommandLine(args, options);
    if (parsed.action == host::Action::Error) {
        if (parsed.message.empty()) {
            fuzz::finding("a command line refused without a message");
        }
        return 0;
    }

    const std::string saved = host::configText(options);
    host::Options read;
    if (!host::readConfig(saved, "fuzz.conf", read).empty()) {
        fuzz::finding("what --save-config writes has a line the reader refuses");
    }
    if (!sameSettings(read, options) || host::configText(read) != saved) {
        fuzz::finding("what --save-config writes reads back to other settings");
    }

    // The same settings as arguments, --name=value each.
    std::vector<std::string> asArguments;
    std::istringstream lines(saved);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t eq = line.find(" = ");
        std::string name = line.substr(0, eq);
        // "bind HOSTKEY = PC" is --bind=HOSTKEY=PC: the host key is part of the file's key.
        if (name.compare(0, 5, "bind ") == 0) {
            name.replace(4, 1, "=");
        }
        asArguments.push_back("--" + name + "=" + line.substr(eq + 3));
    }
    host::Options fromArguments;
    const host::ParseResult again = host::parseCommandLine(asArguments, fromArguments);
    if (again.action != host::Action::Run || !sameSettings(fromArguments, options) ||
        host::configText(fromArguments) != saved) {
        fuzz::finding("the saved settings as arguments give other settings");
    }
    return 0;
}
