// Decoding a module's hardcopy reply (its screen contents) into a picture.
//
// A module answers a hardcopy request with a header (skipped; for some models it carries a
// run-length flag or a palette) and the screen as rows of bytes. The decoder takes the reply
// in pieces as they arrive and converts every complete row at once, so a caller can show the
// picture growing. What differs between models is given by an HcConfig; the program that
// asks the module (the console terminal, the hardcopy viewer) builds it from its own tables.
//
// Layouts of the decoded rows:
//   HC_ROWS_H      1 bit, 8 dots per byte, most significant bit leftmost
//   HC_ROWS_HREV   1 bit, least significant bit leftmost
//   HC_BANDS_V     1 bit, a row is a band of 8 dot rows: byte x is column x, bit 0 the top dot
//   HC_BOTTOM_UP   rows as the picture stores them (bottom row first), copied unchanged
//   HC_RGB565      16-bit little-endian RGB565 dots, made 24-bit
//   HC_PLANES      1-bit planes of h rows each, whose set bits OR a value into 4-bit dots
//   HC_RGB565_UP   RGB565 dots in rows as the picture stores them (bottom row first)
//   HC_XRGB32_UP   4-byte dots, bottom row first: byte 0 is dropped, bytes 1, 2, 3 are
//                  blue, green, red
//
// Run-length replies come in two codings:
//   HC_RLE_UNITS (on when the reply byte rle_flag_at is nonzero): a control byte c gives
//     n = (c & 0x7F) + 1 units of 16 bits; with bit 7 clear n literal units follow, with it
//     set one unit that is repeated n times.
//   HC_RLE_RUNS (always on): a 16-bit little-endian header h with k = h >> 13 and
//     n = h & 0x1FFF; k 0: n literal bytes follow; else one dot of k bytes follows and is
//     repeated n times.
// A run that would pass the expected length is cut there: nothing is ever written beyond
// the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/picture/dib.h"

enum HcLayout {
    HC_ROWS_H,
    HC_ROWS_HREV,
    HC_BANDS_V,
    HC_BOTTOM_UP,
    HC_RGB565,
    HC_PLANES,
    HC_RGB565_UP,
    HC_XRGB32_UP
};

enum HcRunLength { HC_RLE_UNITS, HC_RLE_RUNS };

enum HcPlanes {
    HC_PLANES_NONE,
    HC_PLANES_GREY_BY_MARK,  // reply byte 2 'G': planes 2 and 1 (twice the rows); else one
                             // plane of value 3; 'L' makes the finished picture 1-bit
    HC_PLANES_TWO,           // always two planes: values 1 and 2
};

// The picture's colour table: white, black for 1 bit; white, the light grey, the dark grey,
// black otherwise (further entries 0). The console terminal shows 220 and 120; another
// program sets its own greys in its HcConfig.
constexpr uint8_t HC_GREY_LIGHT = 220;
constexpr uint8_t HC_GREY_DARK = 120;

struct HcConfig {
    int width = 0;  // picture size in dots
    int height = 0;
    int bits = 1;  // 1, 4, 8 or 24
    HcLayout layout = HC_ROWS_H;
    size_t header_len = 0;  // reply bytes before the rows
    size_t row_len = 0;     // bytes of one reply row
    size_t expected = 0;    // decoded bytes of the whole screen
    HcRunLength rle_kind = HC_RLE_UNITS;
    int rle_flag_at = -1;   // HC_RLE_UNITS: reply byte whose nonzero value means run-length
                            // coding (-1: never); HC_RLE_RUNS is always on
    size_t palette_at = 0;  // reply bytes copied into the picture's colour table
    size_t palette_len = 0;
    HcPlanes planes = HC_PLANES_NONE;
    uint8_t grey_light = HC_GREY_LIGHT;  // colour table entries 1 and 2 of 4-bit pictures
    uint8_t grey_dark = HC_GREY_DARK;
};

struct HcDecoder {
    HcConfig cfg;
    DibImage picture;
    std::vector<uint8_t> reply;    // bounded: header + 1.5 x the expected length
    std::vector<uint8_t> decoded;  // never longer than the expected length
    size_t consumed = 0;           // reply bytes taken into decoded
    bool header_done = false;
    bool rle = false;
    size_t rows_done = 0;  // reply rows converted
    int plane_first = 0, plane_second = 0;
    bool planes_chosen = false;
};

// Checks the configuration and makes the empty picture. WRONG_PICTURE when the configuration is
// unusable (size, lengths, or a depth that does not fit the layout: 1 bit for rows and bands,
// 1 or 8 for bottom-up rows, 24 for RGB565 and 4-byte dots, 4 for planes; the runs of
// HC_RLE_RUNS only with HC_RGB565_UP or HC_XRGB32_UP).
ImgStatus hc_decode_begin(HcDecoder& d, const HcConfig& cfg);

// How many more reply bytes the decoder will take (0 when it is full or done).
size_t hc_decode_room(const HcDecoder& d);

// Takes reply bytes (beyond the room they are dropped) and converts the rows that became
// complete. Returns the number of rows converted by this call; first_row (when given)
// receives the first of them, in reply-row order.
int hc_decode_feed(HcDecoder& d, std::span<const uint8_t> bytes, size_t* first_row = nullptr);

// True once the whole screen has been decoded.
bool hc_decode_done(const HcDecoder& d);

// The finished picture (made 1-bit where the reply's mark asks for it).
ImgStatus hc_decode_finish(HcDecoder& d, DibImage& out);
