#include "tools/data_files.h"

#include <cstring>
#include <sstream>
#include <system_error>

#include "support/output_file.h"
#include "tools/clouds.h"
#include "tools/palette.h"
#include "tools/registers.h"
#include "tools/textures.h"
#include "tools/title.h"
#include "world/level.h"

namespace tools {

namespace {

// Every bitmap is a PBM: its BODY is chunky by definition, so other IFF readers see the picture
// that the program shows. The ".lbm" names stay, since the program and the list use them.
constexpr BitmapLayout kPbmPacked{BitmapForm::Pbm, BodyCompression::ByteRun1, 1, 1};
constexpr BitmapLayout kPbmStored{BitmapForm::Pbm, BodyCompression::Stored, 1, 1};

// A 320x200 picture fills a 4:3 screen, so its pixels are 5 wide to 6 tall.
constexpr BitmapLayout kTitleLayout{BitmapForm::Pbm, BodyCompression::ByteRun1, 5, 6};

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A 16x16 swatch, one pixel of every colour; the program only takes its CMAP.
Image paletteSwatch()
{
    Image image(16, 16);
    for (int i = 0; i < 256; ++i) {
        image.at(i % 16, i / 16) = static_cast<uint8_t>(i);
    }
    return image;
}

}   // namespace

const std::vector<TextureFile>& textureFiles()
{
    // clang-format off
    static const std::vector<TextureFile> kFiles = {
        {"stone.lbm", kPbmPacked},    // 0
        {"brick.pbm", kPbmPacked},     // 1
        {"grille.lbm", kPbmStored},   // 2
        {"wood.pbm", kPbmStored},      // 3
        {"lattice.lbm", kPbmPacked},  // 4
        {"bars.pbm", kPbmPacked},      // 5
        {"mirror.lbm", kPbmPacked},   // 6
        {"banner.pbm", kPbmStored},    // 7
        {"floor.lbm", kPbmStored},    // 8
        {"metal.pbm", kPbmPacked},     // 9
        {"moss.lbm", kPbmPacked},     // 10
    };
    // clang-format on
    return kFiles;
}

std::vector<DataFile> buildDataFiles()
{
    const Palette palette = gamePalette();
    std::vector<DataFile> files;

    // The list: the count, then one entry a line of columns, rows, tag and file; the tag is the
    // texture's number.
    std::ostringstream list;
    list << kTextureCount << '\n';
    std::vector<DataFile> textures;
    for (int k = 0; k < kTextureCount; ++k) {
        const TextureFile& file = textureFiles()[static_cast<size_t>(k)];
        const Image image = drawTexture(k);
        list << image.width << ' ' << image.height << ' ' << k << ' ' << file.name << '\n';
        textures.push_back({file.name, encodeBitmap(image, palette, file.layout)});
    }
    files.push_back({"resource.dat", bytesOf(list.str())});
    files.insert(files.end(), textures.begin(), textures.end());

    files.push_back({"zz.lbm", encodeBitmap(drawTitle(), titlePalette(), kTitleLayout)});
    files.push_back({"pal.lbm", encodeBitmap(paletteSwatch(), palette, kPbmPacked)});
    files.push_back({"clouds.dat", drawClouds().pixels});
    for (const ModeTiming& mode : modeTimings()) {
        files.push_back({mode.fileName, encodeRecords(modeRecords(mode))});
    }
    // The built-in room from the program's own table, so that the file and the room never differ.
    files.push_back({"room.lvl", bytesOf(roomLevelText())});
    return files;
}

bool writeDataFiles(const std::filesystem::path& dir, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = dir.string() + ": cannot create the directory: " + ec.message();
        return false;
    }
    for (const DataFile& file : buildDataFiles()) {
        const std::filesystem::path path = dir / file.name;
        std::string reason;
        if (!writeWholeFile(path.string(),
                            {reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()},
                            OutputFile::Replace::Yes, reason)) {
            error = path.string() + ": " + reason;
            return false;
        }
    }
    return true;
}

}   // namespace tools
