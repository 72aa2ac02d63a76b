#pragma once
// What every fuzz target shares: a working directory holding the generator's data files, the
// input written into it as one file, and a virtual-time host that turns the two endless waits
// bad data could cause into findings: a clock read a million times without moving (a poll
// whose answer never changes), and Esc delivered but the frame loop still running.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine.h"

namespace fuzz {

namespace fs = std::filesystem;

// The directory the targets run in: a fresh copy of the data files per process, so that a
// target may replace any of them. VELMORA_DATA_DIR points at the generator's output.
inline const fs::path& workDir()
{
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("velmora-fuzz-" + std::to_string(getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        for (const auto& entry : fs::directory_iterator(VELMORA_DATA_DIR)) {
            fs::copy_file(entry.path(), d / entry.path().filename());
        }
        fs::current_path(d);
        std::atexit([] { fs::remove_all(workDir()); });
        return d;
    }();
    return dir;
}

inline void writeFile(const std::string& name, const uint8_t* data, size_t size)
{
    std::ofstream out(workDir() / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Puts the generator's file of that name back.
inline void restoreFile(const std::string& name)
{
    fs::copy_file(fs::path(VELMORA_DATA_DIR) / name, workDir() / name, fs::copy_options::overwrite_existing);
}

[[noreturn]] inline void finding(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

class FuzzHost : public platform::Host {
public:
    // A million reads of a clock that never moves: nothing the program waits for will come.
    static constexpr uint64_t kReadsWithoutAStep = 1000000;
    // Frames the program may still draw after Esc reached the keyboard.
    static constexpr uint32_t kFramesAfterEsc = 50;

    explicit FuzzHost(uint32_t escFrame = 2) : escFrame_(escFrame) { }

    void attach(platform::Machine& machine) { machine_ = &machine; }

    uint64_t nowNs() override
    {
        if (++reads_ > kReadsWithoutAStep) {
            finding("hang: the clock was read a million times and never moved");
        }
        return now_;
    }
    void idleUntilNs(uint64_t t) override
    {
        if (t > now_) {
            now_ = t;
            reads_ = 0;
        }
    }

    void frameTimerStart() override
    {
        if (machine_ != nullptr && frame_ == escFrame_) {
            machine_->keyboardInput(0x01);
            machine_->keyboardInput(0x81);
        }
        if (frame_ > escFrame_ + kFramesAfterEsc) {
            finding("lost key: Esc was delivered and the frame loop goes on");
        }
        ++frame_;
        // Every frame lasts a seventieth of a second of virtual time.
        now_ += 14286000;
        reads_ = 0;
        platform::Host::frameTimerStart();
    }

    // The mode menu and any other key read get Enter, a few times; then the input is closed.
    int consoleByte() override { return keys_++ < 16 ? '\r' : -1; }

private:
    platform::Machine* machine_ = nullptr;
    uint64_t now_ = 0;
    uint64_t reads_ = 0;
    uint32_t frame_ = 0;
    uint32_t escFrame_ = 0;
    int keys_ = 0;
};

// Quietens the program's own output: the messages are the expected answers to bad input.
inline void quiet()
{
    static const bool done = [] { return std::freopen("/dev/null", "w", stdout) != nullptr; }();
    static_cast<void>(done);
}

}   // namespace fuzz
