#pragma once
// The world editor's side of the page program (editor.cpp): the level being drawn, checked by
// the program's own reader, and handed to the running walk between two frames.

namespace platform {
class Machine;
}

namespace webedit {

// The machine whose DAC colours the palette's textures.
void attach(const platform::Machine& machine);

// At each frame's start: a world the editor handed over since the last frame goes into the
// walk's grid, face by face, and a "walk from here" moves the player.
void betweenFrames();

}   // namespace webedit
