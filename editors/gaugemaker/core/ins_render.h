// The frame renderer: frame 0 is the gauge without its indicator, frames 1..N show the
// indicator at N evenly spaced angles over the sweep.
//
// A full render composes everything that does not move once per settings state into three
// layers (base, rotation-point disk, frame picture); each frame is then a copy of the base
// layer with the indicator and the two upper layers pasted on it, smoothed along their edges
// by the antialias levels, and is kept in the model's frame list so that it is drawn only
// once. The quick render draws frame 1's look straight onto the canvas, without layers or
// smoothing, for previews while a value is being dragged.
#pragma once

#include "ins_model.h"

// The measuring pass: labels, radii, canvas, angles, N and the image box. False when the
// settings need a canvas larger than INS_CANVAS_MAX or leave no image (the geometry is then
// not usable).
bool ins_measure(InstrumentModel& m);

// Renders frame a (0..N) into target (when given) and returns N; 0 when nothing could be
// rendered (a outside 0..N, or no room for the drawing surfaces), leaving target and the frame
// list as they were. Frames 0 and 1 measure first; later frames use the last measuring pass.
// With quick set, frame 1's look is drawn into target and the frame list is not touched.
int ins_render_frame(InstrumentModel& m, DibImage* target, int a, bool quick);
