// The level reader: any bytes as a level file, read through DOS, parsed and checked; a level
// that loads is put in place and the player's standing tested at points all over the grid.

#include <memory>
#include <string>

#include "fuzz_kit.h"
#include "platform/pc.h"
#include "world/grid.h"
#include "world/level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quiet();
    fuzz::writeFile("fuzz.lvl", data, size);
    // The reader touches only DOS, so one machine serves every input.
    static platform::VirtualHost host;
    static platform::Machine machine(host);
    std::string text;
    std::string error;
    auto level = std::make_unique<Level>();
    if (!readLevelFile("fuzz.lvl", text, error)) {
        return 0;
    }
    if (!parseLevel(text, "fuzz.lvl", *level, error)) {
        // Every refusal names the file first.
        if (error.rfind("fuzz.lvl:", 0) != 0) {
            fuzz::finding("a refusal that does not name the file");
        }
        return 0;
    }
    checkLevelTextures(*level, 11, "fuzz.lvl", error);
    installLevel(*level);
    // A loaded level is closed: its start stands inside, and no inside cell touches the edge
    // that has no faces.
    if (!standsInside(*level, startX, startY)) {
        fuzz::finding("a loaded level whose start is not inside");
    }
    for (int i = 0; i < kGridSize; ++i) {
        if (level->inside[static_cast<size_t>(i * kGridSize + kGridSize - 1)] ||
            level->inside[static_cast<size_t>((kGridSize - 1) * kGridSize + i)]) {
            fuzz::finding("a loaded level open to the last column or row");
        }
    }
    for (Fixed y = -0x8000; y < 0x210000; y += 0x18000) {
        for (Fixed x = -0x8000; x < 0x210000; x += 0x18000) {
            static_cast<void>(standsInside(*level, x, y));
        }
    }
    return 0;
}
