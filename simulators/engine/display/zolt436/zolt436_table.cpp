// The command table and the device of the Zolt436-D.
//
// The display groups run the display layer's handlers (zolt436_cmds.h), one per group; the
// signatures say what the dispatcher reads for each.
#include "engine/cmd_display.h"
#include "engine/cmd_table.h"
#include "engine/cmd_touch.h"
#include "engine/fw_commands.h"
#include "engine/display/zolt436/zolt436_cmds.h"
#include "engine/display/zolt436/zolt436_device.h"

namespace {

// ---- display layer slots ----
constexpr CmdSub GROUP_A[] = {
    {'T', disp_cmd_touch, "rbbs"},  {'K', disp_cmd_touch, "rbbs"}, {'U', disp_cmd_touch, "pbbbs"},
    {'J', disp_cmd_touch, "pbbbs"}, {'G', disp_cmd_touch, "b"},    {'M', disp_cmd_touch, "rbbbs"},
    {'D', disp_cmd_touch, "rb"},    {'H', disp_cmd_touch, "r"},    {'B', disp_cmd_touch, "b"},
    {'A', disp_cmd_touch, "b"},     {'I', disp_cmd_touch, "b"},    {'S', disp_cmd_touch, "b"},
    {'E', disp_cmd_touch, "b"},     {'R', disp_cmd_touch, "b"},    {'Q', disp_cmd_touch, "b"},
    {'L', disp_cmd_touch, "bb"},    {'V', disp_cmd_touch, "pb"},   {'N', disp_cmd_touch, "b"},
    {'P', disp_cmd_touch, "bb"},    {'X', disp_cmd_touch, "b"},    {'F', disp_cmd_touch, "b"},
    {'Z', disp_cmd_touch, "bb"},    {'W', disp_cmd_touch, "b"},    {'Y', disp_cmd_touch, "b"},
};
// Each signature letter is one parameter: b a byte, r a rectangle, p a point, s a string. For
// "brbbbb" the handler finds the bar number at 0, the rectangle at 1 and bytes at 2 to 5, so
// changing a signature shifts the indices used in disp_cmd_bar.
constexpr CmdSub GROUP_B[] = {
    {'L', disp_cmd_bar, "brbbbb"}, {'O', disp_cmd_bar, "brbbbb"}, {'R', disp_cmd_bar, "brbbbb"},
    {'U', disp_cmd_bar, "brbbbb"}, {'A', disp_cmd_bar, "bb"},     {'D', disp_cmd_bar, "bb"},
    {'S', disp_cmd_bar, "b"},      {'Z', disp_cmd_bar, "b"},
};
// 'B' needs no parameters because its handler takes the whole display, and 'R' none because it
// uses the saved corner.
constexpr CmdSub GROUP_C[] = {
    {'B', disp_cmd_clip, ""},
    {'S', disp_cmd_clip, "r"},
    {'R', disp_cmd_clip, ""},
    {'K', disp_cmd_clip, "p"},
};
// With no parameters, the sub-letter is all that tells the shared handler what to do.
constexpr CmdSub GROUP_D[] = {
    {'L', cmd_display_whole, ""}, {'S', cmd_display_whole, ""}, {'I', cmd_display_whole, ""},
    {'A', cmd_display_whole, ""}, {'E', cmd_display_whole, ""}, {'N', cmd_display_whole, ""},
    {'C', cmd_display_whole, ""},
};
// Two points for 'D', one for 'W' and 'P'. The handler must fetch just the kinds its signature
// names.
constexpr CmdSub GROUP_G[] = {
    {'D', cmd_display_lines, "pp"}, {'W', cmd_display_lines, "p"}, {'P', cmd_display_lines, "p"},
    {'R', cmd_display_lines, "r"},  {'V', cmd_display_lines, "b"}, {'Z', cmd_display_lines, "bb"},
};
// Only 'D' takes a string. Wherever a signature in this table has an 's', it stands last, after
// the parameters of fixed size.
constexpr CmdSub GROUP_N[] = {
    {'D', disp_cmd_menu, "pbs"}, {'N', disp_cmd_menu, ""},   {'P', disp_cmd_menu, ""},
    {'S', disp_cmd_menu, ""},    {'M', disp_cmd_menu, "b"},  {'A', disp_cmd_menu, ""},
    {'F', disp_cmd_menu, "b"},   {'T', disp_cmd_menu, "b"},  {'W', disp_cmd_menu, "b"},
    {'Y', disp_cmd_menu, "b"},   {'Z', disp_cmd_menu, "bb"},
};
// The rectangle is parameter 0, so the pattern number of 'M' is parameter 1, while the period of
// 'Z' is parameter 0.
constexpr CmdSub GROUP_Q[] = {
    {'Z', disp_cmd_blink, "b"},
    {'I', disp_cmd_blink, "r"},
    {'L', disp_cmd_blink, "r"},
    {'M', disp_cmd_blink, "rb"},
};
// The last four take one byte more than the first three; it follows the rectangle as parameter 1.
constexpr CmdSub GROUP_R[] = {
    {'L', cmd_display_area, "r"},  {'S', cmd_display_area, "r"},  {'I', cmd_display_area, "r"},
    {'M', cmd_display_area, "rb"}, {'O', cmd_display_area, "rb"}, {'R', cmd_display_area, "rb"},
    {'T', cmd_display_area, "rb"},
};
// Only the cursor and position commands carry values. All of them run between the begin and end
// calls in disp_cmd_terminal.
constexpr CmdSub GROUP_T[] = {
    {'E', disp_cmd_terminal, ""},   {'A', disp_cmd_terminal, ""}, {'C', disp_cmd_terminal, "b"},
    {'P', disp_cmd_terminal, "bb"}, {'R', disp_cmd_terminal, ""}, {'S', disp_cmd_terminal, ""},
    {'Q', disp_cmd_terminal, ""},   {'V', disp_cmd_terminal, ""},
};
// 'UL' is followed by the picture data, which only the picture reader can measure.
constexpr CmdSub GROUP_U[] = {
    {'L', disp_cmd_picture, "p"}, {'I', disp_cmd_picture, "pb"}, {'C', disp_cmd_picture, "p"},
    {'H', disp_cmd_picture, "r"}, {'B', disp_cmd_picture, "b"},  {'V', disp_cmd_picture, "b"},
    {'W', disp_cmd_picture, "b"}, {'Z', disp_cmd_picture, "bb"},
};
// 'W' passes its two bytes on to the port function in the order received; the others have a single
// value.
constexpr CmdSub GROUP_Y[] = {
    {'W', disp_cmd_port, "bb"},
    {'L', disp_cmd_port, "b"},
    {'H', disp_cmd_port, "b"},
    {'S', disp_cmd_port, "b"},
};
// One handler serves the whole group, but it passes each command to the shared string code first
// and keeps only 'B' for itself.
constexpr CmdSub GROUP_Z[] = {
    {'L', disp_cmd_string, "ps"}, {'R', disp_cmd_string, "ps"}, {'C', disp_cmd_string, "ps"},
    {'F', disp_cmd_string, "b"},  {'Z', disp_cmd_string, "bb"}, {'Y', disp_cmd_string, "b"},
    {'V', disp_cmd_string, "b"},  {'W', disp_cmd_string, "b"},  {'B', disp_cmd_string, "b"},
};

// ---- the firmware's own groups ----
constexpr CmdSub GROUP_K[] = {{'A', cmd_address, "b"}};
// Unlike the display groups, most sub-letters here have a handler of their own. 'A', 'J' and 'E'
// share one, with the same three bytes, so only the sub-letter tells them apart.
constexpr CmdSub GROUP_M[] = {
    {'N', cmd_macro_normal, "b"},  {'T', cmd_macro_touch, "b"},      {'M', cmd_macro_menu, "b"},
    {'A', cmd_macro_auto, "bbb"},  {'J', cmd_macro_auto, "bbb"},     {'E', cmd_macro_auto, "bbb"},
    {'G', cmd_macro_single, "bb"}, {'D', cmd_macro_define, "bbbbb"}, {'Z', cmd_macro_delay, "bb"},
    {'S', cmd_macro_switch, "b"},
};
// 'B' takes the one byte it needs from the command; the other two are complete after their
// sub-letter.
constexpr CmdSub GROUP_S[] = {
    {'B', cmd_send_back, "b"},
    {'V', cmd_version, ""},
    {'I', cmd_info, ""},
};

// An entry either runs a handler directly, with optional parameters, or names a table of
// sub-letters. A new sub-letter table has no effect until it is entered here. '=' and '@' are
// listed with a handler so that they count as known letters.
constexpr CmdGroup GROUPS[] = {
    {.letter = '!', .direct = cmd_bang, .params = "b"},
    {.letter = '&', .direct = cmd_program},
    {.letter = '+', .direct = cmd_baud, .params = "b"},
    {.letter = '=', .direct = cmd_nothing},
    {.letter = '?', .direct = cmd_ident},
    {.letter = '@', .direct = cmd_nothing},
    {.letter = 'A', .subs = GROUP_A},
    {.letter = 'B', .subs = GROUP_B},
    {.letter = 'C', .subs = GROUP_C},
    {.letter = 'D', .subs = GROUP_D},
    {.letter = 'G', .subs = GROUP_G},
    {.letter = 'K', .subs = GROUP_K},
    {.letter = 'M', .subs = GROUP_M},
    {.letter = 'N', .subs = GROUP_N},
    {.letter = 'Q', .subs = GROUP_Q},
    {.letter = 'R', .subs = GROUP_R},
    {.letter = 'S', .subs = GROUP_S},
    {.letter = 'T', .subs = GROUP_T},
    {.letter = 'U', .subs = GROUP_U},
    {.letter = 'X', .direct = cmd_wait, .params = "b"},
    {.letter = 'Y', .subs = GROUP_Y},
    {.letter = 'Z', .subs = GROUP_Z},
};

}  // namespace

// The header's extern declaration gives this const object external linkage; without it the name
// would be local to this source file. Designated initialisers must follow the order of the members
// in SimDevice, so a new hook has to go in at its place. Some hooks are this device's own, others,
// such as the tick and the pointer, are shared functions.
const SimDevice SIM_DEVICE_ZOLT436 = {
    .name = "Zolt436-D",
    .groups = GROUPS,
    .unknown_letter_shown = true,
    .init = zolt436_init,
    .power_on = zolt436_power_on,
    .plain_char = zolt436_plain_char,
    .idle_events = zolt436_idle,
    .program_prepare = zolt436_program_prepare,
    .tick = sim_display_tick,
    .tick_due = zolt436_tick_due,
    .picture_import = zolt436_picture_import,
    .pointer = sim_touch_pointer,
    .pointer_hand = sim_touch_pointer_hand,
    .screen = zolt436_screen,
    .blink_phase = zolt436_blink_phase,
};
