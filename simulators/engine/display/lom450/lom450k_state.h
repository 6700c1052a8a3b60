// What the LOM450K-E keeps beside its display: its I/O, the palette, the colour settings of the
// colour commands, the picture colour settings, the clipboard's palette copies, the analog
// inputs' records and the backlight the view shows.
//
// The palette is changed on the firmware thread and read by the view under the display's
// memory lock; the backlight state is an atomic the window reads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/sim_device.h"
#include "engine/display/lom450/lom450_io.h"
#include "engine/display/lom450/lom450k_analog.h"
#include "engine/display/lom450/lom450k_frames.h"
#include "engine/display/lom450/lom450k_palette.h"

struct SimModule;

// Foreground and background colour values of one kind of drawing (bit 6: transparent).
struct ColourPair {
    uint8_t fg = 7;
    uint8_t bg = 0;
};

struct Lom450kColours {
    ColourPair display{7, 0};                    // 'FD': set and clear colour
    ColourPair graphics{7, COLOUR_TRANSPARENT};  // 'FG': lines, points, pen rectangles
    uint8_t box_frame = 7;                       // 'FO': frame, then the fill pair
    ColourPair box_fill{7, 0};
    uint8_t bar_frame = 7;  // 'FB': frame, bar, background
    ColourPair bar{7, 0};
    ColourPair terminal{7, 0};                              // 'FT'
    ColourPair strings{7, 0};                               // 'FZ'
    std::array<uint8_t, 3> menu{7, COLOUR_TRANSPARENT, 7};  // 'FN'
    ColourPair labels{7, COLOUR_TRANSPARENT};               // 'FA'
    ColourPair pictures{7, 0};                              // 'FU'
    std::array<uint8_t, 4> key_frames{7, 0, 7, 0};          // 'FE'
    std::array<uint8_t, 4> frames{7, 0, 7, 0};              // 'FR'
    std::array<ColourPair, 2> analog{};                     // 'FV' per channel
};

// Picture colour settings ('UA', 'UP', 'UT').
struct PictColours {
    uint8_t attribute = 0;     // bits 4-5 of every picture pixel
    uint8_t page = 64;         // palette page of 4-bit pictures, as page x 64
    uint8_t transparency = 0;  // bit 0: the first pixel's colour is transparent
};

// The palette entries display memory holds (lom450k_shown.h): those of each row, a bit an
// entry, counted again for the rows the display reported changed, and all of them.
struct Lom450kShown {
    std::vector<std::array<uint64_t, PALETTE_ENTRIES / 64>> rows;
    std::vector<uint8_t> dirty;  // a flag a row: to be counted again
    PaletteEntries entries;
};

// The backlight states of 'YL' and the brightness level (0..15) each shows.
constexpr int LOM450K_LEVELS[3] = {0, 15, 7};

struct Lom450kState : Lom450IoState {
    Palette palette;     // under display.mem_lock
    Lom450kShown shown;  // under display.mem_lock
    Lom450kColours colours;
    PictColours pict;
    int area_pattern = 1;
    LomColourFrame frame;  // the frame 'RR' and 'RT' loaded last
    int clip_buffer = 0;
    uint8_t clip_palette_mode = 2;
    std::array<PaletteTable, 2> clip_palette{};
    Lom450kAnalog analog_in;
    std::atomic<int> backlight_state{1};  // 0, 1, 2 ('YL' b AND 3)
};

Lom450kState& lom450k_state(SimModule& m);
