#include "tools/clouds.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/seam_check.h"
#include "tools/palette.h"

namespace {

TEST(Clouds, AreSkyBlueAndWhiteShadesOfTheSkyRamp)
{
    const tools::Image sky = tools::drawClouds();
    ASSERT_EQ(sky.width, 256);
    ASSERT_EQ(sky.height, 256);
    ASSERT_EQ(sky.pixels.size(), 65536u);
    size_t clear = 0;
    size_t white = 0;
    for (uint8_t texel : sky.pixels) {
        ASSERT_TRUE(tools::kSkyRamp.holds(texel)) << int{texel};
        clear += texel <= tools::kPlainSkyColour ? 1 : 0;
        white += texel >= tools::kSkyRamp.last() - 4 ? 1 : 0;
    }
    // Both open sky and thick cloud, each a good part of the picture.
    EXPECT_GT(clear, 65536u / 5);
    EXPECT_GT(white, 65536u / 20);
}

TEST(Clouds, TileWithoutSeams)
{
    const tools::Image sky = tools::drawClouds();
    const auto index = [&sky](int x, int y) { return static_cast<double>(sky.at(x, y)); };
    EXPECT_LT(tooltest::seamRatio(256, 256, index, true), tooltest::kSeamless);
    EXPECT_LT(tooltest::seamRatio(256, 256, index, false), tooltest::kSeamless);
    // The measure does see a seam: the picture cut off after 200 columns or rows.
    EXPECT_GT(tooltest::seamRatio(200, 256, index, true), tooltest::kSeamless);
    EXPECT_GT(tooltest::seamRatio(256, 200, index, false), tooltest::kSeamless);
}

}   // namespace
