// castColumns against the straightforward composition: each column drawn straight onto the
// screen, and what lies behind a see-through or mirror face met there drawn back to front into
// a column buffer, the face over it, and the face's rows copied to the screen. Both must give
// every byte of the draw page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "display/video.h"
#include "platform/pc.h"
#include "raycast/rays.h"
#include "raycast/view.h"
#include "raycast/wrap.h"
#include "render/drawers.h"
#include "render/floor.h"
#include "render/kernels.h"
#include "render/sky.h"
#include "render/slice.h"
#include "resources/resource.h"
#include "tests/common/files.h"
#include "tests/render/kernel_cases.h"
#include "tests/render/scene.h"
#include "world/player.h"
#include "world/state.h"

namespace {

using scene::cells;
using scene::Scene;

// ---- the oracle ---------------------------------------------------------------------------

std::vector<uint8_t> columnBuffer;
bool onScreen = true;
uint8_t* columnPlane = nullptr;   // the plane of the column being drawn

void targetScreen()
{
    drawTarget = {columnPlane + screenColumn, pitch};
}

void copyColumnBuffer(const WallSlice& slice)
{
    const int32_t first = slice.topRow < 0 ? 0 : slice.topRow;
    const int32_t last = slice.bottomRow < viewHeight ? slice.bottomRow : viewHeight - 1;
    uint8_t* dest = columnPlane + screenColumn;
    for (int32_t r = first; r <= last; ++r) {
        dest[rowOffset[r]] = columnBuffer[static_cast<size_t>(r)];
    }
}

void straightforwardFace(WallFace& face, Fixed scale, uint16_t position, bool onXLine)
{
    if (hitObserver != nullptr) {
        hitObserver(face, scale, position);
    }
    const bool saved = onScreen;
    scale = wrapAbs(scale);
    scale = std::min<Fixed>(scale, 0x400000);
    WallSlice slice(face.texture, position);
    slice.project(scale);
    drawFloorAndSky(slice);

    const uint16_t type = face.kind & 0xFF7F;
    if (type == WallKind::Solid) {
        drawWallColumn(slice);
        return;
    }
    if (type != WallKind::Masked && type != WallKind::Mirror) {
        return;
    }
    const bool mirror = type == WallKind::Mirror;
    const bool inSpan =
        slice.texturePosition >= slice.texture->spanStart && slice.texturePosition <= slice.texture->spanEnd;
    if ((mirror && mirrorDepth >= 32) || !inSpan) {
        drawWallColumn(slice);
        return;
    }
    if (onScreen) {
        drawTarget = {columnBuffer.data(), 1};
        onScreen = false;
    }
    walkBeyondFace(mirror, onXLine);
    drawMaskedColumn(slice);
    if (saved) {
        copyColumnBuffer(slice);
        targetScreen();
        onScreen = true;
    }
}

// The frame by the straightforward composition, column by column onto the screen.
void straightforwardFrame()
{
    columnBuffer.assign(static_cast<size_t>(viewHeight), 0);
    onScreen = true;
    faceHandler = straightforwardFace;
    for (int k = 0; k < viewWidth; ++k) {
        selectPlanes(static_cast<uint8_t>(1 << (k & 3)));
        columnPlane = platform::selectedPlane();
        drawTarget = {columnPlane + static_cast<uint16_t>(windowOrigin + drawPage + (k >> 2)), pitch};
        castColumn(k);
    }
    faceHandler = composeFace;
}

// ---- the comparison -----------------------------------------------------------------------

void writeClouds()
{
    std::vector<char> bytes(65536);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 5 + (i >> 8) * 3);
    }
    std::ofstream("clouds.dat", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The window's bytes of the draw page, all four planes.
std::vector<uint8_t> windowBytes(const Scene& s)
{
    std::vector<uint8_t> bytes;
    const int bytesWide = (viewWidth + 3) >> 2;
    for (int p = 0; p < 4; ++p) {
        for (int r = 0; r < viewHeight; ++r) {
            const uint8_t* row =
                s.machine.plane(p) + static_cast<uint16_t>(drawPage + windowOrigin + rowOffset[r]);
            bytes.insert(bytes.end(), row, row + bytesWide);
        }
    }
    return bytes;
}

// The same bytes in every plane of the window before a frame: what neither composition draws
// stays as it was for both.
void fillWindow(uint8_t value)
{
    selectPlanes(0x0F);
    const int bytesWide = (viewWidth + 3) >> 2;
    for (int r = 0; r < viewHeight; ++r) {
        for (int b = 0; b < bytesWide; ++b) {
            platform::videoStore(static_cast<uint16_t>(drawPage + windowOrigin + rowOffset[r] + b), value);
        }
    }
}

// The window's bytes after a frame by each composition, each drawn over the same bytes, with
// the tables of the window and pose brought up to date whatever the last pose was.
constexpr uint8_t kFill = 0xA5;
struct Frames {
    std::vector<uint8_t> expected;   // straightforward
    std::vector<uint8_t> got;        // castColumns
};

Frames bothFrames(const Scene& s)
{
    lastPlayerAngle = static_cast<Angle>(playerAngle - 1);
    lastEyeHeight = eyeHeight - 1;
    updateHeading();
    updateEyeHeight();
    Frames frames;
    // The straightforward composition with the plain loops, castColumns with the kernel under test.
    const Kernel kernel = activeKernel;
    selectKernel(Kernel::Plain);
    fillWindow(kFill);
    straightforwardFrame();
    frames.expected = windowBytes(s);
    selectKernel(kernel);
    fillWindow(kFill);
    castColumns();
    frames.got = windowBytes(s);
    return frames;
}

struct Mode {
    int16_t width, height;
};
constexpr Mode kModes[] = {{256, 240}, {256, 256}, {320, 200}, {320, 240},
                           {360, 270}, {360, 360}, {400, 300}};

// Every kernel this processor has, each against the straightforward composition drawn with the
// plain loops. The kernel is chosen after the scene is made: making it resets the program.
class CompositionKernels : public testing::TestWithParam<Kernel> {
protected:
    void SetUp() override
    {
        if (!kernelAvailable(GetParam())) {
            GTEST_SKIP() << kit::lacking(GetParam());
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Composition, CompositionKernels, testing::ValuesIn(kKernels), kit::kernelCaseName);

TEST_P(CompositionKernels, EveryPoseGivesTheBytesOfTheStraightforwardOne)
{
    const kit::TempDir dir;
    const kit::InDirectory inDir(dir.path());
    writeClouds();

    std::mt19937 random(2026);
    std::uniform_int_distribution<int> any16(0, 0xFFFF);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Scene s(320, 200);
    const kit::KernelScope kernel(GetParam());
    loadSky();
    int differing = 0;
    int seeThroughPoses = 0;
    constexpr int kPoses = 10000;
    for (int pose = 0; pose < kPoses && differing < 5; ++pose) {
        // A new mode now and then; every pose its own window, narrow most often so that the
        // poses are many: the walk of a column does not depend on the window's width.
        if (pose % 50 == 0) {
            const Mode& m = kModes[(pose / 50) % std::size(kModes)];
            s.setMode(m.width, m.height);
        }
        const bool wide = pose % 100 == 7;
        const auto width = static_cast<int16_t>(wide ? screenWidth : 8 + any16(random) % 40);
        const auto height = static_cast<int16_t>(screenHeight - (any16(random) % 3) * (screenHeight / 4));
        // The window without the clearing of both pages that a change in the program does.
        viewWidth = width;
        viewHeight = height;
        setupView();
        displayFlags = static_cast<int16_t>((pose & 1 ? kShowFloor : 0) | (pose & 2 ? kShowSky : 0));
        Fixed x = 0;
        Fixed y = 0;
        switch (pose % 4) {
        case 0:   // inside the room with the mirrors and see-through faces
            x = cells(0.02 + 8.96 * unit(random));
            y = cells(0.02 + 8.96 * unit(random));
            break;
        case 1:   // against a grid line, where scales reach the cap
            x = ((any16(random) % 10) << 16) + (any16(random) % 64) - 32;
            y = cells(0.5 + any16(random) % 9);
            break;
        default:   // anywhere in and around the grid
            x = cells(-6.0 + 44.0 * unit(random));
            y = cells(-6.0 + 44.0 * unit(random));
            break;
        }
        s.setPose(x, y, static_cast<Angle>(any16(random)), any16(random));
        const Frames frames = bothFrames(s);
        if (frames.got != frames.expected) {
            ++differing;
            ADD_FAILURE() << "pose " << pose << ": " << width << "x" << height << " of " << screenWidth << "x"
                          << screenHeight << " at (" << x << ", " << y << ") angle " << playerAngle << " eye "
                          << eyeHeight << " flags " << displayFlags;
        }
        // The oracle's buffer holds something only where it met a see-through or mirror face.
        seeThroughPoses +=
            std::any_of(columnBuffer.begin(), columnBuffer.end(), [](uint8_t b) { return b != 0; });
    }
    EXPECT_EQ(activeKernel, GetParam()) << "the poses ran with another kernel";
    // The poses met see-through and mirror faces, or the comparison proves little.
    EXPECT_GT(seeThroughPoses, kPoses / 10) << seeThroughPoses;
}

// Rows that no face draws keep what the page held: here those of a face that blocks the walk
// but has no type to draw. Wide enough for whole tiles in every plane, and narrow.
TEST(Composition, RowsNoFaceDrawsKeepThePageBytes)
{
    Scene s(400, 300);
    Scene::clearGrid();
    for (int y = 0; y < kGridSize; ++y) {
        Scene::setFaceX(1, y, 1);
        worldGrid[y][3].faceX = WallFace{0, WallKind::Blocking};
    }
    for (const int16_t width : {400, 44}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        s.setWindow(width, 300);
        s.setPose(cells(5.5), cells(16.5), 0x8000);
        const Frames frames = bothFrames(s);
        EXPECT_EQ(frames.got, frames.expected);
        const auto kept = std::count(frames.got.begin(), frames.got.end(), kFill);
        EXPECT_GT(kept, width) << "the page shows through nowhere";
        EXPECT_LT(kept, static_cast<long>(frames.got.size()) - width) << "nothing drawn around the face";
    }
}

}   // namespace
