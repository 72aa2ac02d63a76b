#pragma once
// The state of the column pipeline: the window the columns are cast in and the column being
// drawn, shared by the ray caster (raycast/) and the column renderer (render/). Each group says
// who sets it and who reads it.

#include <cstdint>

#include "support/fixed.h"

// The rendered window: its size, placement, projection constants and per-window buffers. Sized
// to the screen by the main routine (app/) at start-up, set up by the view (raycast/view.cpp)
// then and whenever its size changes; read by the ray tables, the walk and the drawers. The
// floor caster (render/floor.cpp) fills rowDistance, the heading update (raycast/rays.cpp) the
// column tables.
struct ViewWindow {
    int16_t viewWidth = 0;
    int16_t viewHeight = 0;
    Fixed pixelSize = 0;
    Fixed planeDistance = 0;
    Fixed rowsPerUnit = 0;
    Fixed firstColumnOffset = 0;
    uint16_t windowOrigin = 0;   // window offset of the top-left pixel in page 0
    Fixed* columnDirX = nullptr;
    Fixed* columnDirY = nullptr;
    Fixed* xPerYTable = nullptr;
    Fixed* yPerXTable = nullptr;
    uint8_t* slopeFlags = nullptr;
    Fixed* rowDistance = nullptr;
};

extern ViewWindow viewWindow;

// rowDistance holds this many entries past the window's rows, zero, so that the floor caster
// can read whole vectors of them.
inline constexpr int32_t kRowDistanceSlack = 16;

// The rest of the program names the members bare.
inline int16_t& viewWidth = viewWindow.viewWidth;
inline int16_t& viewHeight = viewWindow.viewHeight;
inline Fixed& pixelSize = viewWindow.pixelSize;
inline Fixed& planeDistance = viewWindow.planeDistance;
inline Fixed& rowsPerUnit = viewWindow.rowsPerUnit;
inline Fixed& firstColumnOffset = viewWindow.firstColumnOffset;
inline uint16_t& windowOrigin = viewWindow.windowOrigin;
inline Fixed*& columnDirX = viewWindow.columnDirX;
inline Fixed*& columnDirY = viewWindow.columnDirY;
inline Fixed*& xPerYTable = viewWindow.xPerYTable;
inline Fixed*& yPerXTable = viewWindow.yPerXTable;
inline uint8_t*& slopeFlags = viewWindow.slopeFlags;
inline Fixed*& rowDistance = viewWindow.rowDistance;

// The ray of the column being cast, as the renderer needs it: set by castColumns and the mirror
// handlers (raycast/), read by the floor caster (render/); screenColumn tells an observer of
// the walk where the column lands on the page.
extern Fixed eyeX, eyeY;
extern int16_t mirroredX, mirroredY;
extern int16_t currentColumn;
extern uint16_t screenColumn;   // window offset of row 0 of the current column in the draw page

// Where the current column's pixels go. castColumns (raycast/) points drawTarget at a column of
// the tile (render/tile.h); the drawers write through it.
struct DrawTarget {
    uint8_t* pixels = nullptr;   // receives window row 0 of the current column
    int16_t stride = 0;          // bytes from one row to the next
};

extern DrawTarget drawTarget;

// Rows of the current column drawn so far: every drawer adds the rows it writes, and each row is
// written once. castColumns (raycast/) clears it at the start of a column and, when the column
// ends with rows undrawn, draws the column again over the page's bytes.
extern int32_t rowsDrawn;

// Rows of the current column that farther faces may still fill: floor up to floorLimit (from
// below), sky down to skyLimit (from above). castColumns (raycast/) opens them at the start of a
// column; drawFloorAndSky (render/floor.cpp) closes them face by face.
extern int16_t floorLimit;
extern int16_t skyLimit;

// Once a see-through or mirror face has been met on the screen, what lies behind it is drawn
// front to back straight onto the screen column: every drawer writes only the rows that
// nearer faces left open, and a see-through face closes the rows of its coloured texels. The
// hit handler (raycast/walk.cpp) opens the face's rows and sets behindSeeThrough while the walk
// goes on behind it; the drawers (render/) draw into the open rows and close them. The open
// rows are sorted, disjoint spans of window rows.
struct RowSpan {
    int16_t first = 0;
    int16_t last = 0;   // inclusive
};
inline constexpr int kMaxRowSpans = 184;   // more than half the rows of the tallest window
struct OpenRows {
    int16_t count = 0;
    RowSpan spans[kMaxRowSpans];
};
// The open rows are one of two lists: a drawer that rebuilds them writes the other, the spare,
// and swaps the two instead of copying.
extern OpenRows* openRows;
extern OpenRows* spareOpenRows;
// Both lists empty and openRows the first, as at the start.
void clearOpenRows();
inline void swapOpenRows()
{
    OpenRows* const rows = openRows;
    openRows = spareOpenRows;
    spareOpenRows = rows;
}
extern int16_t behindSeeThrough;   // 1 while the walk is behind a see-through face on the screen
