// The whole program, start-up to Esc, with one data file replaced by the input: its first byte
// picks the file, the rest is its content. Esc comes at the third frame; the run must end.

#include <iterator>

#include "app/velmora.h"
#include "fuzz_kit.h"
#include "platform/pc.h"

namespace {

// clang-format off
constexpr const char* kFiles[] = {
    "resource.dat", "stone.lbm", "brick.pbm", "grille.lbm", "wood.pbm", "lattice.lbm", "bars.pbm",
    "mirror.lbm", "banner.pbm", "floor.lbm", "moss.lbm", "metal.pbm", "zz.lbm", "pal.lbm",
    "clouds.dat", "256x240.256", "256x256.256", "320x200.256", "320x240.256", "360x270.256",
    "360x360.256", "400x300.256",
};
// clang-format on
constexpr size_t kFirstRegisterFile = 15;

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quiet();
    if (size == 0) {
        return 0;
    }
    const size_t pick = data[0] % std::size(kFiles);
    fuzz::writeFile(kFiles[pick], data + 1, size - 1);
    // A register file is tried in its own mode; every other file in 320x200.
    const char mode[2] = {static_cast<char>('0' +
                                            (pick >= kFirstRegisterFile ? pick - kFirstRegisterFile : 2)),
                          '\0'};
    fuzz::FuzzHost host;
    {
        platform::Machine machine(host);
        host.attach(machine);
        machine.setMousePresent(true);
        char name[] = "velmora";
        char modeArg[2] = {mode[0], '\0'};
        char* argv[] = {name, modeArg, nullptr};
        runVelmora(2, argv);
    }
    fuzz::restoreFile(kFiles[pick]);
    return 0;
}
