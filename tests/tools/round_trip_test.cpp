// The generated data folder read back through the program's own loaders, as the program
// reads it at start-up.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/modes.h"
#include "display/video.h"
#include "platform/machine.h"
#include "render/sky.h"
#include "resources/bitmap.h"
#include "resources/resource.h"
#include "tests/common/files.h"
#include "tests/common/program.h"

namespace {

namespace fs = std::filesystem;

// The program's loaders on the generator's files, in the data folder.
class RoundTrip : public kit::ProgramTest {
protected:
    kit::InDirectory inData_{VELMORA_DATA_DIR};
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
    machine.scanOut(picture);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
    EXPECT_GT(std::set<uint32_t>(picture.rgb.begin(), picture.rgb.end()).size(), 16u);

    Bitmap pal;
    loadBitmap(pal, "pal.lbm");
    ASSERT_EQ(pal.cmap.length, 768u);
    ASSERT_TRUE(uploadPalette(pal.cmap, 1));
    const auto& dac = machine.dac();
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

struct Rgb24 {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;   // three bytes a pixel, rows top first
};

// A binary PPM of maxval 255, as netpbm writes it; an empty picture when it is anything else.
Rgb24 readPpm(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Rgb24 picture;
    in >> magic >> picture.width >> picture.height >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255 || picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    picture.rgb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    return in ? picture : Rgb24{};
}

// The bitmap as the program holds it, each pixel through the file's own colour table.
Rgb24 programPicture(const char* name)
{
    Bitmap bitmap;
    loadBitmap(bitmap, name);
    EXPECT_TRUE(unpackBody(bitmap));
    Rgb24 picture{bitmap.header.w, bitmap.header.h, {}};
    for (uint32_t i = 0; i < static_cast<uint32_t>(picture.width * picture.height); ++i) {
        const uint8_t index = bitmap.body.data[i];
        for (int c = 0; c < 3; ++c) {
            picture.rgb.push_back(3u * index + c < bitmap.cmap.length ? bitmap.cmap.data[3 * index + c] : 0);
        }
    }
    return picture;
}

bool haveProgram(const char* name)
{
    return std::system(("command -v " + std::string(name) + " > /dev/null 2>&1").c_str()) == 0;
}

// netpbm's reader, one that has read IFF files for decades, is the outside witness: it must see
// in every bitmap of ours the picture that the program shows.
TEST_F(RoundTrip, AnotherIffReaderSeesTheProgramsPictureInEveryBitmap)
{
    if (!haveProgram("ilbmtoppm")) {
        GTEST_SKIP() << "ilbmtoppm is not installed (scripts/install-deps installs netpbm)";
    }
    const kit::TempDir temp;
    const std::string ppm = temp.file("picture.ppm");
    std::vector<std::string> names = {"zz.lbm", "pal.lbm"};
    std::ifstream list("resource.dat");
    int count = 0;
    list >> count;
    for (int i = 0; i < count; ++i) {
        int columns = 0;
        std::string name;
        list >> columns >> columns >> columns >> name;
        names.push_back(name);
    }
    ASSERT_TRUE(list) << "resource.dat";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string command = "ilbmtoppm " + name + " > " + ppm + " 2> /dev/null";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "ilbmtoppm refuses the file";
            continue;
        }
        const Rgb24 theirs = readPpm(ppm);
        const Rgb24 ours = programPicture(name.c_str());
        EXPECT_EQ(theirs.width, ours.width);
        EXPECT_EQ(theirs.height, ours.height);
        EXPECT_TRUE(theirs.rgb == ours.rgb);
    }
}

}   // namespace
