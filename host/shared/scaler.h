#pragma once
// The picture as the window shows it. The machine's modes have from 200 to 360 rows, all shown on
// the same 4:3 glass, so few of them fit a window by a whole number; each scaling here says how
// the difference is taken up.
//
//   sharp:   every display pixel the same size in the 4:3 area; where a pixel's edge falls
//            inside a window pixel, that one window pixel mixes the two by how much of it each
//            covers (nearest neighbour to a large whole multiple, then a linear filter down to
//            the area, taken to its limit). No pixel is wider than another, and no edge is softer
//            than one window pixel.
//   integer: whole multiples kx and ky that fit the window, kx x ky window pixels per display
//            pixel, black around it: of the pairs that fit, the one whose shape is nearest the
//            4:3 glass, and of those the largest (320x200 as 1280x1000 in 1920x1080).
//   nearest: nearest neighbour to the 4:3 area: sharp, but columns and rows of two sizes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace host {

enum class ScaleMode : uint8_t { Sharp, Integer, Nearest };

std::optional<ScaleMode> scaleModeFromName(const std::string& name);
const char* scaleModeName(ScaleMode mode);

struct Area {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Area&) const = default;
};

// Where a width x height picture goes in a windowWidth x windowHeight window.
Area pictureArea(ScaleMode mode, int width, int height, int windowWidth, int windowHeight);

// Rows begin to end - 1 of a picture or of the window.
struct Rows {
    int begin = 0;
    int end = 0;
    bool empty() const { return end <= begin; }
    bool operator==(const Rows&) const = default;
};

// The rows from the first to the last in which two pictures differ: all of them when their sizes
// differ, none when they are the same.
Rows changedRows(const platform::Picture& a, const platform::Picture& b);

// Scales pictures to their area, keeping its tables from one frame to the next.
class Scaler {
public:
    // out gets area.w x area.h pixels, 0x00RRGGBB, row after row.
    void scale(const platform::Picture& picture, ScaleMode mode, const Area& area,
               std::vector<uint32_t>& out);
    // The same into rows `pitch` pixels apart (a texture locked for writing).
    void scale(const platform::Picture& picture, ScaleMode mode, const Area& area, uint32_t* out,
               size_t pitch);
    // Only the area's rows `rows` (counted from its top) of the same scaling, the first of them
    // at out: a picture that changed in a few rows is scaled again there alone.
    void scale(const platform::Picture& picture, ScaleMode mode, const Area& area, uint32_t* out,
               size_t pitch, Rows rows);
    // The area's rows that show something of the picture's rows `pictureRows`: what a change in
    // those alters.
    Rows rowsShowing(ScaleMode mode, int pictureHeight, int areaHeight, Rows pictureRows);

    // One window pixel along an axis: index `first` with weight `weight` of 256, the next
    // display pixel with the rest.
    struct Tap {
        int first = 0;
        uint32_t weight = 256;
    };
    // The taps of `to` window pixels over `from` display pixels.
    static std::vector<Tap> taps(ScaleMode mode, int from, int to);

private:
    struct Axis {
        ScaleMode mode = ScaleMode::Sharp;
        int from = 0;
        int to = 0;
        std::vector<Tap> taps;
    };
    // True when the taps changed.
    static bool update(Axis& axis, ScaleMode mode, int from, int to);

    Axis columns_;
    Axis rows_;
    // The columns' taps as the row pass reads them: each window pixel's two display pixels and
    // its weight once for each of its bytes.
    std::vector<int> columnFirst_;
    std::vector<int> columnSecond_;
    std::vector<uint16_t> columnWeights_;
    std::vector<uint32_t> firsts_;    // a display row's pixels under each window pixel
    std::vector<uint32_t> seconds_;   // and their right-hand neighbours
    // Display rows scaled across, made as the window's rows going down first need them: two
    // are all that are ever needed at once, and they stay in the first-level cache.
    const uint32_t* wideRow(const platform::Picture& picture, int y);
    std::vector<uint32_t> wideRows_[2];
    int wideRowOf_[2] = {-1, -1};   // the display row each holds, -1 none
};

}   // namespace host
