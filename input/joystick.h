#pragma once
// An analogue joystick on the game port, timed by counting port reads.

#include <cstdint>

extern uint8_t joystickEnabled;
extern uint16_t axisCount[4];   // A-x, A-y, B-x, B-y

// Times the axes of joystick A; false (and the port disabled) when it timed out.
bool sampleJoystickPort();
bool probeJoystickPort(int keepEnabled);

class Joystick {
public:
    Joystick(uint16_t stick, uint16_t range);

    void calibrate();
    // Deflections -(range >> 1) .. range - (range >> 1) from the last sample; 0 uncalibrated.
    void position(int32_t& x, int32_t& y);

    uint16_t stick = 0;     // 0 for joystick A, 1 for B
    uint16_t range = 0;     // width of the output range
    uint8_t axisMask = 0;   // game-port bit of the x axis (the sampling times A only)
    uint16_t* xCount = nullptr;
    uint16_t* yCount = nullptr;
    uint16_t minX = 0, minY = 0;   // minX 0: uncalibrated
    uint16_t maxX = 0, maxY = 0;
};
