#include "render/sky.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"
#include "render/floor.h"
#include "resources/resource.h"
#include "support/check.h"

uint8_t* skyBase = nullptr;
uint16_t skyOrigin = 0;

namespace {

// The sky is the main routine's allocation: its assertion message names that file and line.
constexpr const char* kSourceFile = "velmora";
constexpr int kLineSky = 91;

constexpr size_t kSkyBytes = 65536;
constexpr size_t kSkyAllocation = kSkyBytes + 15;   // room to start on a 16-byte boundary
constexpr size_t kFloorBytes = 64 * 64;

uint8_t* skyAllocation = nullptr;
uint8_t* floorBlock = nullptr;

[[noreturn]] void skyFileFailed()
{
    std::perror("clouds.dat");
    releaseSky();
    // A sky that cannot be read is a failure, so the exit status says so.
    platform::dosExit(1);
}

}   // namespace

void loadSky()
{
    releaseSky();
    // Zeroed, so that a short file leaves the rest of the sky colour 0.
    skyAllocation = static_cast<uint8_t*>(std::calloc(kSkyAllocation, 1));
    VELMORA_ASSERT(skyAllocation != nullptr, "skyBase", kSourceFile, kLineSky);
    const uintptr_t address = reinterpret_cast<uintptr_t>(skyAllocation);
    skyBase = skyAllocation + ((16 - (address & 15)) & 15);

    std::FILE* file = platform::dosOpen("clouds.dat", "rb");
    if (file == nullptr) {
        skyFileFailed();
    }
    // Two reads, as the 16-bit read count needs. The first error is the one reported.
    int error = 0;
    std::fread(skyBase, 1, 65534, file);
    if (std::ferror(file) != 0) {
        error = errno;
    } else {
        std::fread(skyBase + 65534, 1, 2, file);
        error = std::ferror(file) != 0 ? errno : 0;
    }
    if (std::fclose(file) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        errno = error;
        skyFileFailed();
    }
    skyOrigin = 0;
}

void releaseSky()
{
    std::free(skyAllocation);
    skyAllocation = nullptr;
    skyBase = nullptr;
    skyOrigin = 0;
}

void driftSky()
{
    skyOrigin = static_cast<uint16_t>(skyOrigin + kSkyDrift);
}

void makeFloorTexture()
{
    releaseFloorTexture();
    floorBlock = new uint8_t[kFloorBytes]();
    const Texture& entry = *resTab->res[8u % static_cast<uint16_t>(resTab->count)];
    std::memcpy(floorBlock, entry.data, entry.size < kFloorBytes ? entry.size : kFloorBytes);
    floorTexture = floorBlock;
}

void releaseFloorTexture()
{
    delete[] floorBlock;
    floorBlock = nullptr;
    floorTexture = nullptr;
}
