// The colour palette of the LOM450K-E: 256 entries of 4-bit red, green and blue, twice (A the
// normal colours, B the blink phase). An entry index is page x 64 + attribute x 16 + colour,
// the same bits as a pixel byte. Bank 0 of a page holds the normal colours, bank 1 the same
// (the bank colour cycling rotates), bank 2 blinks to the inverted colour and bank 3 to the
// blink colour. The tick blinks banks 2 and 3 and cycles a range of bank 1.
//
// `shown` is what the screen shows of each entry (a module colour, 4 bits a component): the
// operations below keep it as the screen colours follow A, B and the cycling. The view turns
// it into screen colours with palette_screen_rgb.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

constexpr int PALETTE_ENTRIES = 256;

using PaletteRgb = std::array<uint8_t, 3>;  // R, G, B, 0..15 each
using PaletteTable = std::array<PaletteRgb, PALETTE_ENTRIES>;

struct Palette {
    PaletteTable a{};
    PaletteTable b{};
    PaletteTable shown{};
    uint8_t blink_colour = 0;
    uint8_t blink_period = 6;  // ticks, 0 = no blinking
    uint8_t blink_countdown = 6;
    uint8_t phase = 0;  // 0: banks 2 and 3 show A, 1: B
    bool phase_changed = false;
    int cycle_start = 0, cycle_end = 0;    // entries of the cycled range (start moves to end)
    int cycle_first = 0, cycle_count = 0;  // the range as first entry and count
    uint8_t cycle_period = 0;              // ticks, 0 = no cycling
    uint8_t cycle_countdown = 0;
    bool cycle_due = false;
};

// Palette entries, one bit each (the entries the display shows).
using PaletteEntries = std::bitset<PALETTE_ENTRIES>;

// The colour value drawing commands take: bits 0-3 colour, 4-5 attribute, bit 6 transparent.
constexpr uint8_t COLOUR_TRANSPARENT = 0x40;
inline bool colour_transparent(uint8_t v)
{
    return (v & COLOUR_TRANSPARENT) != 0;
}

// Power-on: the default colours in bank 0 of page 0 and copied to banks 1..3, pages 1..3
// black, B made from A, blink period 6, blink colour 0, no cycling; shown = A.
void palette_reset(Palette& p);
// Colour n AND 15 of page 0 becomes r, g, b (each AND 15) in A's four banks and B's banks 0,
// 1 (and inverted in bank 2); B's blink bank keeps its colour. Shown: page 0's banks 0..3.
void palette_set(Palette& p, int n, int r, int g, int b);
// Copies count entries from src[first] to dst[to] (indices wrap at 256); the inverted form
// stores 15 - c for every component; the fill form copies one entry count times.
void palette_copy(const PaletteTable& src, int first, PaletteTable& dst, int to, int count);
void palette_copy_inverted(const PaletteTable& src, int first, PaletteTable& dst, int to,
                           int count);
void palette_fill(const PaletteTable& src, int entry, PaletteTable& dst, int to, int count);
// Bank 3 of every page blinks to colour c AND 15 of A.
void palette_blink_colour(Palette& p, int c);
// Colour a with attribute 2 shows A's colour b in the blink phase.
void palette_blink_map(Palette& p, int a, int b);
// The blink period n AND 15 (countdown restarts, phase 0); 0 shows banks 2 and 3 in A.
void palette_blink_period(Palette& p, int n);
// Cycling of colours a to b (AND 15) in bank 1 of page c AND 3 every d ticks; a = b stops.
// A running cycle over another range first gets its old range back from A.
void palette_cycle(Palette& p, int a, int b, int c, int d);
// One step of the cycled range in B: every entry takes its neighbour's colour on the start
// side, the start entry the old colour of the end entry.
void palette_cycle_step(Palette& p);
// The tick's share; true when the shown colours changed (the display is redrawn).
bool palette_tick(Palette& p);
// Loads count colours (each component shifted right by 4) into entries page x 64 + i and
// spreads page's bank 0 to its banks 1..3 as the power-on palette does; shown follows A.
void palette_load_page(Palette& p, int page, const uint8_t* rgb, int count);

// Ticks until the tick's blink, or its cycling, next changes the shown colour of one of the
// entries (0: never, while the palette stays as it is): what ticks need to run for. A flip or
// step that changes none of them is passed over, and one after it still counts. (The tick
// itself tells whether it changed one, palette_shown_changed.)
int palette_blink_due(const Palette& p, const PaletteEntries& entries);
int palette_cycle_due(const Palette& p, const PaletteEntries& entries);
// True when one of the entries is shown in another colour than in `before`.
bool palette_shown_changed(const PaletteTable& before, const PaletteTable& shown,
                           const PaletteEntries& entries);

// The screen colour (0xRRGGBB) of a module colour at backlight level 0..15: each component c
// becomes (((c x level) / 15) mod 16) x 16 + c, black while the display is off.
uint32_t palette_screen_rgb(const PaletteRgb& c, int level, bool display_on);
