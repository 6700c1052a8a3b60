// The frames a playing animation shows: each made into a raster when it comes, in the block of
// the frame leaving, so that a play holds no more than the editor holds for any picture it
// shows (its undo state 0 and the working bitmap) and makes no new block for a frame of the
// same size.
#pragma once

#include "pixelforge/core/bme_state.h"

// The raster of the picture in slot for the play to show next (with bme_show_bitmap), made in
// the block of undo state 0, which the showing restarts anyway.
Raster bme_play_frame(PixelForgeState& st, int slot);
