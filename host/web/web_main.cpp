// velmora in a web page. The program runs as it does in the window: its waits reach idleUntilNs,
// which hands the browser its turn (emscripten_sleep under ASYNCIFY), so the page stays alive
// while the emulated processor idles. The page script (velmora-page.js) queues the browser's
// input events; they are delivered here at each wait and at each frame's start. Each retrace's
// picture goes to the page as RGBA for its canvas.

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/velmora.h"
#include "host/shared/clock.h"
#include "host/shared/keymap.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/scan_codes.h"

namespace {

using platform::scan::kBreakBit;
using platform::scan::kExtendedPrefix;

// The page's event queue: one event is four numbers, the kind first.
enum EventKind : int32_t {
    kNoEvent = 0,
    kKey = 1,       // USB usage code, 1 for down or 0 for up
    kMotion = 2,    // dx, dy in mickeys
    kButtons = 3,   // bit 0 left, 1 right, 2 middle
    kStick = 4,     // x, y in 1/32767, 1 while a gamepad is there
};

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

EM_JS(void, webEnded, (int status), {
    if (Module.velmoraEnded) {
        Module.velmoraEnded(status);
    }
});
// clang-format on

class WebHost : public platform::Host {
public:
    void attach(platform::Machine& machine) { machine_ = &machine; }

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
            switch (e[0]) {
            case kKey: key(e[1], e[2] != 0); break;
            case kMotion: machine_->mouseMotion(e[1], e[2]); break;
            case kButtons: machine_->setMouseButtons(static_cast<uint16_t>(e[1] & 7)); break;
            case kStick: machine_->setJoystick(e[3] != 0, axis(e[1]), axis(e[2])); break;
            default: break;
            }
        }
    }

    static double axis(int32_t v)
    {
        const double a = v / 32767.0;
        return a < -1.0 ? -1.0 : (a > 1.0 ? 1.0 : a);
    }

    // Held keys repeat as makes, as the keyboard itself sends them.
    void key(int32_t usbCode, bool down)
    {
        const host::Set1Key k = host::set1FromUsb(usbCode);
        if (k.code == 0) {
            return;
        }
        if (k.extended) {
            machine_->keyboardInput(kExtendedPrefix);
        }
        machine_->keyboardInput(down ? k.code : static_cast<uint8_t>(k.code | kBreakBit));
    }

    platform::Machine* machine_ = nullptr;
    platform::Picture picture_;
    std::vector<uint8_t> rgba_;
    uint64_t lastNs_ = 0;
    uint64_t sleptNs_ = 0;   // time handed to the browser in waits, for the page's busy figure
    uint32_t readsSinceClock_ = kReadsPerClock;
    uint32_t frameStarts_ = 0;
};

}   // namespace

int main(int argc, char** argv)
{
    int status = 0;
    {
        WebHost web;
        platform::Machine machine(web);
        web.attach(machine);
        machine.setMousePresent(true);
        machine.setJoystick(false);
        status = runVelmora(argc, argv);
        std::fflush(stdout);
        web.show(machine);
    }
    webEnded(status);
    return status;
}
