// The texture list with its bitmaps: the input up to its first NUL is "resource.dat", the rest
// is "fuzz.lbm", which the list may name beside the generator's bitmaps.

#include <cstring>
#include <sstream>

#include "fuzz_kit.h"
#include "platform/pc.h"
#include "resources/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quiet();
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t listSize = nul != nullptr ? static_cast<size_t>(nul - data) : size;
    const size_t rest = nul != nullptr ? size - listSize - 1 : 0;
    fuzz::writeFile("fuzz.lbm", nul != nullptr ? nul + 1 : data, rest);
    platform::VirtualHost host;
    platform::Machine machine(host);
    std::istringstream list(std::string(reinterpret_cast<const char*>(data), listSize));
    try {
        ResourceTable table(list);
    } catch (const platform::ProgramExit&) {
    }
    return 0;
}
