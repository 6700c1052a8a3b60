// The module picture around the display: an 8-bit picture of the module's front (the
// Zolt436-D's is generated here: a board with mounting holes, contact pads and a metal bezel
// around the glass), and the analysis of its marks: the transparent colour (top-left pixel),
// the marker colour (the pixel beside it), the one-colour display area around the centre and
// the border slot just above it. The view places the display and recolours the border from what
// this finds, so any picture with these marks works. No Qt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/model_table.h"

struct ModulePicture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;          // one palette index per pixel, top row first
    std::array<uint32_t, 256> palette{};  // 0xRRGGBB

    // Found by module_picture_analyse.
    int transparent = 0;              // palette index of the background around the module
    uint32_t marker = 0;              // colour shown in place of the background when cut
    uint32_t transparent_colour = 0;  // the background's own colour (restored when uncut)
    int left = 0, top = 0, right = 0, bottom = 0;  // display area, inclusive, in pixels
    int border_slot = 0;  // palette index recoloured with the glass border colour
    int scale = 1;        // picture pixels per display pixel

    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The Zolt436-D's picture (584 x 328 pixels, display area 480 x 256 at 74, 38), not yet
// analysed.
ModulePicture module_picture_zolt436();

// The front of a LOM436 family member, the LOM450-E or the LOM450K-E (our own artwork: a
// board, a bezel and the glass around a display area of the module's size scaled as its frame
// bands have it), not yet analysed.
ModulePicture module_picture_lom436(SimModelId model);

// Reads the marks; false when the picture has no usable display area (smaller than the
// display, or no border slot above it).
bool module_picture_analyse(ModulePicture& p, int display_height);

// The picture turned 90 degrees clockwise: pixel (x, y) goes to (height - 1 - y, x); the
// palette, the scale and the marks go along (display area turned with it).
ModulePicture module_picture_turn(const ModulePicture& p);
