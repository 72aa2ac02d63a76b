// velmora-icons DIR: the window's icon as the desktop's icon theme takes it,
// DIR/NxN/apps/velmora.png for every size of kThemeIconSizes.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/shared/icon.h"
#include "png/png.h"

// Writes the icon as one PNG per size: make the folder, draw, unpack the pixels into bytes, save.
// The first folder or file that fails ends the run with status 1, and the sizes already written
// stay. A wrong argument count gives status 2 before anything is touched.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: velmora-icons DIR\n", stderr);
        return 2;
    }
    for (const int size : host::kThemeIconSizes) {
        const std::string side = std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / (side + "x" + side) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            std::fprintf(stderr, "velmora-icons: %s: %s\n", folder.c_str(), ec.message().c_str());
            return 1;
        }
        png::RgbaPicture picture;
        picture.width = size;
        picture.height = size;
        // Red, green, blue and alpha sit at bits 16, 8, 0 and 24, so 0x80FF4010 is appended as FF
        // 40 10 80, whatever the host's byte order.
        for (const uint32_t argb : host::drawIcon(size)) {
            picture.rgba.insert(picture.rgba.end(),
                                {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                                 static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)});
        }
        std::string error;
        const std::string path = (folder / "velmora.png").string();
        if (!png::writePngRgba(path, picture, error)) {
            std::fprintf(stderr, "velmora-icons: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
