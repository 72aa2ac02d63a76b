/*
 * Measures a game-port stick by counting the port reads for which each axis bit stays high, then
 * scales the counts to signed deflections. Samples land in the shared axisCount, which Joystick
 * reads through pointers; position() takes no sample itself, so sampleJoystickPort() has to run
 * before it for fresh values. A timed-out sample clears joystickEnabled, and later samples return
 * at once until a probe sets it again.
 */
#include "input/joystick.h"

#include "platform/pc.h"
#include "platform/ports.h"

namespace {

namespace port = platform::port;

constexpr uint8_t kAxisAX = 0x01;
constexpr uint8_t kAxisAY = 0x02;
constexpr uint32_t kMaxPasses = 65535;

}   // namespace

uint8_t joystickEnabled = 0;
uint16_t axisCount[4] = {};

bool sampleJoystickPort()
{
    if (joystickEnabled == 0) {
        return false;
    }
    for (uint16_t& count : axisCount) {
        // Starting at 1 keeps the count of an axis that answers from being 0, which in minX means
        // uncalibrated.
        count = 1;
    }
    platform::outb(port::kGamePort, 1);
    // An interrupt inside the loop would take time from the passes and leave the counts too low.
    platform::disableInterrupts();
    uint32_t pass = 0;
    bool fell = false;
    while (pass < kMaxPasses && !fell) {
        ++pass;
        const uint8_t bits = platform::inb(port::kGamePort);
        // Without a stick the counts run past 65535 and wrap; the sample is then discarded.
        axisCount[0] = static_cast<uint16_t>(axisCount[0] + (bits & kAxisAX));
        axisCount[1] = static_cast<uint16_t>(axisCount[1] + ((bits & kAxisAY) >> 1));
        fell = (bits & (kAxisAX | kAxisAY)) == 0;
    }
    platform::enableInterrupts();
    // Falling in the very last pass is a time-out too: the counter had run out.
    const bool answered = fell && pass < kMaxPasses;
    joystickEnabled = answered ? 1 : 0;
    return answered;
}

bool probeJoystickPort(int keepEnabled)
{
    // Set first, or the sample would return without touching the port.
    joystickEnabled = 1;
    const bool answered = sampleJoystickPort();
    joystickEnabled = (keepEnabled != 0 && answered) ? 1 : 0;
    return answered;
}

Joystick::Joystick(uint16_t stick, uint16_t range)
    : stick(static_cast<uint16_t>(stick & 1)),
      range(range),
      axisMask(this->stick == 1 ? 4 : 1),
      xCount(this->stick == 1 ? &axisCount[2] : &axisCount[0]),
      yCount(this->stick == 1 ? &axisCount[3] : &axisCount[1])
{
    if (joystickEnabled == 0) {
        probeJoystickPort(1);
    }
    calibrate();
}

void Joystick::calibrate()
{
    if (joystickEnabled == 0) {
        minX = 0;
        return;
    }
    sampleJoystickPort();
    minX = maxX = *xCount;
    minY = maxY = *yCount;
}

namespace {

void widen(uint16_t count, uint16_t& low, uint16_t& high)
{
    if (count < low) {
        low = count;
    } else if (count > high) {
        high = count;
    }
}

// Maps low..high to 0..range and centres it: range 200, low 100, high 300, count 250 give 200 *
// 150 / 200 = 150, less 100 is 50.
int32_t deflection(uint16_t range, uint16_t count, uint16_t low, uint16_t high)
{
    if (high == low) {
        return 0;
    }
    const uint32_t product = static_cast<uint32_t>(range) * static_cast<uint32_t>(count - low);
    const auto scaled = static_cast<int32_t>(product / static_cast<uint32_t>(high - low));
    return scaled - (range >> 1);
}

}   // namespace

void Joystick::position(int32_t& x, int32_t& y)
{
    if (minX == 0) {
        x = 0;
        y = 0;
        return;
    }
    const uint16_t cx = *xCount;
    const uint16_t cy = *yCount;
    // Widening comes first so that count - low cannot go negative in deflection().
    widen(cx, minX, maxX);
    widen(cy, minY, maxY);
    x = deflection(range, cx, minX, maxX);
    y = deflection(range, cy, minY, maxY);
}
