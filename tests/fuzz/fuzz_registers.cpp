// A register file through the mode set and two page flips. The first byte picks the mode, the
// rest is its register file.

#include "display/modes.h"
#include "display/video.h"
#include "fuzz_kit.h"
#include "platform/pc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quiet();
    if (size == 0) {
        return 0;
    }
    const int16_t mode = static_cast<int16_t>(data[0] % kModes);
    fuzz::writeFile(modeTable[mode].name, data + 1, size - 1);
    fuzz::FuzzHost host;
    platform::Machine machine(host);
    host.attach(machine);
    try {
        platform::Registers regs;
        regs.ax = 0x0013;
        platform::int86(0x10, regs);
        setModeByIndex(mode);
        showPage(0);
        showPage(0x8000);
    } catch (const platform::ProgramExit&) {
    }
    fuzz::restoreFile(modeTable[mode].name);
    setScreenGeometry(0, 0);
    return 0;
}
