// The instrument's arithmetic: rounding, angles, points around the rotation point, the number
// of frames, the angle of each frame and the antialias weights of each level.
#pragma once

#include <cstdint>

#include "imaging/picture/composite.h"
#include "ins_model.h"
#include "ins_raster.h"

// The nearest integer, ties to the even one.
int ins_nint(double v);

// A settings angle (0 at 12 o'clock, clockwise) as mathematical degrees 0..359 (0 at 3
// o'clock, counter-clockwise): 90 - a, brought into range.
int ins_math_angle(int32_t settings_angle);

// Degrees covered by the indicator, 1..360 (360 when the ends coincide).
int ins_sweep(int begin_deg, int end_deg);

// An angle stepped clockwise (subtracting) or counter-clockwise (adding), kept in 0..360.
double ins_step_clockwise(double angle, double step);
double ins_step_counter_clockwise(double angle, double step);

// The canvas point at distance r and mathematical angle t.
InsPoint ins_point(const InsGeometry& g, double r, double t);

// N, 1..255, from the settings and the sweep.
int ins_frame_count(const InstrumentSettings& s, int sweep);

// The indicator's angle in frame a (1..N) of the geometry.
double ins_frame_angle(const InstrumentSettings& s, const InsGeometry& g, int a);

// The four paste weights of an antialias level 0..3; another level leaves w unchanged.
void ins_antialias_weights(int level, PasteWeights& w);
