#pragma once
// The state that the player and the column pipeline both write, by design. Everything else is
// declared in the header of the folder that writes it.

#include <cstdint>

#include "support/fixed.h"

// The heading and eye height the ray and row tables were last built for. Set equal by
// updateHeading (raycast/) and updateEyeHeight (render/), which read them; made to differ by
// setPlayerStart and the floor and sky keys (world/) and by checkViewChange (raycast/), so that
// the next frame builds the tables again.
extern Angle lastPlayerAngle;
extern int32_t lastEyeHeight;

// The window size the , and . keys ask for: set by movePlayer (world/), taken and cleared by
// checkViewChange (raycast/), which then sets the window up again and clamps its size.
extern int16_t viewChanged;
extern int16_t viewSizeSteps;   // sixteenths of the screen to add to each side (negative: take off)
