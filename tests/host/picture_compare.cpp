// picture_compare: compares a picture of the program with a replay picture of the same mode,
// leaving out the rate strip, which shows the time of one frame and so differs from run to run.
//
//     picture_compare [--window[=sharp|integer|nearest]] [--rows N] PICTURE REFERENCE [AS_COMPARED.png]
//
// With --window, PICTURE is a screenshot of the whole window, scaled as the window scales (sharp
// when not named), and the bars beside the picture must be black:
//   sharp:   the 4:3 area; along each axis display pixel i covers the window from i * W / w to
//            (i + 1) * W / w. A window pixel wholly inside one display pixel must have its colour
//            exactly; one that an edge crosses must mix the display pixels it covers by how much
//            of it each covers (to within rounding). So every display pixel has the same pitch
//            and at most one soft window pixel at each edge.
//   integer: whole multiples kx, ky that fit the window, the pair nearest 4:3 and then the
//            largest, centred; every window pixel must be the display pixel of its kx x ky block.
//   nearest: the 4:3 area, read at the centre of each display pixel only (the window pixel there
//            lies well inside the run that nearest-neighbour scaling gives it).
// Without --window, PICTURE has the reference's size. The picture as read back (each display
// pixel's centre) is written to AS_COMPARED.png when given. With --rows N only the first N rows are
// compared (and there is no rate strip): a text screen whose lines below them differ, or blink.
// Exit status 0: the same; 1: pixels differ (their count and where); 2: a file could not be read
// or written, or the sizes do not fit.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "png/png.h"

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
    if (!png::readPng(path, picture, error)) {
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

enum class Scaling { Sharp, Integer, Nearest };

// The window's 4:3 area, as large as the window allows, centred.
Area glassArea(int w, int h)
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

// Every pair of whole multiples that fits, tried in turn: the shape nearest 4:3 (the ratio of the
// two shapes, either way round), then the largest.
Area integerArea(int w, int h, int windowWidth, int windowHeight)
{
    Area best{};
    double bestOff = 0.0;
    for (int kx = 1; kx * w <= windowWidth; ++kx) {
        for (int ky = 1; ky * h <= windowHeight; ++ky) {
            const double ratio = (3.0 * kx * w) / (4.0 * ky * h);
            const double off = ratio >= 1.0 ? ratio : 1.0 / ratio;
            if (best.w == 0 || off < bestOff || (off == bestOff && kx * w * ky * h > best.w * best.h)) {
                bestOff = off;
                best = Area{(windowWidth - kx * w) / 2, (windowHeight - ky * h) / 2, kx * w, ky * h};
            }
        }
    }
    return best;
}

// The display pixels window pixel j of `to` covers along an axis of `from`: first and last.
struct Span {
    int first = 0;
    int last = 0;
};
Span cover(int j, int from, int to)
{
    const int64_t start = static_cast<int64_t>(j) * from;
    const int64_t end = start + from;   // exclusive, in units of which a display pixel has `to`
    return Span{static_cast<int>(start / to), static_cast<int>((end - 1) / to)};
}

// The part of window pixel j that display pixel span.first covers (1 when it covers all of it).
double share(int j, int from, int to, const Span& span)
{
    if (span.first == span.last) {
        return 1.0;
    }
    const double start = static_cast<double>(j) * from;
    const double edge = static_cast<double>(span.first + 1) * to;
    return (edge - start) / from;
}

bool inRateStrip(int x, int y, int height)
{
    return x >= kRateLeft && x <= kRateRight && y >= height - kRateRows;
}

struct ReadBack {
    platform::Picture picture;   // each display pixel as read at its centre
    long barPixels = 0;          // beside the picture and not black
    long offScaling = 0;         // inside it and not what the scaling gives
};

ReadBack fromWindow(const platform::Picture& window, const platform::Picture& reference, Scaling scaling,
                    const Area& area)
{
    const int width = reference.width;
    const int height = reference.height;
    ReadBack r;
    r.picture.width = width;
    r.picture.height = height;
    r.picture.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const int wy = area.y + static_cast<int>((2 * static_cast<int64_t>(y) + 1) * area.h / (2 * height));
        for (int x = 0; x < width; ++x) {
            const int wx =
                area.x + static_cast<int>((2 * static_cast<int64_t>(x) + 1) * area.w / (2 * width));
            r.picture.rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                at(window, wx, wy);
        }
    }
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const bool inside = x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
            if (!inside) {
                r.barPixels += at(window, x, y) != 0;
                continue;
            }
            if (scaling == Scaling::Nearest) {
                continue;
            }
            const Span sx = cover(x - area.x, width, area.w);
            const Span sy = cover(y - area.y, height, area.h);
            if (inRateStrip(sx.first, sy.first, height) || inRateStrip(sx.last, sy.last, height) ||
                inRateStrip(sx.first, sy.last, height) || inRateStrip(sx.last, sy.first, height)) {
                continue;
            }
            const uint32_t got = at(window, x, y);
            if (sx.first == sx.last && sy.first == sy.last) {
                r.offScaling += got != at(reference, sx.first, sy.first);
                continue;
            }
            // The share of the first display pixel along each axis: what of the window pixel lies
            // before the edge.
            const double fx = share(x - area.x, width, area.w, sx);
            const double fy = share(y - area.y, height, area.h, sy);
            bool between = (got >> 24) == 0;
            for (const int shift : {0, 8, 16}) {
                auto c = [&](int px, int py) {
                    return static_cast<double>((at(reference, px, py) >> shift) & 0xFF);
                };
                const double expected =
                    fy * (fx * c(sx.first, sy.first) + (1 - fx) * c(sx.last, sy.first)) +
                    (1 - fy) * (fx * c(sx.first, sy.last) + (1 - fx) * c(sx.last, sy.last));
                const double v = static_cast<double>((got >> shift) & 0xFF);
                // Rounding: the weights to 1/256, and each of the two passes down to a whole.
                between = between && std::abs(v - expected) <= 2.5;
            }
            r.offScaling += !between;
        }
    }
    return r;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: picture_compare [--window[=sharp|integer|nearest]] [--rows N] PICTURE REFERENCE "
                 "[AS_COMPARED.png]\n");
    return 2;
}

}   // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool window = false;
    Scaling scaling = Scaling::Sharp;
    if (!args.empty() && args[0].rfind("--window", 0) == 0) {
        const std::string named = args[0].substr(8);
        if (named == "=integer") {
            scaling = Scaling::Integer;
        } else if (named == "=nearest") {
            scaling = Scaling::Nearest;
        } else if (!named.empty() && named != "=sharp") {
            return usage();
        }
        window = true;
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
    long offScaling = 0;
    if (window) {
        const Area area = scaling == Scaling::Integer
                              ? integerArea(reference.width, reference.height, shot.width, shot.height)
                              : glassArea(shot.width, shot.height);
        // Two window pixels a display pixel at least: each one's centre is then pure.
        if (area.w < 2 * reference.width || area.h < 2 * reference.height) {
            std::fprintf(stderr, "picture_compare: %s: a %dx%d window shows %dx%d too small to read back\n",
                         args[0].c_str(), shot.width, shot.height, reference.width, reference.height);
            return 2;
        }
        ReadBack r = fromWindow(shot, reference, scaling, area);
        compared = std::move(r.picture);
        barPixels = r.barPixels;
        offScaling = r.offScaling;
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
        if (!png::writePng(args[2], compared, error)) {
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
            if ((rows <= 0 && inRateStrip(x, y, reference.height)) ||
                at(compared, x, y) == at(reference, x, y)) {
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
    if (offScaling != 0) {
        std::printf("%ld window pixels are not what the scaling gives\n", offScaling);
    }
    if (differing != 0) {
        std::printf("%ld pixels differ, within x %d..%d, y %d..%d\n", differing, left, right, top, bottom);
    }
    return differing != 0 || barPixels != 0 || offScaling != 0 ? 1 : 0;
}
