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

// dst = a * weight / 256 + b * (256 - weight) / 256, each 8-bit component (byte) on its own, the
// weight given for every byte. The sums fit 16 bits (255 * 256 at most), so the compiler makes
// vector code of the loop. A pixel's top byte, 0 in a picture, stays 0.
void mixBytes(uint8_t* __restrict dst, const uint8_t* __restrict a, const uint8_t* __restrict b,
              const uint16_t* __restrict weights, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const uint16_t weight = weights[i];
        dst[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * weight + b[i] * (256 - weight)) >> 8);
    }
}

// The same with one weight for every byte.
void mixBytes(uint8_t* __restrict dst, const uint8_t* __restrict a, const uint8_t* __restrict b,
              uint16_t weight, size_t n)
{
    const uint16_t rest = static_cast<uint16_t>(256 - weight);
    for (size_t i = 0; i < n; ++i) {
        dst[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * weight + b[i] * rest) >> 8);
    }
}

uint8_t* bytes(uint32_t* pixels)
{
    return reinterpret_cast<uint8_t*>(pixels);
}

const uint8_t* bytes(const uint32_t* pixels)
{
    return reinterpret_cast<const uint8_t*>(pixels);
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

bool Scaler::update(Axis& axis, ScaleMode mode, int from, int to)
{
    if (axis.mode != mode || axis.from != from || axis.to != to ||
        axis.taps.size() != static_cast<size_t>(to)) {
        axis.mode = mode;
        axis.from = from;
        axis.to = to;
        axis.taps = taps(mode, from, to);
        return true;
    }
    return false;
}

void Scaler::scale(const platform::Picture& picture, ScaleMode mode, const Area& area,
                   std::vector<uint32_t>& out)
{
    out.resize(static_cast<size_t>(std::max(area.w, 0)) * static_cast<size_t>(std::max(area.h, 0)));
    scale(picture, mode, area, out.data(), static_cast<size_t>(std::max(area.w, 0)));
}

void Scaler::scale(const platform::Picture& picture, ScaleMode mode, const Area& area, uint32_t* out,
                   size_t pitch)
{
    scale(picture, mode, area, out, pitch, Rows{0, area.h});
}

void Scaler::scale(const platform::Picture& picture, ScaleMode mode, const Area& area, uint32_t* out,
                   size_t pitch, Rows rows)
{
    const int w = picture.width;
    const int h = picture.height;
    rows.begin = std::max(rows.begin, 0);
    rows.end = std::min(rows.end, area.h);
    if (area.w <= 0 || area.h <= 0 || rows.empty()) {
        return;
    }
    const size_t wide = static_cast<size_t>(area.w);
    if (w <= 0 || h <= 0) {
        for (int y = rows.begin; y < rows.end; ++y) {
            uint32_t* dst = out + static_cast<size_t>(y - rows.begin) * pitch;
            std::fill(dst, dst + wide, 0u);
        }
        return;
    }
    if (update(columns_, mode, w, area.w) || columnWeights_.size() != wide * 4) {
        columnFirst_.resize(wide);
        columnSecond_.resize(wide);
        columnWeights_.resize(wide * 4);
        for (size_t x = 0; x < wide; ++x) {
            const Tap& t = columns_.taps[x];
            columnFirst_[x] = t.first;
            // A weight below 256 only occurs where the next display pixel exists.
            columnSecond_[x] = t.weight == 256 ? t.first : t.first + 1;
            std::fill(columnWeights_.begin() + static_cast<ptrdiff_t>(x * 4),
                      columnWeights_.begin() + static_cast<ptrdiff_t>(x * 4 + 4),
                      static_cast<uint16_t>(t.weight));
        }
    }
    update(rows_, mode, h, area.h);

    firsts_.resize(wide);
    seconds_.resize(wide);
    for (int k = 0; k < 2; ++k) {
        wideRows_[k].resize(wide);
        wideRowOf_[k] = -1;
    }
    for (int y = rows.begin; y < rows.end; ++y) {
        const Tap& t = rows_.taps[static_cast<size_t>(y)];
        uint32_t* dst = out + static_cast<size_t>(y - rows.begin) * pitch;
        const uint32_t* a = wideRow(picture, t.first);
        if (t.weight == 256) {
            std::memcpy(dst, a, wide * sizeof(uint32_t));
            continue;
        }
        // A weight below 256 only occurs where the next display row exists.
        const uint32_t* b = wideRow(picture, t.first + 1);
        mixBytes(bytes(dst), bytes(a), bytes(b), static_cast<uint16_t>(t.weight), wide * 4);
    }
}

Rows Scaler::rowsShowing(ScaleMode mode, int pictureHeight, int areaHeight, Rows pictureRows)
{
    if (pictureHeight <= 0 || areaHeight <= 0 || pictureRows.empty()) {
        return Rows{};
    }
    update(rows_, mode, pictureHeight, areaHeight);
    // The taps go down the picture as the area's rows do: the rows that show it are one run.
    Rows shown{areaHeight, areaHeight};
    for (int y = 0; y < areaHeight; ++y) {
        const Tap& t = rows_.taps[static_cast<size_t>(y)];
        const int last = t.weight == 256 ? t.first : t.first + 1;
        if (last >= pictureRows.begin && t.first < pictureRows.end) {
            if (shown.begin == areaHeight) {
                shown.begin = y;
            }
            shown.end = y + 1;
        }
    }
    return shown.begin < shown.end ? shown : Rows{};
}

Rows changedRows(const platform::Picture& a, const platform::Picture& b)
{
    const size_t width = static_cast<size_t>(std::max(a.width, 0));
    const size_t pixels = width * static_cast<size_t>(std::max(a.height, 0));
    if (a.width != b.width || a.height != b.height || a.rgb.size() != pixels || b.rgb.size() != pixels) {
        return Rows{0, std::max(a.height, b.height)};
    }
    const auto same = [&](int y) {
        const size_t at = static_cast<size_t>(y) * width;
        return std::memcmp(a.rgb.data() + at, b.rgb.data() + at, width * sizeof(uint32_t)) == 0;
    };
    Rows rows{0, a.height};
    while (rows.begin < rows.end && same(rows.begin)) {
        ++rows.begin;
    }
    while (rows.end > rows.begin && same(rows.end - 1)) {
        --rows.end;
    }
    return rows.empty() ? Rows{} : rows;
}

const uint32_t* Scaler::wideRow(const platform::Picture& picture, int y)
{
    for (int k = 0; k < 2; ++k) {
        if (wideRowOf_[k] == y) {
            return wideRows_[k].data();
        }
    }
    // The rows go down, so the one above is the one no longer needed.
    const int k = wideRowOf_[0] < wideRowOf_[1] ? 0 : 1;
    const size_t wide = wideRows_[k].size();
    const uint32_t* src = picture.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
    for (size_t x = 0; x < wide; ++x) {
        firsts_[x] = src[columnFirst_[x]];
        seconds_[x] = src[columnSecond_[x]];
    }
    mixBytes(bytes(wideRows_[k].data()), bytes(firsts_.data()), bytes(seconds_.data()), columnWeights_.data(),
             wide * 4);
    wideRowOf_[k] = y;
    return wideRows_[k].data();
}

}   // namespace host
