// The text tool's lettering: a system font whose cell of the letter "A" has the wanted
// pixel height, drawn without antialiasing with a point as the middle of its base line.
#pragma once

#include "pixelforge/core/bme_state.h"
#include "imaging/fonts/winfont.h"

#include <string>

struct BmeTextCache {
    std::string face;
    int32_t size = 0;
    int32_t bold = 0;
    bool ok = false;
    LabelFont font;
};

// Draws st.text_font's text into r with (x, y) the middle of its base line; pixels outside r
// are left out. False (nothing drawn) for an empty text or a font that cannot be made.
bool bme_text_draw(PixelForgeState& st, Raster& r, int32_t x, int32_t y, ColorRef colour);
