// The LOM450K-E's decorated frames: 24 x 24 pictures of two bits a pixel (20 built in, 20 more
// from the memory image) cut into nine 8 x 8 tiles, each pixel value 0..3 standing for one of
// four colours the command gives; and its colour touch-key pictures (4 bits a pixel) from the
// memory image.
#pragma once

#include <array>
#include <cstdint>

#include "engine/display/disp_state.h"

constexpr int LOM450K_FRAMES = 20;
constexpr int LOM450K_IMAGE_FRAMES = 40;              // 21..40 come from the memory image
constexpr int LOM450K_FRAME_BYTES = 144;              // 24 rows of 6 bytes
constexpr uint32_t LOM450K_FRAME_TABLE = 7605;        // 24-bit pointer of frame n at + 3n
constexpr uint32_t LOM450K_KEY_PICTURE_TABLE = 7728;  // 24-bit pointer of key image n at + 3n
constexpr uint8_t LOM450K_CENTRE_MIXED = 255;

// A loaded frame: nine tiles of 8 rows of two bytes (top-left, top, top-right, left, centre,
// right, bottom-left, bottom, bottom-right; bits 7-6 the leftmost pixel) and the centre's
// kind: the value all 64 centre pixels have, or LOM450K_CENTRE_MIXED.
struct LomColourFrame {
    std::array<std::array<uint8_t, 16>, 9> tiles{};
    uint8_t centre = 0;
};

// Built-in frame n (1..20) as its 24 x 24 picture; nullptr for other numbers.
const uint8_t* lom450k_frame_picture(int n);

// Loads frame n (1..20 built in, 21..40 from the memory image). A number outside 1..40 or an
// image entry that holds none leaves the frame as it was; false then.
bool lom450k_frame_load(const Display& d, LomColourFrame& f, int n);

// The loaded frame on the window's edge, each pixel value in its colour (transparent colours
// are skipped); the inside is tiled with the centre tile, or filled with the colour of the
// centre's value. A window narrower or lower than 16 pixels gets the pen rectangle in
// colours[1] instead. Refreshes the window.
void lom450k_frame_box(Display& d, const LomColourFrame& f, const std::array<uint8_t, 4>& colours);

// Draws colour touch-key image n of the memory image (4 bits a pixel; its palette is skipped)
// with its top-left corner at the window's x1, y1; the window becomes its extent on the
// display. False, drawing nothing, when the image holds no such picture.
bool lom450k_key_picture(Display& d, int n);
