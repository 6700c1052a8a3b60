// Which palette entries the LOM450K-E's display shows, so that a palette change no pixel
// shows (a blink or a cycling step of colours nothing on the display has, a new colour for an
// unused entry) neither wakes the program for ticks nor reaches the view. The entries of each
// row are kept, and counted again from display memory only for the rows the display reported
// changed: cheap beside a repaint.
#pragma once

#include "engine/display/lom450/lom450k_palette.h"

struct SimModule;

// Under the display's memory lock: the entries display memory holds.
const PaletteEntries& lom450k_shown_entries(SimModule& m);
// Under the display's memory lock: true when a shown entry has another colour now than in
// `before` (never while the display is switched off: it is black).
bool lom450k_colours_show(SimModule& m, const PaletteTable& before);
