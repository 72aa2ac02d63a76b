/*
 * Holds view state whose zeros match the player's until setPlayerStart makes them differ.
 */
#include "world/state.h"

Angle lastPlayerAngle = 0;
int32_t lastEyeHeight = 0;
int16_t viewChanged = 0;
int16_t viewSizeSteps = 0;
