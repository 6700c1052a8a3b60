// The palette builder of the depth conversions.
#pragma once

#include "imaging/picture/dib.h"
#include "imaging/picture/palette.h"

// Fills target's table entries 0..n-1 from the colours of a 24-bit picture (mode 16: colours
// taken at RGB565 precision). Returns how many entries came from the picture; -1 when memory
// is short or n does not fit the target's table (the plain builder takes n from the target).
int palette_build(const DibImage& dib, DibImage& target, int n, int mode, PaletteBuilder builder);
