// The frames a playing animation shows: each made into a raster when it comes, in the block of
// the working bitmap it replaces, and shown with its undo state 0 left to be made when
// something wants it. A play so holds one frame made ready for the canvas (two while the
// document is transparent: the view bitmap too), writes each frame once, and makes no new
// block for a frame of the size of the one before.
#pragma once

#include "pixelforge/core/bme_state.h"

// Shows the picture in slot (the edited picture) as the play's next frame.
void bme_play_show(PixelForgeState& st, int slot);
