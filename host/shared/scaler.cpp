// Scaling the scan-out to the window: one table per axis, each window pixel a display pixel or a
// mix of two neighbours.

#include "host/shared/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

std::optional<ScaleMode> scaleModeFromName(const std::string& name)
{
    if (name == "sharp") {
        return ScaleMode::Sharp;
    }
    if (name == "integer") {
        return ScaleMode::Integer;
    }
    if (name == "nearest") {
        return ScaleMode::Nearest;
    }
    return std::nullopt;
}

const char* scaleModeName(ScaleMode mode)
{
    switch (mode) {
    case ScaleMode::Sharp: return "sharp";
    case ScaleMode::Integer: return "integer";
    case ScaleMode::Nearest: return "nearest";
    }
    return "sharp";
}

namespace {

// The 4:3 area a monitor's glass has, as large as the window allows, centred.
Area glass(int w, int h)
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

// Whole multiples kx, ky of the picture's sides that fit the window, the pair whose shape is
// nearest the 4:3 glass (by the ratio of the two shapes, either way round) and of those the
// largest; centred. nullopt when the picture does not fit once.
std::optional<Area> wholeMultiples(int width, int height, int windowWidth, int windowHeight)
{
    const int maxX = windowWidth / width;
    const int maxY = windowHeight / height;
    if (maxX < 1 || maxY < 1) {
        return std::nullopt;
    }
    std::optional<Area> best;
    double bestOff = 0.0;
    for (int ky = 1; ky <= maxY; ++ky) {
        // For this ky the best kx is one of the two around the exact 4:3 width, or the widest
        // that fits.
        const double exact = 4.0 * ky * height / (3.0 * width);
        const int below = static_cast<int>(std::floor(exact));
        for (const int candidate : {below, below + 1}) {
            const int kx = std::clamp(candidate, 1, maxX);
            const double off = std::abs(std::log((3.0 * kx * width) / (4.0 * ky * height)));
            const long size = static_cast<long>(kx) * width * ky * height;
            if (!best || off < bestOff || (off == bestOff && size > static_cast<long>(best->w) * best->h)) {
                bestOff = off;
                best = Area{(windowWidth - kx * width) / 2, (windowHeight - ky * height) / 2, kx * width,
                            ky * height};
            }
        }
    }
    return best;
}

// a * weight / 256 + b * (256 - weight) / 256, each 8-bit component on its own.
uint32_t mix(uint32_t a, uint32_t b, uint32_t weight)
{
    const uint32_t rest = 256 - weight;
    const uint32_t redBlue = (((a & 0xFF00FFu) * weight + (b & 0xFF00FFu) * rest) >> 8) & 0xFF00FFu;
    const uint32_t green = (((a & 0x00FF00u) * weight + (b & 0x00FF00u) * rest) >> 8) & 0x00FF00u;
    return redBlue | green;
}

}   // namespace

Area pictureArea(ScaleMode mode, int width, int height, int windowWidth, int windowHeight)
{
    if (width <= 0 || height <= 0 || windowWidth <= 0 || windowHeight <= 0) {
        return Area{};
    }
    if (mode == ScaleMode::Integer) {
        if (const std::optional<Area> whole = wholeMultiples(width, height, windowWidth, windowHeight)) {
            return *whole;
        }
        // A window smaller than the picture: no whole multiple fits, so it is shown as the glass.
    }
    return glass(windowWidth, windowHeight);
}

std::vector<Scaler::Tap> Scaler::taps(ScaleMode mode, int from, int to)
{
    std::vector<Tap> result(static_cast<size_t>(std::max(to, 0)));
    for (int j = 0; j < to; ++j) {
        Tap& tap = result[static_cast<size_t>(j)];
        // Window pixel j covers [j * from, (j + 1) * from) in units of which a display pixel
        // has `to`: display pixel i covers [i * to, (i + 1) * to).
        const int64_t start = static_cast<int64_t>(j) * from;
        const int64_t end = start + from;
        if (mode != ScaleMode::Sharp || from > to) {
            // Nearest: the display pixel under the window pixel's centre. (A window smaller than
            // the picture has no pixel wider than one of the window's to mix.)
            tap.first = static_cast<int>((2 * start + from) / (2 * static_cast<int64_t>(to)));
            continue;
        }
        tap.first = static_cast<int>(start / to);
        const int64_t edge = (static_cast<int64_t>(tap.first) + 1) * to;
        if (end > edge) {
            tap.weight = static_cast<uint32_t>(((edge - start) * 256 + from / 2) / from);
        }
    }
    return result;
}

void Scaler::update(Axis& axis, ScaleMode mode, int from, int to)
{
    if (axis.mode != mode || axis.from != from || axis.to != to ||
        axis.taps.size() != static_cast<size_t>(to)) {
        axis.mode = mode;
        axis.from = from;
        axis.to = to;
        axis.taps = taps(mode, from, to);
    }
}

void Scaler::scale(const platform::Picture& picture, ScaleMode mode, const Area& area,
                   std::vector<uint32_t>& out)
{
    const int w = picture.width;
    const int h = picture.height;
    out.resize(static_cast<size_t>(std::max(area.w, 0)) * static_cast<size_t>(std::max(area.h, 0)));
    if (w <= 0 || h <= 0 || area.w <= 0 || area.h <= 0) {
        std::fill(out.begin(), out.end(), 0u);
        return;
    }
    update(columns_, mode, w, area.w);
    update(rows_, mode, h, area.h);

    const size_t wide = static_cast<size_t>(area.w);
    wideRows_.resize(wide * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = picture.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        uint32_t* dst = wideRows_.data() + static_cast<size_t>(y) * wide;
        for (size_t x = 0; x < wide; ++x) {
            const Tap& t = columns_.taps[x];
            // A weight below 256 only occurs where the next display pixel exists.
            dst[x] = t.weight == 256 ? src[t.first] : mix(src[t.first], src[t.first + 1], t.weight);
        }
    }
    for (int y = 0; y < area.h; ++y) {
        const Tap& t = rows_.taps[static_cast<size_t>(y)];
        uint32_t* dst = out.data() + static_cast<size_t>(y) * wide;
        const uint32_t* a = wideRows_.data() + static_cast<size_t>(t.first) * wide;
        if (t.weight == 256) {
            std::memcpy(dst, a, wide * sizeof(uint32_t));
            continue;
        }
        const uint32_t* b = a + wide;
        for (size_t x = 0; x < wide; ++x) {
            dst[x] = mix(a[x], b[x], t.weight);
        }
    }
}

}   // namespace host
