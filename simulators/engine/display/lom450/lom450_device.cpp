/*
 * Describes the two display devices to the shared display engine and initialises them. The pattern
 * tables are expanded into bytes at compile time, and a common lineage points at them. One
 * function for each device then adds its fonts, font rules, touch settings and drawing hooks, and
 * the results are kept as global constants. Each init function hands its constant to the engine
 * first and then sets up the device's own state.
 */
#include "engine/display/lom450/lom450_device.h"

#include "engine/sim_module.h"
#include "engine/display/lom450/lom450_hooks.h"
#include "engine/display/lom450/lom450_pict.h"
#include "engine/display/lom450/lom450e_cmds.h"
#include "engine/display/lom450/lom450e_looks.h"
#include "engine/display/lom450/lom450k_cmds.h"
#include "engine/display/lom450/lom450k_frames.h"
#include "engine/display/lom450/lom450k_text.h"

namespace {

// Pattern 0 (none), then the built-in patterns 1..16 of 16 x 16: 16 rows of two bytes.
constexpr uint16_t PATTERN_WORDS[17][8] = {
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000},
    {0x8888, 0x0000, 0x2222, 0x0000, 0x8888, 0x0000, 0x2222, 0x0000},
    {0xAAAA, 0x0000, 0xAAAA, 0x0000, 0xAAAA, 0x0000, 0xAAAA, 0x0000},
    {0xAAAA, 0x4444, 0xAAAA, 0x1111, 0xAAAA, 0x4444, 0xAAAA, 0x1111},
    {0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555},
    {0xBBBB, 0x5555, 0xEEEE, 0x5555, 0xBBBB, 0x5555, 0xEEEE, 0x5555},
    {0xFFFF, 0x5555, 0xFFFF, 0x5555, 0xFFFF, 0x5555, 0xFFFF, 0x5555},
    {0xFFFF, 0x7777, 0xFFFF, 0xDDDD, 0xFFFF, 0x7777, 0xFFFF, 0xDDDD},
    {0x8888, 0x1111, 0x2222, 0x4444, 0x8888, 0x1111, 0x2222, 0x4444},
    {0x4444, 0x2222, 0x1111, 0x8888, 0x4444, 0x2222, 0x1111, 0x8888},
    {0x1111, 0x8888, 0x8888, 0x4444, 0x4444, 0x2222, 0x2222, 0x1111},
    {0x1111, 0x2222, 0x2222, 0x4444, 0x4444, 0x8888, 0x8888, 0x1111},
    {0x0303, 0x0303, 0x8484, 0x4848, 0x3030, 0x3030, 0x4848, 0x8484},
    {},  // 13: all 16 rows listed below
    {0x9999, 0x6666, 0x6666, 0x9999, 0x9999, 0x6666, 0x6666, 0x9999},
    {0xE1E1, 0xE1E1, 0xE1E1, 0x1E1E, 0x1E1E, 0x1E1E, 0x1E1E, 0xE1E1},
    {0xEFEF, 0xC7C7, 0x8383, 0x0101, 0x8383, 0xC7C7, 0xEFEF, 0xFFFF},
};
// This pattern does not repeat after eight rows (row 0 is 0x4404, row 8 is 0x0840), so it needs
// its own table. Its empty entry above must stay, or patterns 14 to 16 would move down by one.
constexpr uint16_t PATTERN_13[16] = {0x4404, 0x1140, 0xA002, 0x0048, 0x1622, 0x4894,
                                     0x0140, 0x4215, 0x0840, 0x0205, 0x5094, 0x0209,
                                     0x0902, 0x2021, 0x0408, 0x08A1};

// The struct wraps the array because a function cannot return a bare array.
struct PatternBytes {
    uint8_t rows[17][16][2];
};

constexpr PatternBytes build_patterns()
{
    PatternBytes p{};
    for (int n = 0; n < 17; ++n)
        for (int y = 0; y < 16; ++y) {
            // Other patterns list eight rows, which y & 7 uses twice: row 10 of pattern 1 takes
            // word 2, 0x2222. The high byte is stored first, so 0x4404 becomes 0x44, 0x04.
            const uint16_t w = n == 13 ? PATTERN_13[y] : PATTERN_WORDS[n][y & 7];
            p.rows[n][y][0] = uint8_t(w >> 8);
            p.rows[n][y][1] = uint8_t(w);
        }
    return p;
}

