// Pictures on the 1-bit displays (as the Zolt436-D has them): the work picture (turned while it is
// read), zoom and placement, drawing with the blink modes, pictures of the memory image, pictures
// from the command stream and the clipboard, touch-key pictures, and the hardcopy reply.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/display/disp_state.h"

// Picture directory of the memory image: 16-bit pointer of picture n at 32 + 2n.
constexpr uint32_t PICT_DIRECTORY = 32;

void pict_power_on(Display& d);

// Reads width x height pixels of packed rows into `out`, turned by `rotation` (0 none,
// 1 a quarter turn counter-clockwise, 2 half a turn, 3 a quarter turn clockwise). For 1 and 3
// width and height change places and the height is cut to max_height (the display's).
void pict_read(WorkPicture& out, std::span<const uint8_t> rows, int width, int height, int rotation,
               int max_height);

// Draws a work picture with its top-left corner at the window's x1, y1, zoomed; the window
// becomes the picture's extent cut at the display. The picture plane (or the terminal plane)
// gets `mode`, the blink plane the mode the blink mode derives from it. Refreshes the window.
// Without `refresh` the caller refreshes (text draws many characters and refreshes once).
void pict_draw_work(Display& d, const WorkPicture& w, int zx, int zy, int mode, int blink,
                    bool refresh = true);

// Picture n of the memory image: address of its rows, width and stored height byte. False
// when the directory entry is empty or lies outside the image.
bool pict_lookup(const Display& d, int n, uint32_t& rows, int& width, int& height_byte);

// 'UI': picture n at (x, y) with the picture settings. Nothing when it is missing or empty.
void pict_draw_image(Display& d, int32_t x, int32_t y, int n);
// 'UL': a picture sent with the command (width, height and rows read by the caller).
void pict_draw_bytes(Display& d, int32_t x, int32_t y, int width, int height,
                     std::span<const uint8_t> rows);
// 'UC': clipboard buffer k as a picture at (x, y) with the picture settings.
void pict_draw_clipboard(Display& d, int32_t x, int32_t y, int k);
// A touch-key picture n at the window's x1, y1 in `mode` (zoom 1, no blink, both planes).
// Returns 0 without a picture, 1 for a picture, 2 for a two-state picture.
int pict_key(Display& d, int n, int mode);

// The hardcopy reply of the rectangle r: ESC 'U' 'L' x1 y1 width height and the picture
// plane's rows (a load-picture command).
std::vector<uint8_t> pict_hardcopy(const Display& d, const DispRect& r);
