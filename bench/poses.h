#pragma once
// The poses the benchmarks draw the program's level from, by benchmark argument "pose".

#include "support/fixed.h"
#include "world/player.h"

struct Pose {
    double x, y;
    Angle heading;
};

// clang-format off
inline constexpr Pose kPoses[] = {
    {2.75, 7.5, 0x8000},   // the start pose: a close wall, no floor or sky row
    {5.5, 5.5, 0x0000},    // facing the mirror on X = 6
    {1.5, 2.2, 0x4000},    // through the grille on Y = 3 and Y = 4
};
// clang-format on

inline void takePose(int pose)
{
    playerX = static_cast<Fixed>(kPoses[pose].x * 65536);
    playerY = static_cast<Fixed>(kPoses[pose].y * 65536);
    playerAngle = kPoses[pose].heading;
}
