// castColumns for whole frames, and a reference kernel that writes the same pixels the
// cheapest way: per column, the wall share from a texture column with a 16.16 step and the
// floor and sky share by a per-pixel 16.16 texture walk. The Ratio benchmarks time both
// interleaved, so the ratio holds on a loaded machine.
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/video.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "raycast/rays.h"
#include "raycast/view.h"
#include "render/floor.h"
#include "render/sky.h"
#include "render/slice.h"
#include "resources/resource.h"
#include "tools/iff_writer.h"
#include "tools/image.h"
#include "tools/palette.h"
#include "world/grid.h"
#include "world/player.h"
#include "world/poses.h"
#include "world/state.h"

namespace {

// ---- the world, from the generated data files or from textures of our own ------------------

// A 64 x 64 PBM: a grille pattern for the see-through and mirror types, noise otherwise.
void writeTexture(const std::string& name, int t)
{
    tools::Image image(64, 64);
    for (int v = 0; v < 64; ++v) {
        for (int u = 0; u < 64; ++u) {
            const bool clear = (t == 2 || t == 4 || t == 5 || t == 6) && (u % 16 > 3) && (v % 16 > 3);
            image.at(u, v) = clear ? 0 : static_cast<uint8_t>(16 + ((u * 7 + v * 13 + t * 31) & 0x7F));
        }
    }
    const std::vector<uint8_t> file = tools::encodeBitmap(image, tools::Palette{}, {tools::BitmapForm::Pbm});
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

void writeOwnData()
{
    std::ofstream list("resource.dat");
    list << "11\n";
    for (int t = 0; t < 11; ++t) {
        // Appended piece by piece: gcc 12 warns falsely about a chain of + on strings.
        std::string name = "t";
        name += std::to_string(t);
        name += ".pbm";
        writeTexture(name, t);
        list << "64 64 " << t << " " << name << "\n";
    }
    std::vector<char> clouds(65536);
    for (size_t i = 0; i < clouds.size(); ++i) {
        clouds[i] = static_cast<char>(144 + ((i * 5 + (i >> 8) * 3) & 15));
    }
    std::ofstream("clouds.dat", std::ios::binary)
        .write(clouds.data(), static_cast<std::streamsize>(clouds.size()));
}

class World {
public:
    World()
    {
        const std::filesystem::path home = std::filesystem::current_path();
        std::filesystem::path data = VELMORA_DATA_DIR;
        std::filesystem::path own;
        if (!std::filesystem::exists(data / "resource.dat")) {
            own = std::filesystem::temp_directory_path() / "velmora-bench-data";
            std::filesystem::create_directories(own);
            std::filesystem::current_path(own);
            writeOwnData();
            data = own;
        }
        std::filesystem::current_path(data);
        std::ifstream in("resource.dat");
        table = std::make_unique<ResourceTable>(in);
        resTab = table.get();
        loadSky();
        makeFloorTexture();
        std::filesystem::current_path(home);
        if (!own.empty()) {
            std::filesystem::remove_all(own);
        }
        std::fprintf(stderr, "textures from %s\n", own.empty() ? VELMORA_DATA_DIR : "synthetic data");
        buildWorld();
        platform::outw(0x3C4, 0x0604);   // sequencer memory mode: planar
    }

    platform::VirtualHost host;
    platform::Machine machine{host};
    std::unique_ptr<ResourceTable> table;
};

World& world()
{
    static World w;
    return w;
}

// Mode, pose and display flags; the tables brought up to date as a frame does.
void prepare(int16_t width, int16_t height, int pose, bool floorAndSky)
{
    world();
    if (screenWidth != width || screenHeight != height) {
        setScreenGeometry(width, height);
        drawPage = pageSize;
        viewWidth = width;
        viewHeight = height;
        viewChanged = 1;
    }
    takePose(pose);
    lastPlayerAngle = static_cast<Angle>(playerAngle + 1);
    eyeHeight = 0x8000;
    lastEyeHeight = eyeHeight + 1;
    displayFlags = floorAndSky ? (kShowFloor | kShowSky) : 0;
    checkViewChange();
    updateHeading();
    updateEyeHeight();
}

// ---- the reference kernel -----------------------------------------------------------------

// The rows of the nearest face of each column, clipped, from one cast of the frame.
std::vector<int16_t> wallTop;
std::vector<int16_t> wallBottom;

void recordNearest(const WallFace&, Fixed scale, uint16_t)
{
    if (behindSeeThrough == 0 && wallTop[currentColumn] > wallBottom[currentColumn]) {
        WallSlice slice(0x01, 0);
        Fixed s = scale < 0 ? -scale : scale;
        slice.project(s > 0x400000 ? 0x400000 : s);
        wallTop[currentColumn] = static_cast<int16_t>(slice.topRow < 0 ? 0 : slice.topRow);
        wallBottom[currentColumn] =
            static_cast<int16_t>(slice.bottomRow >= viewHeight ? viewHeight - 1 : slice.bottomRow);
    }
}

void measureShares()
{
    wallTop.assign(static_cast<size_t>(viewWidth), 1);
    wallBottom.assign(static_cast<size_t>(viewWidth), 0);
    hitObserver = recordNearest;
    castColumns();
    hitObserver = nullptr;
}

// The same pixels, the cheapest way: plane once per column, wall texels by a 16.16 step, floor
// and sky texels by a 16.16 walk of two adds per pixel. planeMajor takes the columns of plane
// 0 first, then plane 1 and so on, instead of left to right: it measures what the order of the
// columns costs in the four planes' caches.
__attribute__((aligned(64))) void referenceColumn(int k, bool floorAndSky)
{
    const uint8_t* const wallTexels = resTab->res[0]->data;
    const uint8_t* const floorTexels = floorTexture;
    const uint8_t* const sky = skyBase;
    const int32_t stride = pitch;
    selectPlanes(static_cast<uint8_t>(1 << (k & 3)));
    uint8_t* dest = platform::selectedPlane() + static_cast<uint16_t>(windowOrigin + drawPage + (k >> 2));
    const int top = wallTop[static_cast<size_t>(k)];
    const int bottom = wallBottom[static_cast<size_t>(k)];
    uint32_t u = static_cast<uint32_t>(k) * 0x3510;
    uint32_t v = static_cast<uint32_t>(k) * 0x1F00;
    const uint32_t du = 0x0123 + static_cast<uint32_t>(k);
    const uint32_t dv = 0x0457;
    int r = 0;
    for (; r < top; ++r, dest += stride) {
        u += du;
        v += dv;
        *dest =
            floorAndSky ? sky[static_cast<uint16_t>(((u >> 6) & 0xFF00) | ((v >> 14) & 0xFF))] : kPlainSky;
    }
    const uint8_t* const texels = wallTexels + ((k & 63) << 6);
    uint32_t texRow = 0;
    const uint32_t step = bottom >= top ? (64u << 16) / static_cast<uint32_t>(bottom - top + 1) : 0;
    for (; r <= bottom; ++r, dest += stride) {
        *dest = texels[texRow >> 16];
        texRow += step;
    }
    for (; r < viewHeight; ++r, dest += stride) {
        u += du;
        v += dv;
        *dest = floorAndSky ? floorTexels[((u >> 4) & 0xFC0) | ((v >> 10) & 0x3F)] : kPlainFloor;
    }
}

void referenceFrame(bool floorAndSky, bool planeMajor = false)
{
    if (!planeMajor) {
        for (int k = 0; k < viewWidth; ++k) {
            referenceColumn(k, floorAndSky);
        }
        return;
    }
    for (int plane = 0; plane < 4; ++plane) {
        for (int k = plane; k < viewWidth; k += 4) {
            referenceColumn(k, floorAndSky);
        }
    }
}

// ---- the benchmarks -------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// Times body once per iteration and reports the mean per frame and per window pixel.
template <typename Body>
void timeFrames(benchmark::State& state, Body body)
{
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        benchmark::ClobberMemory();
        spent += Clock::now() - start;
    }
    const double ns =
        std::chrono::duration<double, std::nano>(spent).count() / static_cast<double>(state.iterations());
    state.counters["ns_per_frame"] = ns;
    state.counters["ns_per_pixel"] = ns / (static_cast<double>(viewWidth) * viewHeight);
}

void castFrame(benchmark::State& state)
{
    prepare(static_cast<int16_t>(state.range(0)), static_cast<int16_t>(state.range(1)),
            static_cast<int>(state.range(2)), state.range(3) != 0);
    timeFrames(state, [] { castColumns(); });
}

void referenceKernel(benchmark::State& state)
{
    prepare(static_cast<int16_t>(state.range(0)), static_cast<int16_t>(state.range(1)),
            static_cast<int>(state.range(2)), state.range(3) != 0);
    measureShares();
    const bool floorAndSky = state.range(3) != 0;
    timeFrames(state, [floorAndSky] { referenceFrame(floorAndSky); });
}

void referencePlaneMajor(benchmark::State& state)
{
    prepare(static_cast<int16_t>(state.range(0)), static_cast<int16_t>(state.range(1)),
            static_cast<int>(state.range(2)), state.range(3) != 0);
    measureShares();
    const bool floorAndSky = state.range(3) != 0;
    timeFrames(state, [floorAndSky] { referenceFrame(floorAndSky, true); });
}

void ratioToReference(benchmark::State& state)
{
    const bool floorAndSky = state.range(3) != 0;
    prepare(static_cast<int16_t>(state.range(0)), static_cast<int16_t>(state.range(1)),
            static_cast<int>(state.range(2)), floorAndSky);
    measureShares();
    Clock::duration cast{};
    Clock::duration reference{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        castColumns();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        referenceFrame(floorAndSky);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        cast += t1 - t0;
        reference += t2 - t1;
    }
    state.counters["ratio"] = static_cast<double>(cast.count()) / static_cast<double>(reference.count());
    const double frames = static_cast<double>(state.iterations());
    state.counters["cast_ns"] = std::chrono::duration<double, std::nano>(cast).count() / frames;
    state.counters["reference_ns"] = std::chrono::duration<double, std::nano>(reference).count() / frames;
}

void cases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "pose", "floor_sky"});
    for (const auto& [w, h] : {std::pair{320, 200}, std::pair{400, 300}}) {
        for (int pose = 0; pose < 3; ++pose) {
            for (int floorAndSky = 1; floorAndSky >= 0; --floorAndSky) {
                b->Args({w, h, pose, floorAndSky});
            }
        }
    }
}

}   // namespace

BENCHMARK(castFrame)->Apply(cases);
BENCHMARK(referenceKernel)->Apply(cases);
BENCHMARK(ratioToReference)->Apply(cases);
BENCHMARK(referencePlaneMajor)
    ->ArgNames({"w", "h", "pose", "floor_sky"})
    ->Args({320, 200, 0, 1})
    ->Args({400, 300, 0, 1});
