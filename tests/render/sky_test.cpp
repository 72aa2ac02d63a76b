/*
 * Checks how the sky image is loaded from clouds.dat, how its origin drifts, and how the floor
 * block is filled from the texture table. Each test writes its own clouds.dat, or none, into a
 * fresh directory and then looks at the globals the renderer reads. The file's pattern holds no
 * zero byte, so a zero in the sky means that nothing was loaded there.
 */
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
#include "tests/common/files.h"
#include "tests/common/program.h"
#include "tests/render/scene.h"

namespace {

// Runs each test in an empty directory of its own, the program's current directory.
class SkyTest : public testing::Test {
protected:
    static void writeClouds(size_t length)
    {
        std::vector<char> bytes(length);
        for (size_t i = 0; i < length; ++i) {
            // The remainder is at most 254, so the bytes run from 1 to 255.
            bytes[i] = static_cast<char>(1 + (i * 13 + (i >> 8)) % 255);
        }
        std::ofstream("clouds.dat", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(length));
    }

    // The order of these members matters: the directory must exist before it is entered, and
    // destruction runs in reverse, inDir before dir.
    kit::TempDir dir;
    kit::InDirectory inDir{dir.path()};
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
    // The last two bytes come to 243 and 1, so a load that stopped short of the end would show as
    // zeros.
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
    const kit::Exit missing = kit::catchExit(loadSky);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.stderrText, "clouds.dat: No such file or directory\n");
    EXPECT_EQ(skyBase, nullptr);

    // A directory can be opened for reading but not read, so this case meets the error in the
    // read, not in the open.
    std::filesystem::create_directory("clouds.dat");
    const kit::Exit directory = kit::catchExit(loadSky);
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.stderrText, "clouds.dat: Is a directory\n");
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
    // The 256 row steps wrap to nothing, while the 256 column steps add up to one row.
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
        // Setting bit 0 keeps zeros out of the entry, so that they can only come from the padding.
        small.body.data[i] = static_cast<uint8_t>(i | 1);
    }
    Texture entry(16, 16, small, 0);
    Texture* const saved = resTab->res[8];
    resTab->res[8] = &entry;
    makeFloorTexture();
    // The table outlives this test and entry does not, so the pointer goes back as soon as the
    // block is made.
    resTab->res[8] = saved;
    EXPECT_EQ(std::vector<uint8_t>(floorTexture, floorTexture + 256),
              std::vector<uint8_t>(entry.data, entry.data + 256));
    // The block held the full entry 8 before, so leftovers of it would show here.
    EXPECT_EQ(std::vector<uint8_t>(floorTexture + 256, floorTexture + 4096), std::vector<uint8_t>(3840, 0));
}

}   // namespace
