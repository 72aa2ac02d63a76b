// velmora in a web page. The program runs as it does in the window: its waits reach idleUntilNs,
// which hands the browser its turn (emscripten_sleep under ASYNCIFY), so the page stays alive
// while the emulated processor idles. The page script (velmora-page.js) queues the browser's
// input events; they are taken here at each wait and at each frame's start and reach the machine
// through FrameInput, as the window's do: at frame boundaries, recorded with --record and
// replaced by a recording's with --play. The page's address gives the command line (the mode,
// --record, --play, --mouse-sensitivity, --keys, --bind, --mouse-walk); the files are in the page's memory file system, the
// page hands them in and takes the recording out. Each retrace's picture goes to the page as
// RGBA for its canvas. A front end as CONTRIBUTING.md's "A front end" says.

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/velmora.h"
#include "host/shared/bindings.h"
#include "host/shared/clock.h"
#include "host/shared/frame_input.h"
#include "host/shared/host_input.h"
#include "host/shared/icon.h"
#include "host/shared/option_table.h"
#include "host/shared/recording_header.h"
#include "host/shared/script.h"
#include "host/web/editor.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "world/level.h"

namespace {

// The page's event queue: one event is four numbers, the kind first.
enum EventKind : int32_t {
    kNoEvent = 0,
    kKey = 1,       // USB usage code, 1 for down or 0 for up
    kMotion = 2,    // dx, dy in mickeys
    kButtons = 3,   // bit 0 left, 1 right, 2 middle
    kStick = 4,     // x, y in 1/32767, 1 while a gamepad is there
    kShot = 5,      // keep the picture on display at the next frame's start
    kPad = 6,       // the pad's buttons, bit n for PadButton n
    kPcKey = 7,     // a PC key by its index in pcKeys(), 1 for down or 0 for up (touch controls)
};

// The page's command line, from its address.
struct WebOptions {
    std::optional<std::string> mode;
    std::optional<std::string> recordPath;
    std::optional<std::string> playPath;
    double mouseSensitivity = 1.0;
    // A level file of the bundle; absent, the page's shared level (#level=) or the built-in room.
    std::optional<std::string> levelPath;
    bool mouseWalk = true;
    host::KeySet keys = host::KeySet::Pc;
    host::Bindings bindings;
};

constexpr double kMaxMouseSensitivity = 100.0;

bool setRecord(const char* value, WebOptions& options, std::string&)
{
    options.recordPath = value;
    return true;
}

bool setPlay(const char* value, WebOptions& options, std::string&)
{
    options.playPath = value;
    return true;
}

bool setLevel(const char* value, WebOptions& options, std::string&)
{
    options.levelPath = value;
    return true;
}

bool setMouseSensitivity(const char* value, WebOptions& options, std::string& why)
{
    return host::option::factor(value, kMaxMouseSensitivity, options.mouseSensitivity, why);
}

bool setMouseWalk(const char* value, WebOptions& options, std::string& why)
{
    return host::option::flag(value, options.mouseWalk, why);
}

bool setKeys(const char* value, WebOptions& options, std::string& why)
{
    const std::optional<host::KeySet> set = host::keySetFromName(value);
    if (!set.has_value()) {
        why = "is not pc or wasd";
        return false;
    }
    options.keys = *set;
    return true;
}

// A key bound again takes the later binding; the console says so.
bool setBind(const char* value, WebOptions& options, std::string& why)
{
    std::string note;
    if (!host::parseBinding(value, options.bindings, why, note)) {
        return false;
    }
    if (!note.empty()) {
        std::fprintf(stderr, "velmora: --bind: %s (the later binding wins)\n", note.c_str());
    }
    return true;
}

// clang-format off
constexpr host::OptionRow<WebOptions> kOptions[] = {
    {"record",            nullptr, "FILE", "write the walk to FILE as a replay script",    host::Action::Run, setRecord, nullptr},
    {"play",              nullptr, "FILE", "show the walk recorded in FILE (Esc ends it)", host::Action::Run, setPlay, nullptr},
    {"mouse-sensitivity", nullptr, "N",    "mouse motion times N (1)",                     host::Action::Run, setMouseSensitivity, nullptr},
    {"level",             nullptr, "FILE", "walk the world of the level FILE",             host::Action::Run, setLevel, nullptr},
    {"mouse-walk",        nullptr, nullptr, "the mouse walks and turns (yes); no: turns only", host::Action::Run, setMouseWalk, nullptr},
    {"keys",              nullptr, "SET",    "pc (the PC's own keys) or wasd",               host::Action::Run, setKeys, nullptr},
    {"bind",              nullptr, "KEY=PC", "KEY presses the PC keys PC",                   host::Action::Run, setBind, nullptr},
};
// clang-format on

// The key list: every key binding in force, with what its first PC key does.
std::string keyList(const host::Bindings& inForce)
{
    std::string text;
    for (const host::Binding& b : inForce.all()) {
        if (b.input.kind != host::HostInput::Kind::Key) {
            continue;
        }
        std::string keys;
        std::string does = "nothing";
        for (const int k : b.pcKeys) {
            keys += (keys.empty() ? "" : ", ") + std::string(host::pcKeys()[k].name);
            if (host::pcKeys()[k].does != nullptr && does == "nothing") {
                does = host::pcKeys()[k].does;
            }
        }
        text += host::hostInputName(b.input) + "\t" + (keys.empty() ? "none" : keys) + "\t" + does + "\n";
    }
    return text;
}

// clang-format off
EM_JS(int32_t, webNextEvent, (int32_t* out), {
    if (Module.velmoraPoll) {
        Module.velmoraPoll();
    }
    const queue = Module.velmoraEvents;
    if (!queue || queue.length === 0) {
        return 0;
    }
    const e = queue.shift();
    for (let i = 0; i < 4; ++i) {
        HEAP32[(out >> 2) + i] = e[i] | 0;
    }
    return 1;
});

EM_JS(void, webPresent, (const uint8_t* rgba, int width, int height), {
    Module.velmoraPresent(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

EM_JS(void, webFirstWalkFrame, (const uint8_t* rgba, int width, int height), {
    if (Module.velmoraFirstWalkFrame) {
        Module.velmoraFirstWalkFrame(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
    }
});

EM_JS(void, webFrameStart, (double sleptMs), {
    if (Module.velmoraFrameStart) {
        Module.velmoraFrameStart(sleptMs);
    }
});

EM_JS(void, webConsoleText, (int handle, const char* data, size_t size), {
    if (Module.velmoraConsoleText) {
        Module.velmoraConsoleText(handle, String.fromCharCode.apply(null, HEAPU8.subarray(data, data + size)));
    }
});

EM_JS(void, webShot, (uint32_t frame, const uint8_t* rgba, int width, int height), {
    if (Module.velmoraShot) {
        Module.velmoraShot(frame, HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
    }
});

EM_JS(void, webRecording, (const char* data, size_t size), {
    if (Module.velmoraRecording) {
        Module.velmoraRecording(UTF8ToString(data, size));
    }
});

// A level the page took from its address (#level=), as bytes; -1 when there is none.
EM_JS(int32_t, webSharedLevelSize, (), {
    const bytes = Module.velmoraSharedLevel;
    return bytes ? bytes.length : -1;
});

EM_JS(void, webSharedLevelCopy, (uint8_t* out), {
    HEAPU8.set(Module.velmoraSharedLevel, out);
});

EM_JS(void, webSetTitle, (const char* title), {
    document.title = UTF8ToString(title);
});

// What the page needs of the bindings in force: the host keys the program takes ("NAME:USB ..."),
// the key bindings as lines "HOSTKEY\tPCKEY, PCKEY\tWHAT IT DOES" for the key list, and the PC
// keys' names in index order, for the touch controls.
EM_JS(void, webKeys, (const char* used, const char* list, const char* pcNames), {
    if (Module.velmoraKeys) {
        Module.velmoraKeys(UTF8ToString(used), UTF8ToString(list), UTF8ToString(pcNames));
    }
});

EM_JS(void, webIcon, (const uint8_t* rgba, int size), {
    if (Module.velmoraIcon) {
        Module.velmoraIcon(HEAPU8.slice(rgba, rgba + size * size * 4), size);
    }
});

EM_JS(void, webEnded, (int status), {
    if (Module.velmoraEnded) {
        Module.velmoraEnded(status);
    }
});
// clang-format on

class WebHost : public platform::Host {
public:
    explicit WebHost(const WebOptions& options)
        : keys_(host::bindingsInForce(options.keys, options.bindings)),
          mouseSensitivity_(options.mouseSensitivity),
          mouseWalk_(options.mouseWalk)
    {
        std::string names;
        for (const host::PcKey& k : host::pcKeys()) {
            names += (names.empty() ? "" : " ") + std::string(k.name);
        }
        webKeys(host::usedHostKeys(keys_).c_str(), keyList(keys_.inForce()).c_str(), names.c_str());
    }

    void attach(platform::Machine& machine)
    {
        machine_ = &machine;
        frameInput_ = std::make_unique<host::FrameInput>(machine);
    }
    // The recording's first line names level, when the world is a level file's.
    void record(host::ScriptRecorder& recorder, const std::optional<host::RecordedLevel>& level)
    {
        frameInput_->record(recorder, [level] {
            host::FrameInput::RunHeader header = host::recordingHeader();
            header.level = level;
            return header;
        });
    }
    void play(const host::Script& script) { frameInput_->play(script); }

    // The emulated machine asks for the time some two thousand times a frame, and a reading of
    // the browser's clock is dear. Between waits a reading is reused for 63 more asks: the
    // processor's busy stretches between waits are short, the waits and the frame timer read
    // the clock afresh.
    uint64_t nowNs() override
    {
        if (++readsSinceClock_ >= kReadsPerClock) {
            return freshNs();
        }
        return lastNs_;
    }

    void idleUntilNs(uint64_t t) override
    {
        pumpEvents();
        for (;;) {
            const uint64_t now = freshNs();
            if (now >= t) {
                return;
            }
            // Whole milliseconds, rounded up: a shorter sleep would wake before t, and the
            // machine's clock would gain on the page's.
            emscripten_sleep(static_cast<unsigned>((t - now + 999'999) / 1'000'000));
            sleptNs_ += freshNs() - now;
            pumpEvents();
        }
    }

    uint64_t frameClockNs() override { return freshNs(); }

    void frameTimerStart() override
    {
        pumpEvents();
        if (shotWanted_) {
            // The picture on display between two frames: what the replay runner writes as the
            // picture of the frame just ended.
            shotWanted_ = false;
            const uint32_t ended = frameInput_->nextFrame();
            if (ended >= 1) {
                machine_->scanOut(picture_);
                toRgba();
                webShot(ended - 1, rgba_.data(), picture_.width, picture_.height);
            }
        }
        webedit::betweenFrames();
        frameInput_->frameStart();
        ++frameStarts_;
        webFrameStart(static_cast<double>(sleptNs_) / 1e6);
        // The second frame starts with the first one on display: the page keeps that picture.
        if (frameStarts_ == 2) {
            machine_->scanOut(picture_);
            toRgba();
            webFirstWalkFrame(rgba_.data(), picture_.width, picture_.height);
        }
        platform::Host::frameTimerStart();
    }

    // Text screen and graphics alike: the scan-out draws both from the registers.
    void verticalRetrace(const platform::Machine& machine) override { show(machine); }

    // The screen as it stands: after the run the text screen the program left.
    void show(const platform::Machine& machine)
    {
        machine.scanOut(picture_);
        toRgba();
        webPresent(rgba_.data(), picture_.width, picture_.height);
    }

    // What the program writes, besides the text screen: the browser's console.
    void consoleOutput(int handle, const char* data, size_t size) override
    {
        webConsoleText(handle, data, size);
    }

    // A page has no terminal: the console's keys are the page's, which reach the BIOS buffer
    // through the keyboard. The wait hands the browser its turn and delivers them.
    int consoleByte() override
    {
        idleUntilNs(freshNs() + kConsoleWaitNs);
        return kNoByteYet;
    }

private:
    static constexpr uint32_t kReadsPerClock = 64;
    static constexpr uint64_t kConsoleWaitNs = 5'000'000;

    // A fresh reading of the host's clock, never behind the last one handed out.
    uint64_t freshNs()
    {
        readsSinceClock_ = 0;
        const uint64_t now = host::steadyNs();
        lastNs_ = now > lastNs_ ? now : lastNs_;
        return lastNs_;
    }

    // 0x00RRGGBB to the canvas's bytes R, G, B, A.
    void toRgba()
    {
        rgba_.resize(picture_.rgb.size() * 4);
        uint8_t* out = rgba_.data();
        for (const uint32_t p : picture_.rgb) {
            out[0] = static_cast<uint8_t>(p >> 16);
            out[1] = static_cast<uint8_t>(p >> 8);
            out[2] = static_cast<uint8_t>(p);
            out[3] = 0xFF;
            out += 4;
        }
    }

    void pumpEvents()
    {
        int32_t e[4] = {};
        while (webNextEvent(e) != 0) {
            host::InputEvent event;
            switch (e[0]) {
            case kKey: key(e[1], e[2] != 0); continue;
            case kMotion:
                event.kind = host::InputEvent::Kind::MouseMotion;
                event.dx = host::mickeys(e[1], mouseSensitivity_, mouseRestX_);
                // Without mouse-walk the mouse only turns: its forward and back motion goes nowhere.
                event.dy = mouseWalk_ ? host::mickeys(e[2], mouseSensitivity_, mouseRestY_) : 0;
                if (event.dx == 0 && event.dy == 0) {
                    continue;
                }
                break;
            case kButtons:
                event.kind = host::InputEvent::Kind::MouseButtons;
                event.buttons = mouseButtons(static_cast<uint16_t>(e[1] & 7));
                break;
            case kStick:
                event.kind = host::InputEvent::Kind::Joystick;
                event.present = e[3] != 0;
                event.x = axis(e[1]);
                event.y = axis(e[2]);
                break;
            case kShot: shotWanted_ = true; continue;
            case kPad: padButtons(static_cast<uint32_t>(e[1])); continue;
            case kPcKey: pcKey(e[1], e[2] != 0); continue;
            default: continue;
            }
            give(event);
        }
    }

    void give(const host::InputEvent& event)
    {
        if (const auto script = host::scriptEventOf(event, inputState_)) {
            frameInput_->input(*script);
        }
    }

    static double axis(int32_t v)
    {
        const double a = v / 32767.0;
        return a < -1.0 ? -1.0 : (a > 1.0 ? 1.0 : a);
    }

    // Held keys repeat as makes, as the keyboard itself sends them.
    void key(int32_t usbCode, bool down) { press({host::HostInput::Kind::Key, usbCode}, down); }

    // A host input's PC keys through the bindings, as set-1 bytes.
    void press(const host::HostInput& input, bool down)
    {
        bytes_.clear();
        keys_.press(input, down, bytes_);
        for (const uint8_t b : bytes_) {
            host::InputEvent event;
            event.scanCode = b;
            give(event);
        }
    }

    // A bound button presses its keys and is no mouse button for the program: the buttons left.
    uint16_t mouseButtons(uint16_t buttons)
    {
        uint16_t passed = buttons;
        for (int bit = 0; bit < 3; ++bit) {
            const host::HostInput input{host::HostInput::Kind::Mouse, bit};
            if (!keys_.bound(input)) {
                continue;
            }
            passed = static_cast<uint16_t>(passed & ~(1u << bit));
            const bool down = (buttons & (1u << bit)) != 0;
            if (down != ((mouseHeld_ & (1u << bit)) != 0)) {
                press(input, down);
            }
        }
        mouseHeld_ = buttons;
        return passed;
    }

    void padButtons(uint32_t buttons)
    {
        for (int b = 0; b < host::kPadButtons; ++b) {
            const bool down = (buttons & (1u << b)) != 0;
            if (down != ((padHeld_ & (1u << b)) != 0)) {
                press({host::HostInput::Kind::Pad, b}, down);
            }
        }
        padHeld_ = buttons;
    }

    // The touch controls' keys, the PC's own, held as the keys and buttons hold theirs: the
    // stick let go of does not end a walk that W still holds.
    void pcKey(int32_t index, bool down) { press({host::HostInput::Kind::Touch, index}, down); }

    platform::Machine* machine_ = nullptr;
    std::unique_ptr<host::FrameInput> frameInput_;
    host::InputState inputState_;
    host::KeyTranslator keys_;
    std::vector<uint8_t> bytes_;
    uint16_t mouseHeld_ = 0;
    uint32_t padHeld_ = 0;
    double mouseSensitivity_ = 1.0;
    bool mouseWalk_ = true;
    double mouseRestX_ = 0.0;   // the fractions of a mickey that sensitivity leaves over
    double mouseRestY_ = 0.0;
    bool shotWanted_ = false;
    platform::Picture picture_;
    std::vector<uint8_t> rgba_;
    uint64_t lastNs_ = 0;
    uint64_t sleptNs_ = 0;   // time handed to the browser in waits, for the page's busy figure
    uint32_t readsSinceClock_ = kReadsPerClock;
    uint32_t frameStarts_ = 0;
};

// Ends the page's run: the page says so with the status.
int finish(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    webEnded(status);
    return status;
}

// The recording as the page takes it: the whole file, once it is closed.
void handOver(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    webRecording(text.data(), text.size());
}

// The level of the run: the bundle's file that --level names, or the page's shared level
// written into the file system as "shared.lvl"; none for the built-in room. The title names it,
// and a recording names it with the digest of its bytes.
std::optional<host::RecordedLevel> levelOfRun(WebOptions& options)
{
    const int32_t size = webSharedLevelSize();
    if (!options.levelPath && size >= 0) {
        std::vector<char> bytes(static_cast<size_t>(size));
        webSharedLevelCopy(reinterpret_cast<uint8_t*>(bytes.data()));
        options.levelPath = "shared.lvl";
        std::ofstream(*options.levelPath, std::ios::binary).write(bytes.data(), size);
    }
    if (!options.levelPath) {
        return std::nullopt;
    }
    std::ifstream in(*options.levelPath, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    webSetTitle(("Velmora - " + levelTitle(text, *options.levelPath)).c_str());
    return host::RecordedLevel{*options.levelPath, levelDigest(text)};
}

}   // namespace

int main(int argc, char** argv)
{
    // The page's icon is the window's.
    std::vector<uint8_t> icon;
    for (const uint32_t p : host::drawIcon()) {
        icon.insert(icon.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                 static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
    }
    webIcon(icon.data(), host::kIconSize);
    WebOptions options;
    const host::ParseResult parsed =
        host::parseOptions<WebOptions>(kOptions, std::vector<std::string>(argv + 1, argv + argc), options);
    if (parsed.action != host::Action::Run) {
        std::fprintf(stderr, "velmora: %s\n%s", parsed.message.c_str(),
                     host::usageLineOf<WebOptions>("velmora", kOptions).c_str());
        return finish(2);
    }
    if (options.recordPath && options.playPath) {
        std::fprintf(stderr, "velmora: --record and --play cannot go together\n");
        return finish(2);
    }

    const std::optional<host::RecordedLevel> level = levelOfRun(options);

    host::Script played;
    if (options.playPath) {
        std::string message;
        auto script = host::loadScript(*options.playPath, host::FrameOrder::Ascending, message);
        if (!script) {
            std::fprintf(stderr, "velmora: %s\n", message.c_str());
            return finish(2);
        }
        played = std::move(*script);
        if (!options.mode && played.mode) {
            options.mode = std::to_string(*played.mode);
        }
    }
    host::ScriptRecorder recorder;
    if (options.recordPath) {
        std::string message;
        if (!recorder.open(*options.recordPath, true, message)) {
            std::fprintf(stderr, "velmora: %s\n", message.c_str());
            return finish(2);
        }
    }

    // The program reads its mode from its own command line, as it did on DOS.
    std::string programName = "velmora";
    std::vector<char*> programArgs{programName.data()};
    if (options.mode) {
        programArgs.push_back(options.mode->data());
    }
    programArgs.push_back(nullptr);

    int status = 0;
    {
        WebHost web(options);
        platform::Machine machine(web);
        web.attach(machine);
        webedit::attach(machine);
        machine.setMousePresent(true);
        machine.setJoystick(false);
        if (options.playPath) {
            machine.setJoystick(played.usesJoystick);
            web.play(played);
        } else if (options.recordPath) {
            web.record(recorder, level);
        }
        status = runVelmora(static_cast<int>(programArgs.size()) - 1, programArgs.data(),
                            options.levelPath.value_or(""));
        std::fflush(stdout);
        web.show(machine);
    }
    if (options.recordPath) {
        if (std::string message; !recorder.close(message)) {
            std::fprintf(stderr, "velmora: %s\n", message.c_str());
            status = status != 0 ? status : 1;
        } else {
            handOver(*options.recordPath);
        }
    }
    return finish(status);
}
