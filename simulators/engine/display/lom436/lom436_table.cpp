// The command table and the device of the LOM436 family, and what each member differs in
// beyond its model row. Members that lack a group or a sub-letter list it in their model row;
// the dispatcher treats it as unknown for them.
#include <array>

#include "engine/cmd_display.h"
#include "engine/cmd_table.h"
#include "engine/fw_commands.h"
#include "engine/sim_module.h"
#include "engine/display/lom436/lom436_cmds.h"
#include "engine/display/lom436/lom436_device.h"

namespace {

// The first row doubles as the fallback of lom436_member, so reordering changes what an unlisted
// model gets. Each grid must keep cols x rows within the 64 entries of Lom436Keys::codes; the
// largest here is 10 x 6 = 60. The byte order also decides which fonts load: lom436_font_select
// accepts 'H' records and those of the member's own letter.
constexpr std::array<Lom436Member, 6> MEMBERS = {{
    {.model = SIM_LOM436_D,
     .grid = {.cols = 10, .rows = 6, .cell_w = 24, .cell_h = 21, .off_x = 0, .off_y = 1},
     .port_mask = 0xFF,
     .line_directions = false,
     .backlight_out8 = false,
     .byte_order = 'H'},
    {.model = SIM_LOM436_C,
     .grid = {.cols = 12, .rows = 4, .cell_w = 20, .cell_h = 16, .off_x = 0, .off_y = 0},
     .port_mask = 0xFF,
     .line_directions = false,
     .backlight_out8 = false,
     .byte_order = 'H'},
    {.model = SIM_LOM422_C,
     .grid = {.cols = 8, .rows = 4, .cell_w = 20, .cell_h = 20, .off_x = 0, .off_y = 0},
     .port_mask = 0xFF,
     .line_directions = false,
     .backlight_out8 = true,
     .byte_order = 'h'},
    {.model = SIM_LOM422_D,
     .grid = {.cols = 8, .rows = 7, .cell_w = 20, .cell_h = 18, .off_x = 0, .off_y = 1},
     .port_mask = 0xFF,
     .line_directions = false,
     .backlight_out8 = false,
     .byte_order = 'H'},
    {.model = SIM_LOM416_C,
     .grid = {.cols = 5, .rows = 3, .cell_w = 25, .cell_h = 21, .off_x = 3, .off_y = 1},
     .port_mask = 0xFF,
     .line_directions = true,
     .backlight_out8 = false,
     .byte_order = 'V'},
    {.model = SIM_LOM412_B,
     .grid = {.cols = 5, .rows = 2, .cell_w = 24, .cell_h = 16, .off_x = 0, .off_y = 0},
     .port_mask = 0x1F,
     .line_directions = false,
     .backlight_out8 = false,
     .byte_order = 'V'},
}};

// The string lists the parameters to read: 'b' is one byte, 'p' a point of two bytes and 'r' a
// rectangle of four. A wrong string puts the input out of step, because leftover bytes are taken
// as new input.
constexpr CmdSub D_C[] = {
    {'B', lom436_cmd_clip, ""},
    {'S', lom436_cmd_clip, "r"},
    {'R', lom436_cmd_clip, ""},
    {'K', lom436_cmd_clip, "p"},
};
constexpr CmdSub D_D[] = {
    {'L', cmd_display_whole, ""}, {'S', cmd_display_whole, ""}, {'I', cmd_display_whole, ""},
    {'A', cmd_display_whole, ""}, {'E', cmd_display_whole, ""}, {'N', cmd_display_whole, ""},
    {'C', cmd_display_whole, ""},
};
// These commands have no effect here, but their parameters are still declared so that their bytes
// are consumed and not taken as plain characters.
constexpr CmdSub D_I[] = {{'R', cmd_nothing, "bb"}, {'W', cmd_nothing, "bn"}};
constexpr CmdSub D_K[] = {
    {'A', cmd_address, "b"}, {'D', cmd_deselect, "b"}, {'S', cmd_nothing, "b"}};
constexpr CmdSub D_M[] = {
    {'N', cmd_macro_normal, "b"}, {'T', cmd_macro_touch, "b"},  {'P', cmd_macro_port, "b"},
    {'A', cmd_macro_auto, "bbb"}, {'J', cmd_macro_auto, "bbb"},
};
// For 'H' and 'V' the parameters come in the order lom436_menu_open takes them: corner point,
// items separated by '|', then the preselected entry.
constexpr CmdSub D_N[] = {
    {'H', lom436_cmd_menu, "pzb"}, {'V', lom436_cmd_menu, "pzb"}, {'N', lom436_cmd_menu, ""},
    {'P', lom436_cmd_menu, ""},    {'S', lom436_cmd_menu, ""},    {'M', lom436_cmd_menu, "b"},
    {'A', lom436_cmd_menu, ""},    {'I', lom436_cmd_menu, ""},
};
// 'M' takes the next byte whatever it is, even the start of another command. Where a member lacks
// 'QM', that byte stays in the input and the following command runs.
constexpr CmdSub D_Q[] = {
    {'C', lom436_cmd_cursor, "b"},
    {'D', lom436_cmd_cursor, "r"},
    {'M', lom436_cmd_cursor, "l"},
    {'Z', lom436_cmd_cursor, "b"},
};
// The rectangle may reach past the display: 'RS' from (232, 124) to (255, 255) on 240 x 128 pixels
// fills just the last 8 x 4.
constexpr CmdSub D_R[] = {
    {'L', lom436_cmd_area, "r"},  {'S', lom436_cmd_area, "r"},  {'I', lom436_cmd_area, "r"},
    {'M', lom436_cmd_area, "rb"}, {'O', lom436_cmd_area, "rb"}, {'R', lom436_cmd_area, "r"},
    {'N', lom436_cmd_area, "r"},  {'J', lom436_cmd_area, "rb"},
};
constexpr CmdSub D_T[] = {
    {'A', lom436_cmd_keys, "b"}, {'P', lom436_cmd_keys, ""},      {'R', lom436_cmd_keys, ""},
    {'S', lom436_cmd_keys, "b"}, {'I', lom436_cmd_keys, "b"},     {'M', lom436_cmd_keys, "b"},
    {'W', lom436_cmd_keys, ""},  {'H', lom436_cmd_keys, "bbbbz"}, {'V', lom436_cmd_keys, "bbbbz"},
};
constexpr CmdSub D_U[] = {{'L', lom436_cmd_picture, "p"}, {'E', lom436_cmd_picture, "pb"}};
// In 'W' and 'R' the first byte is the port number: 0 is the whole port, 1 to 8 a single line. For
// 'L', 0 is off, 1 on and 2 toggles; a larger value switches on and counts down, so 3 goes dark at
// the third tick.
constexpr CmdSub D_Y[] = {
    {'W', lom436_cmd_port, "bb"}, {'R', lom436_cmd_port, "b"}, {'A', lom436_cmd_port, "b"},
    {'I', lom436_cmd_port, "b"},  {'M', lom436_cmd_port, "b"}, {'L', lom436_cmd_port, "b"},
};
// These are the alignment letters lom436_string tests: L, R and Z write horizontally, O, M and U
// vertically. R and U end at the given point, Z and M centre on it; four characters 6 pixels wide
// start 11 pixels before it under Z.
constexpr CmdSub D_Z[] = {
    {'L', lom436_cmd_string, "pz"}, {'R', lom436_cmd_string, "pz"}, {'Z', lom436_cmd_string, "pz"},
    {'O', lom436_cmd_string, "pz"}, {'M', lom436_cmd_string, "pz"}, {'U', lom436_cmd_string, "pz"},
};

// An entry has either .direct, with its own parameters, or .subs, where a second letter picks the
// row and the parameters belong to that row.
constexpr CmdGroup D_GROUPS[] = {
    {.letter = '!', .direct = cmd_bang, .params = "b"},
    {.letter = '&', .direct = cmd_program},
    {.letter = '+', .direct = cmd_baud, .params = "b"},
    {.letter = '?', .direct = cmd_ident},
    {.letter = 'B', .direct = lom436_cmd_bar, .params = "b"},
    {.letter = 'C', .subs = D_C},
    {.letter = 'D', .subs = D_D},
    {.letter = 'E', .direct = lom436_cmd_user_char, .params = "b"},
    {.letter = 'F', .direct = lom436_cmd_font, .params = "l"},
    {.letter = 'G', .direct = lom436_cmd_line, .params = "pp"},
    {.letter = 'H', .direct = lom436_cmd_hardcopy, .params = "r"},
    {.letter = 'I', .subs = D_I},
    {.letter = 'J', .direct = lom436_cmd_beep, .params = "b"},
    {.letter = 'K', .subs = D_K},
    {.letter = 'L', .direct = lom436_cmd_text_mode, .params = "bb"},
    {.letter = 'M', .subs = D_M},
    {.letter = 'N', .subs = D_N},
    {.letter = 'O', .direct = lom436_cmd_position, .params = "bb"},
    {.letter = 'P', .direct = lom436_cmd_point, .params = "p"},
    {.letter = 'Q', .subs = D_Q},
    {.letter = 'R', .subs = D_R},
    {.letter = 'S', .direct = cmd_send_back256, .params = "b"},
    {.letter = 'T', .subs = D_T},
    {.letter = 'U', .subs = D_U},
    {.letter = 'V', .direct = lom436_cmd_line_mode, .params = "b"},
    {.letter = 'W', .direct = lom436_cmd_line_to, .params = "p"},
    {.letter = 'X', .direct = cmd_wait, .params = "b"},
    {.letter = 'Y', .subs = D_Y},
    {.letter = 'Z', .subs = D_Z},
};

}  // namespace

