#pragma once
// An analogue joystick on the game port, timed by counting port reads.

#include <cstdint>

extern uint8_t joystickEnabled;
extern uint16_t axisCount[4];   // A-x, A-y, B-x, B-y

bool sampleJoystickPort();
bool probeJoystickPort(int keepEnabled);

class Joystick {
public:
    Joystick(uint16_t stick, uint16_t range);

    void calibrate();
    void position(int32_t& x, int32_t& y);

    uint16_t stick;
    uint16_t range;
    uint8_t axisMask;
    uint16_t* xCount;
    uint16_t* yCount;
    uint16_t minX = 0, minY = 0;
    uint16_t maxX = 0, maxY = 0;
};
