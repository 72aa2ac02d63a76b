// Loading a level: the 31 x 31 maze, the largest closed world, read through the emulated DOS,
// parsed, walked for closedness and put in place; and the parse alone, from the text in memory.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/machine.h"
#include "world/level.h"

namespace {

const std::string kMaze = std::string(VELMORA_DATA_DIR) + "/maze.lvl";

void BM_LoadMaze(benchmark::State& state)
{
    platform::VirtualHost host;
    platform::Machine machine(host);
    auto level = std::make_unique<Level>();
    for (auto _ : state) {
        std::string text;
        std::string error;
        if (!readLevelFile(kMaze, text, error) || !parseLevel(text, "maze.lvl", *level, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        installLevel(*level);
        benchmark::DoNotOptimize(worldGrid);
    }
}
BENCHMARK(BM_LoadMaze)->Unit(benchmark::kMicrosecond);

void BM_ParseMaze(benchmark::State& state)
{
    platform::VirtualHost host;
    platform::Machine machine(host);
    std::string text;
    std::string error;
    if (!readLevelFile(kMaze, text, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto level = std::make_unique<Level>();
    for (auto _ : state) {
        if (!parseLevel(text, "maze.lvl", *level, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(level->grid);
    }
}
BENCHMARK(BM_ParseMaze)->Unit(benchmark::kMicrosecond);

}   // namespace
