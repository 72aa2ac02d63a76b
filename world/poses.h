#pragma once
// Three places in the level the speed of drawing is measured from (the benchmarks by number,
// velmora-replay --timedemo --pose by name): the start, where a close wall fills the window, and
// two where floor and sky are most of the pixels and see-through faces most of the work.

#include <iterator>
#include <string_view>

#include "support/fixed.h"
#include "world/player.h"

struct Pose {
    const char* name;
    double x, y;
    Angle heading;
};

// clang-format off
inline constexpr Pose kPoses[] = {
    {"start", 2.75, 7.5, 0x8000},   // a close wall, no floor or sky row
    {"mirror", 5.5, 5.5, 0x0000},   // facing the mirror on X = 6
    {"grille", 1.5, 2.2, 0x4000},   // through the grille on Y = 3 and Y = 4
};
// clang-format on

// The number of the pose of that name, or -1.
inline int poseNamed(std::string_view name)
{
    for (int pose = 0; pose < static_cast<int>(std::size(kPoses)); ++pose) {
        if (name == kPoses[pose].name) {
            return pose;
        }
    }
    return -1;
}

// Puts the player at the pose; the heading tables follow at the next frame.
inline void takePose(int pose)
{
    playerX = static_cast<Fixed>(kPoses[pose].x * 65536);
    playerY = static_cast<Fixed>(kPoses[pose].y * 65536);
    playerAngle = kPoses[pose].heading;
}
