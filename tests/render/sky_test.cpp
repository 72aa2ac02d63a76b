#include "render/sky.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "render/floor.h"
#include "resources/bitmap.h"
#include "resources/resource.h"
#include "scene.h"

namespace {

// Runs each test in an empty directory of its own, the program's current directory.
class SkyTest : public testing::Test {
protected:
    void SetUp() override
    {
        home = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() / ("velmora-sky-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        releaseSky();
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }
    static void writeClouds(size_t length)
    {
        std::vector<char> bytes(length);
        for (size_t i = 0; i < length; ++i) {
            bytes[i] = static_cast<char>(1 + (i * 13 + (i >> 8)) % 255);
        }
        std::ofstream("clouds.dat", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(length));
    }

    std::filesystem::path home;
    std::filesystem::path dir;
    scene::Scene s;
};

TEST_F(SkyTest, ReadsTheWholeImageOnAParagraphBoundary)
{
    writeClouds(65536);
    loadSky();
    ASSERT_NE(skyBase, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(skyBase) % 16, 0u);
    EXPECT_EQ(skyOrigin, 0);
    EXPECT_EQ(skyBase[0], 1);
    EXPECT_EQ(skyBase[65534], static_cast<uint8_t>(1 + (65534 * 13 + 255) % 255));
    EXPECT_EQ(skyBase[65535], static_cast<uint8_t>(1 + (65535 * 13 + 255) % 255));
}

TEST_F(SkyTest, AShortFileLeavesTheRestZero)
{
    writeClouds(1000);
    loadSky();
    int nonZeroAfter = 0;
    for (size_t i = 1000; i < 65536; ++i) {
        nonZeroAfter += skyBase[i] != 0;
    }
    EXPECT_EQ(nonZeroAfter, 0);
    EXPECT_EQ(skyBase[999], static_cast<uint8_t>(1 + (999 * 13 + 3) % 255));
}

TEST_F(SkyTest, AMissingOrUnreadableFileIsAFailure)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(scene::exitStatusOf(loadSky), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "clouds.dat: No such file or directory\n");
    EXPECT_EQ(skyBase, nullptr);

    std::filesystem::create_directory("clouds.dat");
    testing::internal::CaptureStderr();
    EXPECT_EQ(scene::exitStatusOf(loadSky), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "clouds.dat: Is a directory\n");
}

TEST_F(SkyTest, DriftsOneRowAndOneColumnAFrame)
{
    skyOrigin = 0;
    driftSky();
    EXPECT_EQ(skyOrigin, 257);
    skyOrigin = 0;
    for (int frame = 0; frame < 256; ++frame) {
        driftSky();
    }
    EXPECT_EQ(skyOrigin, 256);   // 256 x 257 modulo 65536
}

TEST_F(SkyTest, FloorBlockHoldsEntryEightPaddedWithZeros)
{
    makeFloorTexture();
    ASSERT_NE(floorTexture, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(floorTexture, floorTexture + 4096),
              std::vector<uint8_t>(resTab->res[8]->data, resTab->res[8]->data + 4096));

    // A smaller entry: its bytes, then zeros up to 4096.
    Bitmap small;
    small.header.w = 16;
    small.header.h = 16;
    small.body.length = 256;
    small.body.data = new uint8_t[256];
    for (int i = 0; i < 256; ++i) {
        small.body.data[i] = static_cast<uint8_t>(i | 1);
    }
    Texture entry(16, 16, small, 0);
    Texture* const saved = resTab->res[8];
    resTab->res[8] = &entry;
    makeFloorTexture();
    resTab->res[8] = saved;
    EXPECT_EQ(std::vector<uint8_t>(floorTexture, floorTexture + 256),
              std::vector<uint8_t>(entry.data, entry.data + 256));
    EXPECT_EQ(std::vector<uint8_t>(floorTexture + 256, floorTexture + 4096), std::vector<uint8_t>(3840, 0));
}

}   // namespace
