#pragma once
// The first line of a recording, from the program's state at its first frame.

#include "host/shared/frame_input.h"

namespace host {

// The recording format's number (kRecordingFormat) and the mode the walk is shown in, found from
// the screen size the program set (each mode has a size of its own). For FrameInput::record.
FrameInput::RunHeader recordingHeader();

}   // namespace host
