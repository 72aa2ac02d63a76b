/*
 * Turns the stick's position into a count of reads instead of a time: trigger() loads one count
 * per axis from the stored position, and read() spends them. A stick moved in between therefore
 * shows only after the next trigger().
 */
#include "platform/game_port.h"

#include <algorithm>
#include <cmath>

namespace platform {

uint32_t GamePort::readsFor(double position)
{
    // clamp passes a NaN through, and lround has no defined result for one, so it counts as the
    // centre.
    if (std::isnan(position)) {
        position = 0.0;
    }
    position = std::clamp(position, -1.0, 1.0);
    const double span = static_cast<double>(kMostReads - kFewestReads);
    // The ends give 30 and 1000 reads; the centre gives 30 + lround(0.5 * 970) = 515.
    return kFewestReads + static_cast<uint32_t>(std::lround((position + 1.0) * 0.5 * span));
}

void GamePort::setJoystick(bool present, double x, double y)
{
    present_ = present;
    x_ = x;
    y_ = y;
}

void GamePort::trigger()
{
    remaining_[0] = readsFor(x_);
    remaining_[1] = readsFor(y_);
}

uint8_t GamePort::read()
{
    if (!present_) {
        return 0xFF;
    }
    uint8_t value = kButtonsUp | 0x0C;   // joystick B's one-shots never time out
    for (unsigned axis = 0; axis < 2; ++axis) {
        if (remaining_[axis] > 0) {
            value = static_cast<uint8_t>(value | (1u << axis));
            --remaining_[axis];
        }
    }
    return value;
}

}   // namespace platform
