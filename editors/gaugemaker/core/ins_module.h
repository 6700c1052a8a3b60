// The frames as the module holds them: the instrument file stores every frame in the
// module's RGB565 colours, and the preview shows a frame through the same reduction, so that
// it shows what a save writes.
#pragma once

#include "imaging/picture/dib.h"

// Reduces a frame to the module's RGB565 colours, as the instrument file stores it. False
// when memory ran short (the frame is then left as it was).
bool ins_module_colours(DibImage& frame);

// A frame as the module shows it, widened again to 24 bits for the screen. False when memory
// ran short (the frame is then left as it was).
bool ins_module_view(DibImage& frame);

// A colour as the module holds it (the transparent colour of the frames, say).
ColorRef ins_module_colour(ColorRef colour);
