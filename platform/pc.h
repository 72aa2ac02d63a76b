#pragma once
// The PC as the program sees it: ports, interrupt vectors, the interrupt flag, BIOS, DOS and
// driver calls, and the video memory window. Every call goes to the current Machine
// (platform/machine.h), which the front end or the test has set up.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// ---- ports --------------------------------------------------------------------------------
uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);
void outw(uint16_t port, uint16_t value);   // low byte to port, high byte to port + 1

// ---- interrupts ---------------------------------------------------------------------------
// A vector holds a handler. Hardware interrupts run their handler with the interrupt flag
// clear; it comes back as it was when the handler returns.
using InterruptHandler = void (*)();

InterruptHandler getVector(uint8_t number);
void setVector(uint8_t number, InterruptHandler handler);
void disableInterrupts();   // cli
void enableInterrupts();    // sti
bool interruptsEnabled();

// ---- software interrupts -------------------------------------------------------------------
// The register block of a software interrupt call; results come back in it.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};

// int 0x10 (video BIOS: AX 0x0013, 0x0003, 0x1130) and int 0x33 (mouse driver: AX 0, 2, 3, 11).
void int86(uint8_t number, Registers& regs);

// A far pointer into the BIOS ROM (the font that int 0x10 AX 0x1130 points at).
const uint8_t* romPointer(uint16_t segment, uint16_t offset);

// The BIOS tick count at 0040:006C, 18.2 ticks a second.
uint32_t biosTicks();

// ---- video memory at 0xA000:0000 -----------------------------------------------------------
// A store at window offset o reaches every plane enabled in the map mask, or plane o & 3 in
// chain-4 mode. Offsets are 16 bits and wrap inside the window.
void videoStore(uint16_t offset, uint8_t value);
// As count stores of value at offset, offset + 1, ... (a string store, rep stosb).
void videoFill(uint16_t offset, uint16_t count, uint8_t value);
uint8_t videoLoad(uint16_t offset);   // through the graphics controller's read map select
// Base of the one plane the map mask selects (64 KB). A drawer that has selected exactly one
// plane writes through this pointer, which is exactly what its stores would reach. With several
// planes in the mask it is the lowest of them; with none, memory the display never shows.
uint8_t* selectedPlane();

// ---- DOS ------------------------------------------------------------------------------------
// Opens a file of the current directory; DOS paths (".\\name") are taken over to the host.
std::FILE* dosOpen(const char* path, const char* mode);
// One key from the console without echo (getch). Ends the program with status 1 when the
// input is closed.
int consoleKey();
// Writes to DOS handle 1 (standard output) or 2 (standard error): the host's stream of that
// number gets the bytes, and the screen gets them through the BIOS teletype.
void dosWrite(int handle, const char* data, size_t size);

// While one lives, the C run-time's stdout and stderr are DOS handles 1 and 2: what the program
// writes to them goes through dosWrite. Unbuffered, so that the screen keeps the order in which
// the two were written. Under glibc the streams are swapped; under emscripten the writes to 1
// and 2 are taken where the C library hands them to the system. Elsewhere they stay as they are.
class ConsoleStreams {
public:
    ConsoleStreams();
    ~ConsoleStreams();
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;

private:
    // Unused where the streams cannot be swapped.
    [[maybe_unused]] std::FILE* savedOut_ = nullptr;
    [[maybe_unused]] std::FILE* savedErr_ = nullptr;
    [[maybe_unused]] std::FILE* out_ = nullptr;
    [[maybe_unused]] std::FILE* err_ = nullptr;
};
void delayMs(unsigned ms);
// Ends the program with an exit status: the exit routines and static destructors run.
[[noreturn]] void dosExit(int status);
// The run-time's abnormal end: "Abnormal program termination", exit code 3, after the hooked
// vectors are put back.
[[noreturn]] void abnormalTermination();

// ---- frame timer ----------------------------------------------------------------------------
void frameTimerStart();
void frameTimerStop();
// Microseconds from the last start to the last stop; 0xFFFFFFFF for an hour or more.
uint32_t frameTimerElapsed();

// The way out of the program. dosExit throws it; the front end catches it after the
// program's exit routines and destructors have run.
struct ProgramExit {
    int status;
    bool abnormal = false;   // print "Abnormal program termination" once the vectors are back
};

}   // namespace platform
