// A running member of the family for tests, with the demonstration's 6 x 8 font as font 3 in
// its image (so text commands draw), and readers of its one display plane.
#pragma once

#include <string>

#include "sim_harness.h"
#include "engine/display/lom436/lom436_device.h"

struct Lom436Harness : SimHarness {
    // A member with font 3 in its image (or none), started unless asked not to.
    explicit Lom436Harness(SimModelId id, bool font = true, bool start_now = true);
    int pixel(int x, int y);
    // Set pixels inside r (inclusive), and in the whole display.
    int ink(const DispRect& r);
    int ink();
    Lom436State& state() { return lom436_state(m()); }
};

// The rows of a display rectangle as text, '#' for a set pixel, one line per row.
std::string lom436_rows(Lom436Harness& h, const DispRect& r);