constexpr PatternBytes PATTERNS = build_patterns();

// The LOM450-E has a blink plane and a text plane; the LOM450K-E one plane of colour bytes.
// Pattern 0 in a bar is solid.
DispLineage lom450_lineage(bool one_bit_planes)
{
    // Holds only what both devices share; the empty fonts, font rules and touch settings are
    // filled in by the callers. The patterns are stored as a pointer, which stays valid because
    // PATTERNS has static storage.
    return DispLineage{
        .blink_plane = one_bit_planes,
        .text_plane = one_bit_planes,
        .command_planes = 0,
        .whole_planes = 0,
        .patterns = {.rows = &PATTERNS.rows[0][0][0],
                     .count = 17,
                     .width = 16,
                     .height = 16,
                     .solid_number = 0},
        .fonts = {},
        .bar_count = 256,
        .touch_areas = 80,
        .menu_slots = 16,
        .font_rules = {},
        .touch = {},
        .terminal = {.drops_while_off = false,
                     .position_clears_pending = false,
                     .window_homes_saved = true},
    };
}

DispLineage lom450e_lineage()
{
    DispLineage l = lom450_lineage(true);
    l.fonts = lom450e_builtin_fonts();
    // The assignment replaces the whole group, so a field not named here, such as image_last, gets
    // its default rather than a value from the common lineage.
    l.font_rules = {.first = 1,
                    .count = 16,
                    .pointer_bytes = 3,
                    .power_on = 5,
                    .terminal_selectable = true,
                    .keep_number_on_miss = false,
                    .line_table_bytes = 1023,
                    .code1_char = '@',
                    .code2_char = '~',
                    .xor_blink = true};
    l.touch = {.zoom_mask = 7,
               .rotation_mask = 3,
               .bar_report_mask = 1,
               .grid_cells = true,
               .word_x = true,
               .label_letters = false,
               .menu_letters = false,
               .menu_anchor = true,
               .key_frame = lom450e_key_frame,
               .picture = lom450e_picture_key};
    l.bar_pattern = lom450e_bar_pattern;
    return l;
}

// Fonts 1..32: 1..6 and 17..23 built in, 7..16 from the image; strings, keys, bars and menus
// in colour.
DispLineage lom450k_lineage()
{
    DispLineage l = lom450_lineage(false);
    l.fonts = lom450k_builtin_fonts();
    l.font_rules = {.first = 1,
                    .count = 32,
                    .pointer_bytes = 3,
                    .power_on = 5,
                    .terminal_selectable = true,
                    .keep_number_on_miss = false,
                    .line_table_bytes = 303,
                    .image_last = 16,
                    .code1_char = 0,
                    .code2_char = 0,
                    .colour_codes = true};
    // Unlike the LOM450-E's, this group names no menu_letters or menu_anchor, which therefore keep
    // their defaults, and it adds a key_picture hook.
    l.touch = {.zoom_mask = 7,
               .rotation_mask = 3,
               .bar_report_mask = 1,
               .grid_cells = true,
               .word_x = true,
               .label_letters = false,
               .menu_keeps_style = true,
               .key_frame = lom450k_key_frame,
               .key_picture = lom450k_key_picture,
               .picture = lom450k_picture_key};
    l.bar_pattern = lom450k_bar_pattern;
    l.colours = lom450k_colours;
    return l;
}

}  // namespace

// These may be filled at program start, and C++ fixes no order between source files, so
// initialisers of globals elsewhere must not read them. The extern declarations in the header give
// these constants external linkage.
const DispLineage DISP_LINEAGE_LOM450E = lom450e_lineage();
const DispLineage DISP_LINEAGE_LOM450KE = lom450k_lineage();

// Pattern n starts at byte 32 * n and its row y at 2 * y after that: row 3 of pattern 2 is at 70.
const uint8_t* lom450_builtin_patterns()
{
    return &PATTERNS.rows[0][0][0];
}

void lom450e_init(SimModule& m)
{
    sim_display_init(m, DISP_LINEAGE_LOM450E);
    lom450e_init_state(m);
}

void lom450ke_init(SimModule& m)
{
    sim_display_init(m, DISP_LINEAGE_LOM450KE);
    lom450k_init_state(m);
}
