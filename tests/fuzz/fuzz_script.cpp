// The replay script parser: any text, parsed; a script it takes has events in frame order.

#include <sstream>

#include "fuzz_kit.h"
#include "host/shared/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    host::ScriptError error;
    const auto script = host::parseScript(in, error);
    if (script) {
        for (size_t i = 1; i < script->events.size(); ++i) {
            if (script->events[i].frame < script->events[i - 1].frame) {
                fuzz::finding("script events out of frame order");
            }
        }
    } else if (error.what.empty() || error.line < 1) {
        fuzz::finding("script refused without a line and a reason");
    }
    return 0;
}
