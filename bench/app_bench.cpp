// The whole timedemo frame beside castColumns at the same pose: the program runs in a window
// mode on the real clock with every wait skipped, as velmora-replay --timedemo runs it, and at
// each frame boundary castColumns is timed once more on its own, so that the two are
// interleaved and their ratio holds on a loaded machine. The frame is timed without that
// extra cast. Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for
// medians.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/velmora.h"
#include "platform/machine.h"
#include "platform/scan_codes.h"
#include "raycast/rays.h"
#include "world/player.h"
#include "world/poses.h"

namespace {

uint64_t realNs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

class TimedemoHost : public platform::Host {
public:
    TimedemoHost(uint32_t frames, int pose) : frames_(frames), pose_(pose) { }

    void attach(platform::Machine& machine) { machine_ = &machine; }

    uint64_t nowNs() override { return realNs() + skipNs_; }
    void idleUntilNs(uint64_t t) override
    {
        const uint64_t now = nowNs();
        if (t > now) {
            skipNs_ += t - now;
        }
    }

    void frameTimerStart() override
    {
        const uint64_t start = realNs();
        // Every frame from the pose, which nothing moves the player away from in between: no
        // key is held.
        takePose(pose_);
        // The first frames fill the caches and build the tables.
        if (frame_ > kWarmUpFrames) {
            frameNs_ += start - frameStartNs_;
            ++framesTimed_;
        }
        if (frame_ >= kWarmUpFrames) {
            const uint64_t castStart = realNs();
            castColumns();
            castNs_ += realNs() - castStart;
        }
        if (++frame_ == frames_) {
            machine_->keyboardInput(platform::scan::kEsc);
            machine_->keyboardInput(platform::scan::kEsc | platform::scan::kBreakBit);
        }
        frameStartNs_ = realNs();
        platform::Host::frameTimerStart();
    }

    double frameNs() const { return framesTimed_ > 0 ? static_cast<double>(frameNs_) / framesTimed_ : 0; }
    double castNs() const
    {
        return frame_ > kWarmUpFrames ? static_cast<double>(castNs_) / (frame_ - kWarmUpFrames) : 0;
    }

private:
    static constexpr uint32_t kWarmUpFrames = 20;

    platform::Machine* machine_ = nullptr;
    uint32_t frames_;
    int pose_;
    uint32_t frame_ = 0;
    uint32_t framesTimed_ = 0;
    uint64_t skipNs_ = 0;
    uint64_t frameStartNs_ = 0;
    uint64_t frameNs_ = 0;
    uint64_t castNs_ = 0;
};

// The program's report and prompts go to a null device while it runs.
class QuietStdout {
public:
    QuietStdout() : saved_(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        if (std::FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), STDOUT_FILENO);
            std::fclose(null);
        }
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_;
};

// Arguments: the mode number the program takes (2: 320x200, 6: 400x300) and the pose (world/poses.h),
// floor and sky on as the program starts.
void timedemoFrame(benchmark::State& state)
{
    const std::filesystem::path home = std::filesystem::current_path();
    std::error_code error;
    std::filesystem::current_path(VELMORA_DATA_DIR, error);
    if (error) {
        state.SkipWithError("no data files: build the velmora_data target first");
        return;
    }
    const std::string mode = std::to_string(state.range(0));
    double frameNs = 0;
    double castNs = 0;
    int status = 0;
    for (auto _ : state) {
        // The program's Esc leaves its mark in a static; a run of its own starts without it.
        quitRequested = 0;
        TimedemoHost host(2000, static_cast<int>(state.range(1)));
        platform::Machine machine(host);
        host.attach(machine);
        machine.setMousePresent(true);
        std::string program = "velmora";
        std::string modeArg = mode;
        char* argv[] = {program.data(), modeArg.data(), nullptr};
        {
            QuietStdout quiet;
            status = runVelmora(2, argv);
        }
        frameNs += host.frameNs();
        castNs += host.castNs();
    }
    std::filesystem::current_path(home);
    if (status != 0) {
        state.SkipWithError("the program did not end with status 0");
        return;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["frame_us"] = frameNs / runs / 1000;
    state.counters["cast_us"] = castNs / runs / 1000;
    state.counters["frame_to_cast"] = frameNs / castNs;
    state.counters["fps"] = 1e9 * runs / frameNs;
}

}   // namespace

BENCHMARK(timedemoFrame)
    ->ArgNames({"mode", "pose"})
    ->ArgsProduct({{2, 6}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
