#pragma once
// The rendered window: its size, placement, projection constants and per-window buffers.

#include <cstdint>

#include "support/fixed.h"

struct ViewWindow {
    int16_t viewWidth = 0;
    int16_t viewHeight = 0;
    int16_t viewChanged = 0;
    Fixed pixelSize = 0;
    Fixed planeDistance = 0;
    Fixed rowsPerUnit = 0;
    Fixed firstColumnOffset = 0;
    uint16_t windowOrigin = 0;   // window offset of the top-left pixel in page 0
    uint8_t* columnBuffer = nullptr;
    Fixed* columnDirX = nullptr;
    Fixed* columnDirY = nullptr;
    Fixed* xPerYTable = nullptr;
    Fixed* yPerXTable = nullptr;
    uint8_t* slopeFlags = nullptr;
    Fixed* rowDistance = nullptr;
};

extern ViewWindow viewWindow;

// The rest of the program names the members bare.
inline int16_t& viewWidth = viewWindow.viewWidth;
inline int16_t& viewHeight = viewWindow.viewHeight;
inline int16_t& viewChanged = viewWindow.viewChanged;
inline Fixed& pixelSize = viewWindow.pixelSize;
inline Fixed& planeDistance = viewWindow.planeDistance;
inline Fixed& rowsPerUnit = viewWindow.rowsPerUnit;
inline Fixed& firstColumnOffset = viewWindow.firstColumnOffset;
inline uint16_t& windowOrigin = viewWindow.windowOrigin;
inline uint8_t*& columnBuffer = viewWindow.columnBuffer;
inline Fixed*& columnDirX = viewWindow.columnDirX;
inline Fixed*& columnDirY = viewWindow.columnDirY;
inline Fixed*& xPerYTable = viewWindow.xPerYTable;
inline Fixed*& yPerXTable = viewWindow.yPerXTable;
inline uint8_t*& slopeFlags = viewWindow.slopeFlags;
inline Fixed*& rowDistance = viewWindow.rowDistance;

void setupView();
void checkViewChange();
void releaseView();   // frees every buffer once (shut-down)
