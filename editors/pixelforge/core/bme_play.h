// The frames a playing animation shows: each converted into a raster once while it plays,
// then handed back and forth between the undo table and the frames held (BmePlayFrames).
#pragma once

#include "pixelforge/core/bme_state.h"

// The raster of the picture in slot for the play to show next: held from an earlier round, or
// converted now. The frame shown until now is held for the next round when the play showed it
// and its undo state 0 is still its conversion (no state was stored since).
Raster bme_play_frame(PixelForgeState& st, int slot);

// Drops every frame held (a play starts, stops, or the document changes).
void bme_play_forget(PixelForgeState& st);
