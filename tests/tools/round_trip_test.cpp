// The generated data folder read back through the program's own loaders, as the program
// reads it at start-up.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "display/modes.h"
#include "display/video.h"
#include "platform/machine.h"
#include "render/sky.h"
#include "resources/bitmap.h"
#include "resources/resource.h"

namespace {

namespace fs = std::filesystem;

class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        fs::current_path(VELMORA_DATA_DIR);
    }
    void TearDown() override { fs::current_path(previous_); }

    platform::VirtualHost host_;
    platform::Machine machine_{host_};
    fs::path previous_;
};

TEST_F(RoundTrip, TheTextureListLoadsElevenTexturesWithTheirSpans)
{
    std::ifstream list("resource.dat");
    testing::internal::CaptureStdout();
    auto table = std::make_unique<ResourceTable>(list);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n");
    ASSERT_EQ(table->count, 11);
    // Colour 0 is where a ray sees through: the grille, the two patterns and the mirror.
    const std::set<int> seeThrough = {2, 4, 5, 6};
    for (int i = 0; i < table->count; ++i) {
        const Texture& t = *table->res[i];
        EXPECT_EQ(t.size, static_cast<uint16_t>(t.columns * t.rows)) << i;
        const bool hasSpan = t.spanEnd != 0;
        EXPECT_EQ(hasSpan, seeThrough.count(i) == 1) << i;
    }
    EXPECT_EQ(table->res[8]->columns, 64);
    EXPECT_EQ(table->res[8]->rows, 64);
    EXPECT_EQ(scrollTexture, table->res[7]);
}

TEST_F(RoundTrip, TheTitleFillsTheScreenAndThePaletteKeepsItsFixedColours)
{
    Bitmap title;
    loadBitmap(title, "zz.lbm");
    EXPECT_EQ(title.header.w, 320);
    EXPECT_EQ(title.header.h, 200);
    ASSERT_TRUE(showBitmap(title));
    platform::Picture picture;
    machine_.scanOut(picture);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
    EXPECT_GT(std::set<uint32_t>(picture.rgb.begin(), picture.rgb.end()).size(), 16u);

    Bitmap pal;
    loadBitmap(pal, "pal.lbm");
    ASSERT_EQ(pal.cmap.length, 768u);
    ASSERT_TRUE(uploadPalette(pal.cmap, 1));
    const auto& dac = machine_.dac();
    EXPECT_EQ(dac[14][0], 63);   // yellow, the colour of the hint
    EXPECT_EQ(dac[14][1], 63);
    EXPECT_EQ(dac[12][0], 63);   // light red, the colour of the rate
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dac[79][i], pal.cmap.data[79 * 3 + i] >> 2);
        EXPECT_EQ(dac[159][i], pal.cmap.data[159 * 3 + i] >> 2);
    }
    EXPECT_GT(dac[159][2], dac[159][0]);   // the plain sky is blue
}

TEST_F(RoundTrip, TheSkyAndEveryRegisterFileLoad)
{
    loadSky();
    ASSERT_NE(skyBase, nullptr);
    std::ifstream clouds("clouds.dat", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(clouds)), {});
    ASSERT_EQ(bytes.size(), 65536u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), skyBase));
    releaseSky();

    for (const ModeInfo& mode : modeTable) {
        std::unique_ptr<RegisterRecord[]> records;
        const std::string path = std::string(modeDirectory) + mode.name;
        EXPECT_EQ(loadRegisterFile(path.c_str(), records), fs::file_size(mode.name) / 4) << mode.name;
        EXPECT_GT(fs::file_size(mode.name), 0u) << mode.name;
    }
}

}   // namespace
