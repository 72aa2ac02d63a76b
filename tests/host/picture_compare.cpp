// picture_compare: compares a picture of the program with a replay picture of the same mode,
// leaving out the rate strip, which shows the time of one frame and so differs from run to run.
//
//     picture_compare [--window] [--rows N] PICTURE REFERENCE [AS_COMPARED.png]
//
// With --window, PICTURE is a screenshot of the whole window: the picture is read back from the
// 4:3 area in which the window shows it, at the centre of each display pixel, and the bars beside
// that area must be black. Without it, PICTURE has the reference's size. The picture as compared
// is written to AS_COMPARED.png when given. With --rows N only the first N rows are compared
// (and there is no rate strip): a text screen whose lines below them differ, or blink. Exit status 0: the same; 1: pixels differ (their count
// and where); 2: a file could not be read or written, or the sizes do not fit.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/png.h"
#include "platform/machine.h"

namespace {

// The frame rate text: from x 7 in the last 16 rows. The program clears x 7..80, room for
// "70.00 fps"; a frame timed under 10 ms (a late frame that caught the next retrace at once) prints
// one digit more, up to "1000000.00 fps" (x 8..120 with its shadow), and where nothing is drawn
// over the strip's right (a shrunk view) that tail stays on the page.
constexpr int kRateLeft = 7;
constexpr int kRateRight = 120;
constexpr int kRateRows = 16;

bool readPng(const std::string& path, platform::Picture& picture)
{
    std::string error;
    if (!host::readPng(path, picture, error)) {
        std::fprintf(stderr, "picture_compare: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

uint32_t at(const platform::Picture& picture, int x, int y)
{
    return picture.rgb[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)];
}

struct Area {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// The window's 4:3 area, worked out from the window size as the front end does before each
// present.
Area screenArea(int w, int h)
{
    Area area{0, 0, w, w * 3 / 4};
    if (area.h > h) {
        area.h = h;
        area.w = h * 4 / 3;
    }
    area.x = (w - area.w) / 2;
    area.y = (h - area.h) / 2;
    return area;
}

// Display pixel (x, y) of a width x height mode as the window shows it: the window pixel that
// holds the centre of the display pixel. With every enlargement of at least two the centre lies
// well inside the run of window pixels that nearest-neighbour scaling gives it, however the
// scaler rounds at the run's ends.
platform::Picture fromWindow(const platform::Picture& window, int width, int height, const Area& area,
                             long& barPixels)
{
    platform::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const int wy = area.y + static_cast<int>((2 * static_cast<int64_t>(y) + 1) * area.h / (2 * height));
        for (int x = 0; x < width; ++x) {
            const int wx =
                area.x + static_cast<int>((2 * static_cast<int64_t>(x) + 1) * area.w / (2 * width));
            picture.rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                at(window, wx, wy);
        }
    }
    barPixels = 0;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const bool inside = x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
            if (!inside && at(window, x, y) != 0) {
                ++barPixels;
            }
        }
    }
    return picture;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: picture_compare [--window] [--rows N] PICTURE REFERENCE [AS_COMPARED.png]\n");
    return 2;
}

}   // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool window = !args.empty() && args[0] == "--window";
    if (window) {
        args.erase(args.begin());
    }
    int rows = -1;
    if (args.size() >= 2 && args[0] == "--rows") {
        rows = std::atoi(args[1].c_str());
        if (rows <= 0) {
            return usage();
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 2 || args.size() > 3) {
        return usage();
    }
    platform::Picture shot;
    platform::Picture reference;
    if (!readPng(args[0], shot) || !readPng(args[1], reference)) {
        return 2;
    }

    platform::Picture compared;
    long barPixels = 0;
    if (window) {
        const Area area = screenArea(shot.width, shot.height);
        if (area.w < 2 * reference.width || area.h < 2 * reference.height) {
            std::fprintf(stderr, "picture_compare: %s: a %dx%d window shows %dx%d too small to read back\n",
                         args[0].c_str(), shot.width, shot.height, reference.width, reference.height);
            return 2;
        }
        compared = fromWindow(shot, reference.width, reference.height, area, barPixels);
    } else {
        if (shot.width != reference.width || shot.height != reference.height) {
            std::fprintf(stderr, "picture_compare: %s is %dx%d, %s is %dx%d\n", args[0].c_str(), shot.width,
                         shot.height, args[1].c_str(), reference.width, reference.height);
            return 2;
        }
        compared = shot;
    }
    if (args.size() == 3) {
        std::string error;
        if (!host::writePng(args[2], compared, error)) {
            std::fprintf(stderr, "picture_compare: %s: %s\n", args[2].c_str(), error.c_str());
            return 2;
        }
    }

    long differing = 0;
    int left = reference.width;
    int top = reference.height;
    int right = -1;
    int bottom = -1;
    const int lastRow = rows > 0 ? std::min(rows, reference.height) : reference.height;
    for (int y = 0; y < lastRow; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            const bool rateStrip =
                rows <= 0 && x >= kRateLeft && x <= kRateRight && y >= reference.height - kRateRows;
            if (rateStrip || at(compared, x, y) == at(reference, x, y)) {
                continue;
            }
            ++differing;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (barPixels != 0) {
        std::printf("%ld window pixels beside the picture are not black\n", barPixels);
    }
    if (differing != 0) {
        std::printf("%ld pixels differ, within x %d..%d, y %d..%d\n", differing, left, right, top, bottom);
    }
    return differing != 0 || barPixels != 0 ? 1 : 0;
}
