#pragma once
// The player: position, heading and eye height, moved once a frame from the input devices.

#include <cstdint>

#include "support/fixed.h"

class Keyboard;
class Mouse;
class Joystick;

extern Fixed playerX;
extern Fixed playerY;
extern Angle playerAngle;
extern int32_t eyeHeight;   // below the wall tops, 0..0xFFFF
extern Fixed moveX;
extern Fixed moveY;

// The direction the player steps along: the heading of the frame last drawn.
extern Fixed headingCos;
extern Fixed headingSin;

// When set, told of every straight piece the player walks (tests follow the path with it).
extern void (*stepPieceObserver)(Fixed fromX, Fixed fromY, Fixed toX, Fixed toY);

extern int16_t quitRequested;
extern int16_t displayFlags;   // bit 0 floor, bit 1 sky, bit 2 help

inline constexpr int16_t kShowFloor = 1;
inline constexpr int16_t kShowSky = 2;
inline constexpr int16_t kShowHelp = 4;

void setPlayerStart();
// headingCos and headingSin of playerAngle; the heading update calls it when it builds the
// ray tables of a new heading.
void setHeading();
void movePlayer(Keyboard& keyboard, Mouse& mouse, Joystick& joystick);
// The step of (moveX, moveY) through the collision rules and the slide; moveX and moveY are left
// holding the step the player made.
void stepPlayer();

bool crossesFaceX(int x, int y, Fixed k);
bool crossesFaceY(int x, int y, Fixed k);
bool nearFaceX(int x, int y, Fixed k);
bool nearFaceY(int x, int y, Fixed k);
