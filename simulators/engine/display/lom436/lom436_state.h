// What the LOM436 family keeps beside the shared display record: the member's own data (key
// grid, port width, line directions, backlight switch), the "FH" font slots and text styles,
// the user characters, the terminal cursor, the blinking cursor, the 'NH'/'NV' menu, the key
// grid's scan state and the port scan.
//
// Firmware thread only, except the fields marked atomic: the window writes the key under the
// finger and the 100 ms tick counts the cursor countdown down.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/display/disp_state.h"
#include "engine/model_table.h"
#include "engine/sim_module.h"

// The key grid over a member's display: cols x rows cells of cell_w x cell_h pixels whose
// first cell starts at (off_x, off_y); a pointer coordinate above the offset is moved back by
// it before it is divided.
struct Lom436Grid {
    int cols, rows;
    int cell_w, cell_h;
    int off_x, off_y;
    int keys() const { return cols * rows; }
};

// What one member of the family differs in beyond its model row.
struct Lom436Member {
    SimModelId model;
    Lom436Grid grid;
    uint8_t port_mask;     // bits of the input and output port (0x1F: 5-bit ports)
    bool line_directions;  // 'YM' makes port lines inputs or outputs (input mask M)
    bool backlight_out8;   // the backlight is output bit 8, active low
    // The byte order of its pictures, font glyphs and hardcopy replies: 'H' rows of 8 dots,
    // bit 7 leftmost; 'h' the same with bit 0 leftmost; 'V' bands of 8 dot rows, a byte a
    // column with bit 0 on top.
    char byte_order;
};

// The member row of a model (the LOM436-D's for a model outside the family).
const Lom436Member& lom436_member(SimModelId id);

// A font slot: font number, code range, cell size, bytes per character, the glyph data's
// address in the memory image and the glyphs' byte order ("FH" records: 'H'; the records of
// the member's own order: its letter).
struct Lom436Font {
    int number = -1;
    uint8_t first = 2, last = 1;  // empty: every code comes from the user table
    uint8_t width = 6, height = 8;
    uint8_t bytes = 8;
    uint32_t data = 0;
    char order = 'H';
};

struct Lom436Style {
    uint8_t zoom_x = 1, zoom_y = 1;
    uint8_t mode = DISP_MODE_SET;
    uint8_t pattern = 1;  // 1 (or 255): plain glyphs
    bool vertical = false;
};

constexpr uint8_t LOM436_NO_PATTERN = 255;
constexpr int LOM436_STRING_MAX = 192;
constexpr int LOM436_USER_CHARS_MAX = 128;

struct Lom436Cursor {
    std::atomic<bool> enabled{false};     // read by the tick's plan too
    bool terminal = false;                // on the terminal cell (else `rect`)
    uint8_t pattern = LOM436_NO_PATTERN;  // 255: inverted
    uint8_t period = 6;                   // ticks, 0..15
    std::atomic<int> countdown{0};        // counted down by the tick
    uint8_t phase = 0;                    // 1: shown
    DispRect rect;                        // the fixed rectangle of 'QD'
    DispRect drawn;                       // where the shown cursor is
};

struct Lom436Menu {
    bool open = false;
    bool vertical = false;
    int items = 0;
    int selected = 0;  // 1-based, 0 = none
    int pitch = 0;
    DispRect box;
};

struct Lom436Keys {
    std::array<std::atomic<uint8_t>, 64> codes{};  // key 1..keys at 0..keys - 1 (panel reads)
    std::atomic<int> finger{0};                    // key under the finger, 0 = none (window, panel)
    int last_index = 0;
    uint8_t current = 0;
    uint8_t previous = 0;
    bool changed = false;
    bool skip_once = false;
    bool scanning = false;
    bool invert = false;
    bool beep = true;
    bool report = true;
    std::atomic<uint32_t> labels_version{0};  // counts changes of the codes (keyboard panel)
};

struct Lom436Ports {
    bool scanning = true;
    bool invert = false;
    uint8_t last_input = 0;
    uint8_t previous_input = 0;
    bool pending = false;
    std::atomic<uint8_t> input_mask{0xFF};  // LOM416-C: lines that are inputs
};

struct Lom436State : SimDeviceState {
    const Lom436Member* member = nullptr;
    Lom436Font fonts[2];  // 0: terminal, 1: text
    Lom436Style styles[2];
    std::vector<uint8_t> user_chars;  // the member's table (empty when it has none)
    int term_col = 1, term_row = 1;
    int term_cols = 1, term_rows = 1;
    Lom436Cursor cursor;
    Lom436Menu menu;
    Lom436Keys keys;
    Lom436Ports ports;
    std::atomic<int> backlight_countdown{0};  // 'YL' b: ticks until the backlight goes off
};

enum : int { LOM436_FONT_TERMINAL = 0, LOM436_FONT_TEXT = 1 };

inline Lom436State& lom436_state(SimModule& m)
{
    return static_cast<Lom436State&>(*m.device_state);
}
