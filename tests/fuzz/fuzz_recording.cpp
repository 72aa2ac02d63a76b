// Recordings: any script the reader takes, written by the recorder frame by frame and read back,
// gives the same events (a key's make followed at once by its break in one frame being the one
// tap the recorder writes for them) and the mode of its first line, with nothing cut.

#include <sstream>
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "host/shared/script.h"

namespace {

namespace fs = std::filesystem;
using Kind = host::ScriptEvent::Kind;

bool same(const host::ScriptEvent& a, const host::ScriptEvent& b)
{
    return a.kind == b.kind && a.frame == b.frame && a.code == b.code && a.dx == b.dx && a.dy == b.dy &&
           a.buttons == b.buttons && a.x == b.x && a.y == b.y;
}

// The file in memory where there is a memory file system: the recorder flushes to the disk.
std::string recordingPath()
{
    const fs::path shm("/dev/shm");
    std::error_code ec;
    const fs::path dir = fs::is_directory(shm, ec) ? shm : fuzz::workDir();
    return (dir / ("velmora-fuzz-recording-" + std::to_string(getpid()) + ".txt")).string();
}

const std::string& path()
{
    static const std::string p = [] {
        std::atexit([] { std::remove(path().c_str()); });
        return recordingPath();
    }();
    return p;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    host::ScriptError error;
    const auto script = host::parseScript(in, error);
    if (!script) {
        return 0;
    }
    const long mode = script->mode.value_or(2);
    std::vector<host::ScriptEvent> expected;
    {
        host::ScriptRecorder recorder;
        std::string message;
        if (!recorder.open(path(), true, message)) {
            fuzz::finding("the recording cannot be opened");
        }
        recorder.header("1.0", mode, "fuzz");
        for (size_t i = 0; i < script->events.size();) {
            const uint32_t frame = script->events[i].frame;
            std::vector<host::ScriptEvent> events;
            for (; i < script->events.size() && script->events[i].frame == frame; ++i) {
                events.push_back(script->events[i]);
            }
            recorder.record(frame, events);
            for (size_t k = 0; k < events.size(); ++k) {
                host::ScriptEvent e = events[k];
                if (e.kind == Kind::KeyDown && k + 1 < events.size() && events[k + 1].kind == Kind::KeyUp &&
                    events[k + 1].code == e.code) {
                    e.kind = Kind::KeyTap;
                    ++k;
                }
                expected.push_back(e);
            }
        }
        if (!recorder.close(message)) {
            fuzz::finding("the recording could not be written");
        }
    }
    std::string message;
    const auto read = host::loadScript(path(), host::FrameOrder::Ascending, message);
    if (!read) {
        fuzz::finding("a recording the recorder wrote is refused by the reader");
    }
    if (read->cutLine != 0 || read->mode != mode) {
        fuzz::finding("a recording reads back cut or with another mode");
    }
    if (read->events.size() != expected.size()) {
        fuzz::finding("a recording reads back with another number of events");
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        if (!same(read->events[i], expected[i])) {
            fuzz::finding("a recording reads back with another event");
        }
    }
    return 0;
}
