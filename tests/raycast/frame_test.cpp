// Whole frames: an independent floating-point check of the walls' rows, and a sweep of poses
// anywhere in and around the grid that must stay inside every buffer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "display/video.h"
#include "platform/pc.h"
#include "raycast/rays.h"
#include "raycast/view.h"
#include "render/floor.h"
#include "render/sky.h"
#include "tests/common/files.h"
#include "tests/render/scene.h"
#include "world/player.h"

namespace {

using scene::cells;
using scene::Scene;

// A solid wall segment from (x0, y0) to (x1, y1), axis-parallel.
struct Segment {
    double x0, y0, x1, y1;
};

// The room's outline and a few solid walls inside it, as segments and in the grid.
std::vector<Segment> solidRoom()
{
    Scene::clearGrid();
    std::vector<Segment> walls;
    auto faceX = [&](int x, int y) {
        Scene::setFaceX(x, y, 0x01);
        walls.push_back({double(x), double(y), double(x), double(y + 1)});
    };
    auto faceY = [&](int x, int y) {
        Scene::setFaceY(x, y, 0x02);
        walls.push_back({double(x), double(y), double(x + 1), double(y)});
    };
    for (int i = 0; i < 9; ++i) {
        faceX(0, i);
        faceX(9, i);
        faceY(i, 0);
        faceY(i, 9);
    }
    faceX(4, 2);
    faceX(4, 3);
    faceY(6, 6);
    faceY(7, 6);
    faceX(2, 6);
    return walls;
}

// Ray parameter of the nearest wall along eye + t * dir, and how close the hit lies to the
// end of its segment.
struct FloatHit {
    double t = INFINITY;
    double endGap = 0;
};

FloatHit nearestWall(const std::vector<Segment>& walls, double ex, double ey, double dx, double dy)
{
    FloatHit best;
    for (const Segment& w : walls) {
        double t = 0;
        double along = 0;
        if (w.x0 == w.x1) {
            if (dx == 0) {
                continue;
            }
            t = (w.x0 - ex) / dx;
            along = ey + t * dy;
            if (along < w.y0 || along > w.y1) {
                continue;
            }
            along = std::min(along - w.y0, w.y1 - along);
        } else {
            if (dy == 0) {
                continue;
            }
            t = (w.y0 - ey) / dy;
            along = ex + t * dx;
            if (along < w.x0 || along > w.x1) {
                continue;
            }
            along = std::min(along - w.x0, w.x1 - along);
        }
        if (t > 0 && t < best.t) {
            best = {t, along};
        }
    }
    return best;
}

TEST(Frame, WallRowsAgreeWithAFloatingPointCast)
{
    Scene s(320, 200);
    const std::vector<Segment> walls = solidRoom();
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> place(0.3, 8.7);
    std::uniform_int_distribution<int> heading(0, 0xFFFF);
    std::uniform_int_distribution<int> eye(0, 0xFFFF);
    int compared = 0;
    for (int pose = 0; pose < 300; ++pose) {
        const double px = place(random);
        const double py = place(random);
        const Angle angle = static_cast<Angle>(heading(random));
        s.setPose(cells(px), cells(py), angle, eye(random));
        s.frame();
        const double c = cosOf(playerAngle) / 65536.0;
        const double sn = sinOf(playerAngle) / 65536.0;
        const double plane = planeDistance / 65536.0;
        const double rowsPer = rowsPerUnit / 65536.0;
        const double horizon = viewHeight >> 1;
        for (int k = 0; k < viewWidth; ++k) {
            const double j = (firstColumnOffset + k * pixelSize) / 65536.0;
            const double dx = plane * c + j * sn;
            const double dy = plane * sn - j * c;
            // The fixed-point direction is rounded to 1/65536: at a grazing angle that moves
            // the hit, so the rows of slightly turned rays bound what the column may show.
            constexpr double e = 2.0 / 65536;
            const double turns[5][2] = {{0, 0}, {e, 0}, {-e, 0}, {0, e}, {0, -e}};
            int topLo = viewHeight, topHi = -1, bottomLo = viewHeight, bottomHi = -1;
            bool clear = true;
            for (const auto& turn : turns) {
                const FloatHit hit =
                    nearestWall(walls, playerX / 65536.0, playerY / 65536.0, dx + turn[0], dy + turn[1]);
                if (!std::isfinite(hit.t) || hit.endGap < 0.01) {
                    clear = false;   // a corner: which face is nearest is a matter of rounding
                    break;
                }
                const double scale = 1.0 / hit.t;
                const double topEdge = horizon - scale * rowsPer * (eyeHeight / 65536.0);
                const double bottomEdge = topEdge + scale * rowsPer;
                const int top = std::clamp(static_cast<int>(std::ceil(topEdge)), 0, viewHeight - 1);
                const int bottom = std::clamp(static_cast<int>(std::ceil(bottomEdge)) - 1, 0, viewHeight - 1);
                clear = clear && bottomEdge - topEdge >= 2;
                topLo = std::min(topLo, top);
                topHi = std::max(topHi, top);
                bottomLo = std::min(bottomLo, bottom);
                bottomHi = std::max(bottomHi, bottom);
            }
            if (!clear) {
                continue;
            }
            int seenTop = -1;
            int seenBottom = -1;
            for (int r = 0; r < viewHeight; ++r) {
                const uint8_t p = s.pixel(k, r);
                if (p != kPlainSky && p != kPlainFloor) {
                    seenTop = seenTop < 0 ? r : seenTop;
                    seenBottom = r;
                }
            }
            ASSERT_GE(seenTop, 0) << "pose " << pose << " column " << k;
            EXPECT_TRUE(seenTop >= topLo - 1 && seenTop <= topHi + 1)
                << "pose " << pose << " column " << k << ": top " << seenTop << ", " << topLo << ".."
                << topHi;
            EXPECT_TRUE(seenBottom >= bottomLo - 1 && seenBottom <= bottomHi + 1)
                << "pose " << pose << " column " << k << ": bottom " << seenBottom << ", " << bottomLo << ".."
                << bottomHi;
            ++compared;
        }
    }
    EXPECT_GT(compared, 300 * 200);
}

TEST(Frame, SteepRayWhoseCrossingsDisagreeStillMeetsTheFarWall)
{
    // Behind the eye this ray crosses x = 4 at y = 0.998 by one product and y = 1 at
    // x = 4.00003 by the other; the walk then moves its x-crossing to row 63, outside the grid,
    // which must count as no face rather than the end of the walk.
    Scene s(320, 200);
    solidRoom();
    s.setPose(261392, 112152, 21720, 35204);
    s.frame();
    int wallRows = 0;
    for (int r = 0; r < viewHeight; ++r) {
        wallRows += s.pixel(289, r) != kPlainSky && s.pixel(289, r) != kPlainFloor;
    }
    EXPECT_GT(wallRows, 10);
}

// Writes a sky file of our own into the current directory.
void writeClouds()
{
    std::vector<char> bytes(65536);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 + (i >> 8));
    }
    std::ofstream("clouds.dat", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The window's rectangle of the draw page may change; nothing else in the four planes.
void expectOnlyTheWindowDrawn(const Scene& s, const char* what)
{
    const int top = (screenHeight - viewHeight) >> 1;
    const int leftByte = (screenWidth - viewWidth) >> 3;
    const int bytesWide = (viewWidth + 3) >> 2;
    int outside = 0;
    for (int p = 0; p < 4; ++p) {
        const uint8_t* plane = s.machine.plane(p);
        for (uint32_t o = 0; o <= 0xFFFF; ++o) {
            const int32_t inPage = static_cast<int32_t>(o) - drawPage;
            const int row = inPage >= 0 ? inPage / pitch : -1;
            const int byte = inPage >= 0 ? inPage % pitch : -1;
            // The last byte column holds (viewWidth & 3) columns when the width is not a
            // multiple of 4.
            const int columnsInByte =
                byte - leftByte == bytesWide - 1 && (viewWidth & 3) != 0 ? (viewWidth & 3) : 4;
            const bool inWindow = row >= top && row < top + viewHeight && byte >= leftByte &&
                                  byte < leftByte + bytesWide && p < columnsInByte;
            if (!inWindow && plane[o] != 0) {
                ++outside;
            }
        }
    }
    EXPECT_EQ(outside, 0) << what;
}

TEST(Frame, AnyPoseStaysInsideEveryBuffer)
{
    const kit::TempDir dir;
    const kit::InDirectory inDir(dir.path());
    writeClouds();

    struct Mode {
        int16_t width, height;
    };
    const Mode modes[] = {{256, 240}, {256, 256}, {320, 200}, {320, 240}, {360, 270}, {360, 360}, {400, 300}};
    std::mt19937 random(777);
    std::uniform_real_distribution<double> around(-40.0, 72.0);
    std::uniform_int_distribution<int> any16(0, 0xFFFF);
    std::uniform_int_distribution<int> nearLine(0, 32);
    Scene s(320, 200);
    loadSky();
    displayFlags = kShowFloor | kShowSky;
    for (const Mode& m : modes) {
        s.setMode(m.width, m.height);
        for (const bool smallest : {false, true}) {
            if (smallest) {
                s.setWindow(0, 0);
            }
            for (int pose = 0; pose < 24; ++pose) {
                Fixed x = cells(around(random));
                Fixed y = cells(around(random));
                if (pose % 4 == 1) {
                    // Against a grid line, where scales reach the cap.
                    x = (nearLine(random) << 16) + (pose % 8 == 1 ? 1 : -1);
                    y = cells(0.5 + nearLine(random) % 9);
                } else if (pose % 4 == 2) {
                    // Inside the room, where mirrors and see-through faces are.
                    x = cells(0.05 + 8.9 * (any16(random) / 65535.0));
                    y = cells(0.05 + 8.9 * (any16(random) / 65535.0));
                } else if (pose == 3) {
                    x = INT32_MAX - any16(random);
                    y = INT32_MIN + any16(random);
                }
                const Angle angle = static_cast<Angle>(any16(random));
                s.setPose(x, y, angle, any16(random));
                s.frame();
                driftSky();
            }
            expectOnlyTheWindowDrawn(s, smallest ? "smallest window" : "largest window");
        }
    }
}

}   // namespace
