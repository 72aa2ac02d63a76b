#include "world/player.h"

Fixed playerX = 0;
Fixed playerY = 0;
Angle playerAngle = 0;
Angle lastPlayerAngle = 0;
int32_t eyeHeight = 0;
int32_t lastEyeHeight = 0;
Fixed moveX = 0;
Fixed moveY = 0;

int16_t quitRequested = 0;
int16_t displayFlags = kShowFloor | kShowSky;

void setPlayerStart()
{
    eyeHeight = 0x8000;
    // The last-built values differ from the current ones so that the first frame builds every
    // table.
    lastEyeHeight = eyeHeight + 1;
    playerX = 0x2C000;
    playerY = 0x78000;
    playerAngle = 0x8000;
    lastPlayerAngle = static_cast<Angle>(playerAngle + 1);
}
