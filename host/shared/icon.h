#pragma once
// The program's icon, the window's and the page's, drawn here: a corridor of brick walls running
// to a bright far end, seen from its floor. The same drawing at any size: the window and the page
// take it at kIconSize, the desktop's icon theme at the sizes of kThemeIconSizes (written at build
// time by velmora-icons).

#include <cstdint>
#include <vector>

namespace host {

constexpr int kIconSize = 32;
constexpr int kThemeIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// size x size pixels, 0xAARRGGBB, row after row.
std::vector<uint32_t> drawIcon(int size = kIconSize);

}   // namespace host