// The result refers to the static table, so a pointer to it, such as Lom436State::member, stays
// valid for the whole run.
const Lom436Member& lom436_member(SimModelId id)
{
    for (const Lom436Member& member : MEMBERS)
        if (member.model == id)
            return member;
    return MEMBERS[0];
}

// The family's functions reach their data through lom436_state, an unchecked static_cast, so a
// module using this device must have a Lom436State as its device_state before they touch it. The
// initialisers have to keep the order in which SimDevice declares its fields.
const SimDevice SIM_DEVICE_LOM436 = {
    .name = "LOM436",
    .groups = D_GROUPS,
    .unknown_letter_shown = false,
    .init = lom436_init,
    .power_on = lom436_power_on,
    .plain_char = lom436_plain_char,
    .idle_events = lom436_idle,
    .fetch_wait = lom436_fetch_wait,
    .before_command = lom436_before_command,
    .after_command = lom436_after_command,
    .program_prepare = lom436_program_prepare,
    .demo_stream = lom436_demo_stream,
    .tick = lom436_tick,
    .tick_due = lom436_tick_due,
    .picture_import = lom436_picture_import,
    .pointer = lom436_pointer,
    .pointer_hand = lom436_pointer_hand,
    .screen = lom436_screen,
    .blink_phase = nullptr,
    .port_lines = lom436_port_lines,
    .keyboard_size = lom436_keyboard_size,
    .keyboard_label = lom436_keyboard_label,
    .keyboard_press = lom436_key_finger,
};
