/*
 * Finds the mode by comparing the screen size with each row of the mode table. Without a match,
 * mode stays -1 and modeName empty; level is left unset.
 */
#include "host/shared/recording_header.h"

#include <string>

#include "display/modes.h"
#include "display/video.h"
#include "host/shared/script.h"

namespace host {

FrameInput::RunHeader recordingHeader()
{
    FrameInput::RunHeader header;
    header.version = kRecordingFormat;
    for (int i = 0; i < kModes; ++i) {
        if (modeTable[i].width == screenWidth && modeTable[i].height == screenHeight) {
            header.mode = i;
            header.modeName = std::to_string(screenWidth) + "x" + std::to_string(screenHeight);
        }
    }
    return header;
}

}   // namespace host
