// Internal: the palette builder with failure told apart from "no entries taken".
#pragma once

#include "imaging/picture/dib.h"
#include "imaging/picture/palette.h"

// As dib_build_palette, but -1 when memory is short or the arguments do not fit.
int palette_build(const DibImage& dib, DibImage& target, int n, int mode, PaletteBuilder builder);
