// The sky: any bytes as "clouds.dat", loaded and drifted through a full turn of its ring.

#include "fuzz_kit.h"
#include "platform/pc.h"
#include "render/sky.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quiet();
    fuzz::writeFile("clouds.dat", data, size);
    platform::VirtualHost host;
    platform::Machine machine(host);
    try {
        loadSky();
        unsigned sum = 0;
        for (int frame = 0; frame < 256; ++frame) {
            driftSky();
            sum += skyBase[skyOrigin];
        }
        static_cast<void>(sum);
    } catch (const platform::ProgramExit&) {
    }
    releaseSky();
    return 0;
}
