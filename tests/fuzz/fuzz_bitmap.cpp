// The bitmap loader: any bytes as an IFF bitmap, loaded, unpacked and released.

#include "fuzz_kit.h"
#include "platform/pc.h"
#include "resources/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quiet();
    fuzz::writeFile("fuzz.lbm", data, size);
    platform::VirtualHost host;
    platform::Machine machine(host);
    try {
        Bitmap bitmap;
        loadBitmap(bitmap, "fuzz.lbm");
        unpackBody(bitmap);
        uploadPalette(bitmap.cmap, 1);
        releaseBitmap(bitmap);
    } catch (const platform::ProgramExit&) {
        // A refusal: the message is the program's answer.
    }
    return 0;
}
