// What the LOM450-E draws with besides pixels: 16 x 16 patterns loaded into pattern records
// (built in, or the pattern font of the memory image), decorated frames cut from 24 x 24
// pictures (16 built in, more from the frame font of the image) and its six built-in fonts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/display/disp_state.h"

constexpr int LOM450E_FRAMES = 16;
constexpr int LOM450E_FRAME_BYTES = 72;  // 24 rows of 3 bytes
constexpr int LOM450E_BUILTIN_FONTS = 6;
// Image addresses of the 24-bit pointers to the pattern font and the frame font ("FH7").
constexpr uint32_t LOM450E_PATTERN_FONT = 0;
constexpr uint32_t LOM450E_FRAME_FONT = 3;

// Pattern records of the display (Display::pattern_records).
enum Lom450ePatternRecord : uint8_t {
    LOM450E_PATTERN_AREA = 0,
    LOM450E_PATTERN_LINE = 1,
    LOM450E_PATTERN_TEXT = 2,
};

// A loaded frame: nine 8 x 8 tiles (top-left, top, top-right, left, centre, right,
// bottom-left, bottom, bottom-right) and the centre's kind (2 all clear, 1 all set, 0 mixed).
struct LomFrame {
    std::array<std::array<uint8_t, 8>, 9> tiles{};
    int centre = 2;
};

// Distance of pixel (x, y) of a 24 x 24 frame picture from its outer edge, the corners
// rounded with radius `round` (0: square); -1 outside a rounded corner.
int lom450_frame_distance(int x, int y, int round);

// Where the nine tiles of a frame go on the window w (at least 16 x 16): the four corners,
// then the edges tiled in steps of 8 from x1 + 8 and y1 + 8 (the last tile cut to the rest).
// draw(tile, x, y, width, height) takes the tile's index (top-left 0 .. bottom-right 8).
template <class Draw> void lom450_frame_tiles(const DispRect& w, Draw&& draw)
{
    draw(0, w.x1, w.y1, 8, 8);
    draw(2, w.x2 - 7, w.y1, 8, 8);
    draw(6, w.x1, w.y2 - 7, 8, 8);
    draw(8, w.x2 - 7, w.y2 - 7, 8, 8);
    for (int32_t x = w.x1 + 8, span = w.x2 - w.x1 - 15; span > 0; x += 8, span -= 8) {
        draw(1, x, w.y1, span < 8 ? span : 8, 8);
        draw(7, x, w.y2 - 7, span < 8 ? span : 8, 8);
    }
    for (int32_t y = w.y1 + 8, span = w.y2 - w.y1 - 15; span > 0; y += 8, span -= 8) {
        draw(3, w.x1, y, 8, span < 8 ? span : 8);
        draw(5, w.x2 - 7, y, 8, span < 8 ? span : 8);
    }
}

// Built-in frame n (1..16) as its 24 x 24 picture; nullptr for other numbers.
const uint8_t* lom450e_frame_picture(int n);

// Loads pattern n into record k whose number is `number`: 0 and the loaded number do nothing,
// 1..16 copy the built-in pattern (`builtin`: 17 patterns of 32 bytes), higher numbers the
// 16-pixel glyph n of the image's pattern font. A number the image does not hold keeps the
// record's bytes under the new number.
void lom450e_pattern_load(Display& d, int& number, int k, int n, const uint8_t* builtin);

// Loads frame n (0: nothing; 1..16 built in; higher: the 24-pixel glyph n of the image's frame
// font, kept as it was when the image has none).
void lom450e_frame_load(Display& d, LomFrame& f, int n);
// The loaded frame on the window's edge in `mode`; with `fill` the inside takes the centre.
// A window narrower or lower than 16 pixels gets the pen rectangle instead.
void lom450e_frame_box(Display& d, const LomFrame& f, int mode, bool fill);

// The frame of a new touch key: frame `style` set on the window's edge (solid pen rectangle
// for small keys).
void lom450e_key_frame(Display& d, int style);

// Built-in fonts 1..6 ("FH7" records, fixed pitch).
std::span<const DispBuiltinFont> lom450e_builtin_fonts();
// The "FH7" record of built-in font n (1..6), with its line gap or with none; empty for other
// numbers.
std::vector<uint8_t> lom450e_font_bytes(int n, bool line_gap);
