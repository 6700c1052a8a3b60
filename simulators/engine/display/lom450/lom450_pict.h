// Pictures of the LOM450-E and the LOM450K-E: the module's picture record ("BH7": width,
// height, bits per pixel, palette, rows) read from the command stream ('UL') or from the
// memory image's picture directory ('UI'), and the 'U' groups that draw them.
//
// LOM450-E: 1-bit pictures into the work picture, turned, zoomed 1..8, masked with the
// picture pattern and drawn by the blink selection ('UB'): 0 the graphics plane (a blink
// plane holding data is cleared under a replacing picture), 1 the graphics and the blink
// plane (the picture blinks), 2 graphics, blink and graphics again, then the window set in
// the blink plane (the picture blinks inverted); 3 is taken as 1.
//
// LOM450K-E: 1-bit pictures as on the LOM450-E in the picture colours ('FU'); 4-bit pictures
// unzoomed and unturned, each pixel page + attribute + nibble, the picture's palette loaded
// into the palette page ('UP', none for page 0), the first pixel's colour left out with the
// transparency option ('UT'). 8-bit pictures are read and not drawn; other depths are
// refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/display/disp_state.h"
#include "engine/sim_reader.h"

struct SimModule;
struct CmdArgs;

// Image address of the picture directory: picture n has a 24-bit pointer at 48 + 3n
// (all ones: none).
constexpr uint32_t LOM450_PICT_DIRECTORY = 48;

struct Lom450Picture {
    int width = 0;
    int height = 0;  // rows: the low byte of the stored height
    int bpp = 1;
    int entries = 0;               // palette entries stored (0 stands for 256 above 1 bit)
    std::vector<uint8_t> palette;  // R, G, B of each entry
    int row_bytes = 0;             // bytes kept of each row
    std::vector<uint8_t> rows;     // height rows of row_bytes, top row first
};

// Bytes of one stored row of `width` pixels at `bpp` bits.
int lom450_pict_row_bytes(int width, int bpp);

// Reads the picture record that follows 'UL' x y in the command stream: "BH7" (not checked),
// width, height, bits per pixel, palette entries, palette, rows. Every byte is read so that
// the input stays in step; of a colour picture's rows only the pixels that can reach the
// display (`keep_pixels`) are kept. False, the read ending behind the depth byte, for a depth
// other than 1, 4 or 8 bits; a pending reset or quit ends the read at once.
bool lom450_pict_read_stream(SimModule& m, Lom450Picture& p, int keep_pixels);
// Picture n of the memory image (its record, with or without the command's first 7 bytes).
// False when the directory entry is empty, does not point at a "BH7" record or holds a
// depth other than 1, 4 or 8 bits; bytes past the image's end read as 0.
bool lom450_pict_read_image(const Display& d, int n, Lom450Picture& p, int keep_pixels);

// A 1-bit picture (packed rows) read into the work picture turned by the picture rotation,
// placed at x, y and zoomed (the two zooms exchanged for a quarter turn): the window becomes
// its extent cut at the display, and `out` holds one bit per window pixel (rows of
// row_bytes), ANDed with pattern `pattern` at display positions (DISP_SOLID: none). False
// when the picture is empty or nothing of it lies on the display.
struct Lom450PictMask {
    DispRect r;
    int row_bytes = 0;
    std::vector<uint8_t> bits;
    bool at(int x, int y) const
    {
        return (bits[size_t(y * row_bytes + (x >> 3))] >> (7 - (x & 7))) & 1;
    }
};
bool lom450_pict_mask(Display& d, std::span<const uint8_t> rows, int width, int height, int32_t x,
                      int32_t y, int pattern, Lom450PictMask& out);

// The 'U' groups by the sub-letter. LOM450-E: 'UL', 'UI', 'UC' (the clipboard
// buffer as a picture), 'UB' blink selection b AND 3, 'UM' pattern (0 none) and the shared
// settings. LOM450K-E: the same with 'UC' restoring the clipboard as 'CK' does, 'UB' also the
// picture attribute ((b AND 3) x 16, as 'UA' sets it) and the built-in patterns 1..16 only
// (the image's patterns are not read: a higher number draws without one).
void lom450e_cmd_picture(SimModule& m, const CmdArgs& a);
void lom450k_cmd_picture_draw(SimModule& m, const CmdArgs& a);

// DispTouchRules::picture: picture n of the image drawn as 'UI' draws it at the window's x1,
// y1 (the window becomes its extent); false when there is none or nothing of it shows.
bool lom450e_picture_key(Display& d, int n);
bool lom450k_picture_key(Display& d, int n);

// The picture settings: 'UV' link mode b AND 7, 'UW' rotation b AND 3, 'UZ' zoom 1..8 each,
// 'UB' b AND 3 (the blink selection), 'UM' the pattern number; true when the sub-letter was
// one of them.
bool lom450_cmd_picture_setting(SimModule& m, const CmdArgs& a);
// 'UL' x y and the picture, or 'UI' x y n and picture n of the image (by the sub-letter):
// false when the image holds no picture n. The picture of 'UL' is read from the input here.
bool lom450_cmd_picture_read(SimModule& m, const CmdArgs& a, SimPoint& at, Lom450Picture& pic);

// The devices' picture import hooks (sim_device.h): the file becomes the model's load-picture
// command placed at x, y (lom450_pict_import.h).
bool lom450e_picture_import(SimModule& m, const std::vector<uint8_t>& file, int x, int y,
                            std::vector<uint8_t>& command, std::string& error);
bool lom450k_picture_import(SimModule& m, const std::vector<uint8_t>& file, int x, int y,
                            std::vector<uint8_t>& command, std::string& error);
