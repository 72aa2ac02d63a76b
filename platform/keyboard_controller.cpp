#include "platform/keyboard_controller.h"

#include "platform/ports.h"

namespace platform {

uint8_t KeyboardController::raise()
{
    data_ = pending_.front();
    pending_.pop_front();
    return data_;
}

void InterruptController::command(uint8_t value)
{
    // Only IRQ 1 is ever in service, so a non-specific end of interrupt ends it.
    if (value == port::kNonSpecificEoi || value == kSpecificEoiIrq1) {
        inService = static_cast<uint8_t>(inService & ~kKeyboardIrqBit);
    }
}

}   // namespace platform
