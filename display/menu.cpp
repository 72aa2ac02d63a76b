#include "display/menu.h"

#include <cstdio>

#include "display/modes.h"
#include "platform/pc.h"

int16_t selectMode()
{
    for (int16_t i = 0; i < modeCount; ++i) {
        std::printf("%d. ", i + 1);
        printModeName(modeTable[i]);
        std::printf("\n");
    }
    std::printf("Note: 400x300 might not work on all monitors!\n");
    std::printf("Select a screen mode: ");
    // The prompt must be on the screen before the wait for a key.
    std::fflush(stdout);
    int digit = 0;
    do {
        digit = platform::consoleKey() - '0';
    } while (digit < 1 || digit > modeCount);
    std::printf("%d\n", digit);
    std::fflush(stdout);
    return static_cast<int16_t>(digit - 1);
}
