#pragma once
// The emulated PC as the front ends and the tests see it: one Machine owns every device. The
// host passes in time, input and a place for the picture; the program reaches the machine only
// through platform/pc.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pc.h"

namespace platform {

class Machine;

// What the front end gives the machine. Time is injected, so that replay runs are exact.
class Host {
public:
    virtual ~Host() = default;

    // The machine's clock in nanoseconds, monotonic.
    virtual uint64_t nowNs() = 0;
    // The processor has nothing to do until t (polling the retrace bit, a DOS delay). On
    // return nowNs() >= t. A real-time host sleeps and handles its window's events here.
    virtual void idleUntilNs(uint64_t t) = 0;

    // A vertical retrace has begun: the frame just scanned out is complete, and scanOut still
    // gives it; the new start address is latched right after.
    virtual void verticalRetrace(const Machine&) { }
    // The video BIOS is about to set a mode: the picture on display is still the old one.
    virtual void videoModeSetting(const Machine&) { }
    // The video BIOS set a mode: graphics (0x13) or text (3).
    virtual void videoModeSet(const Machine&, bool graphics) { static_cast<void>(graphics); }

    // The frame timer. The default times frames on nowNs(); a host may time them otherwise
    // (a replay gives every frame a fixed virtual length). frameTimerStart also marks the
    // boundary between two frames, where a host delivers input and takes pictures.
    virtual void frameTimerStart();
    virtual void frameTimerStop();
    virtual uint32_t frameTimerElapsed();
    // The clock the default frame timer reads.
    virtual uint64_t frameClockNs() { return nowNs(); }

    // One byte for the console key read, or kInputClosed when the input is closed. The default
    // reads the terminal in raw mode (put back at once), or one byte of standard input when it
    // is not a terminal. A host with a keyboard of its own may return kNoByteYet after a short
    // wait: the machine then lets the beam run, takes the keys the host delivered meanwhile and
    // asks again.
    static constexpr int kInputClosed = -1;
    static constexpr int kNoByteYet = -2;
    virtual int consoleByte();

    // What the program writes to DOS handle 1 (standard output) or 2 (standard error); the
    // screen gets it through the BIOS besides. The default writes it to the file descriptor of
    // the same number.
    virtual void consoleOutput(int handle, const char* data, size_t size);
    // Writes to the file descriptor of the handle's number (1 or 2), whatever the C library's
    // streams are at the moment.
    static void writeToStream(int handle, const char* data, size_t size);

private:
    uint64_t frameStartNs_ = 0;
    uint64_t frameStopNs_ = 0;
};

// Standard input for the console key read: while one lives a terminal is in raw mode (no echo,
// one key at a time; put back on every way out of the program).
class StandardInput {
public:
    StandardInput();
    ~StandardInput();
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    static constexpr int kClosed = -1;    // the end of the input, or an error
    static constexpr int kNothing = -2;   // nothing came within the time, or wakeFd woke it
    // One byte; a negative timeout waits for it. A wakeFd of 0 or more that becomes readable
    // ends the wait too (with kNothing; nothing is read from it).
    int read(int timeoutMs, int wakeFd = -1);
    bool terminal() const { return terminal_; }

private:
    bool terminal_ = false;
};

// A host whose clock only moves when the processor idles: tests and headless replays.
class VirtualHost : public Host {
public:
    uint64_t nowNs() override { return now_; }
    void idleUntilNs(uint64_t t) override { now_ = t > now_ ? t : now_; }
    void advanceNs(uint64_t dt) { now_ += dt; }

private:
    uint64_t now_ = 0;
};

// The picture a monitor shows, derived from the registers: one entry per displayed pixel,
// 0x00RRGGBB from the DAC.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
};

// What the registers make of the beam.
struct DisplayTiming {
    double dotClockHz = 0;
    int dotsPerLine = 0;     // horizontal total
    int linesPerFrame = 0;   // vertical total
    int displayedLines = 0;
    int retraceStartLine = 0;
    int retraceEndLine = 0;
    int scanLinesPerRow = 1;
    int width = 0;          // pixels per row shown
    int height = 0;         // pixel rows shown
    int pitchBytes = 0;     // CPU bytes per row (chained) or bytes per plane row (unchained)
    bool chained = false;   // chain-4 addressing (mode 0x13)
    double lineRateHz = 0;
    double frameRateHz = 0;
};

// One port or vector access, for tests that check order. Interrupt is a software interrupt
// (port = number, value = AX) or a keyboard interrupt taken (port = 9, value = the scan code
// in the controller).
struct TraceEvent {
    enum class Kind : uint8_t { In, Out, OutWord, GetVector, SetVector, Interrupt };
    Kind kind;
    uint16_t port;    // port, vector number or interrupt number
    uint16_t value;   // value read or written; AX for an interrupt
    bool operator==(const TraceEvent&) const = default;
};

class Machine {
public:
    explicit Machine(Host& host);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The machine that platform/pc.h reaches. The newest Machine is current until destroyed.
    static Machine& current()
    {
        if (current_ == nullptr) {
            noMachine();
        }
        return *current_;
    }

    // ---- input from the host ----
    void keyboardInput(uint8_t scanCode);   // one set-1 byte; raises IRQ 1 in turn
    void setMousePresent(bool present);
    void mouseMotion(int dxMickeys, int dyMickeys);
    void setMouseButtons(uint16_t buttons);                           // bit 0 left, 1 right, 2 middle
    void setJoystick(bool present, double x = 0.0, double y = 0.0);   // axes -1.0 .. 1.0

    // ---- output to the host ----
    void scanOut(Picture& picture) const;   // the picture at the latched start address
    // Whether scanOut would give the text picture it gave last time (see Vga), which a host
    // that shows it can leave on show.
    bool textPictureUnchanged() const;
    // When the text screen's cursor or blinking characters next change, on the host's clock: a
    // host waiting for a key while the program leaves the screen alone (the menu, the held error
    // screen) has nothing new to show before then.
    uint64_t nextBlinkNs() const;
    DisplayTiming timing() const;
    bool graphicsMode() const;   // false after int 0x10 AX 3
    uint16_t latchedStartAddress() const;
    // The 256 DAC entries as 6-bit components, entry 0 first.
    const uint8_t (&dac() const)[256][3];
    const uint8_t* plane(int index) const;   // 64 KB each
    // When the next vertical retrace begins, on the host's clock.
    uint64_t nextVerticalRetraceNs() const;

    // Register state for tests.
    uint8_t crtc(uint8_t index) const;
    uint8_t sequencer(uint8_t index) const;
    uint8_t graphicsController(uint8_t index) const;
    uint8_t attribute(uint8_t index) const;
    uint8_t miscOutput() const;
    const std::vector<uint8_t>& biosKeyBuffer() const;   // ASCII codes waiting (oldest first)
    int mouseCursorLevel() const;                        // the driver's cursor flag: 0 shown, < 0 hidden

    // ---- trace of port and vector accesses ----
    void setTrace(bool on);
    std::vector<TraceEvent> takeTrace();

    Host& host();

    struct Devices;   // defined in platform/devices.h
    Devices& devices() { return *devices_; }

private:
    // Ends the program: the PC was reached before any Machine was made.
    [[noreturn]] static void noMachine();

    static Machine* current_;
    Host& host_;
    std::unique_ptr<Devices> devices_;
    Machine* previous_;
};

}   // namespace platform
