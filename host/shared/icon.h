#pragma once
// The program's icon, the window's and the page's, drawn here: a corridor of brick walls running
// to a bright far end, seen from its floor.

#include <cstdint>
#include <vector>

namespace host {

constexpr int kIconSize = 32;

// kIconSize x kIconSize pixels, 0xAARRGGBB, row after row.
std::vector<uint32_t> drawIcon();

}   // namespace host
