// The command table of the Zolt436-D.
//
// Entries that run cmd_skip belong to the display layer (drawing, text, pictures, bars,
// touch, menus, terminal, ports, backlight and beep): they only read their parameters
// until the display engine binds its handlers here. The signatures say what each reads
// (see cmd_table.h).
#include "simengine/cmd_table.h"
#include "simengine/fw_commands.h"

namespace {

// ---- display layer slots ----
constexpr CmdSub GROUP_A[] = {
    {'T', cmd_skip, "rbbs"}, {'K', cmd_skip, "rbbs"}, {'U', cmd_skip, "pbbbs"},
    {'J', cmd_skip, "pbbbs"}, {'G', cmd_skip, "b"}, {'M', cmd_skip, "rbbbs"},
    {'D', cmd_skip, "rb"}, {'H', cmd_skip, "r"}, {'B', cmd_skip, "b"},
    {'A', cmd_skip, "b"}, {'I', cmd_skip, "b"}, {'S', cmd_skip, "b"},
    {'E', cmd_skip, "b"}, {'R', cmd_skip, "b"}, {'Q', cmd_skip, "b"},
    {'L', cmd_skip, "bb"}, {'V', cmd_skip, "pb"}, {'N', cmd_skip, "b"},
    {'P', cmd_skip, "bb"}, {'X', cmd_skip, "b"}, {'F', cmd_skip, "b"},
    {'Z', cmd_skip, "bb"}, {'W', cmd_skip, "b"}, {'Y', cmd_skip, "b"},
};
// The four longest entries take a bar number, a rectangle and four more bytes: 'BR' with 1, then 0
// 0 100 9, then 0 10 1 1 is nine bytes, as a coordinate is one byte here. 'BA' takes the bar
// number and its value.
constexpr CmdSub GROUP_B[] = {
    {'L', cmd_skip, "brbbbb"}, {'O', cmd_skip, "brbbbb"}, {'R', cmd_skip, "brbbbb"},
    {'U', cmd_skip, "brbbbb"}, {'A', cmd_skip, "bb"}, {'D', cmd_skip, "bb"},
    {'S', cmd_skip, "b"}, {'Z', cmd_skip, "b"},
};
// 'S' reads a whole rectangle but 'K' only a point, so 'K' is given a position and no size.
constexpr CmdSub GROUP_C[] = {
    {'B', cmd_skip, ""}, {'S', cmd_skip, "r"}, {'R', cmd_skip, ""}, {'K', cmd_skip, "p"},
};
// With an empty signature nothing after the sub-letter is consumed; the next byte belongs to
// whatever follows.
constexpr CmdSub GROUP_D[] = {
    {'L', cmd_skip, ""}, {'S', cmd_skip, ""}, {'I', cmd_skip, ""}, {'A', cmd_skip, ""},
    {'E', cmd_skip, ""}, {'N', cmd_skip, ""}, {'C', cmd_skip, ""},
};
constexpr CmdSub GROUP_G[] = {
    {'D', cmd_skip, "pp"}, {'W', cmd_skip, "p"}, {'P', cmd_skip, "p"},
    {'R', cmd_skip, "r"}, {'V', cmd_skip, "b"}, {'Z', cmd_skip, "bb"},
};
// Positions in a signature are the indexes disp_cmd_menu uses: for 'D' the point is 0 and the byte
// 1, while the string arrives apart from them, in the data field. Reordering the letters here
// would shift those indexes.
constexpr CmdSub GROUP_N[] = {
    {'D', cmd_skip, "pbs"}, {'N', cmd_skip, ""}, {'P', cmd_skip, ""}, {'S', cmd_skip, ""},
    {'M', cmd_skip, "b"}, {'A', cmd_skip, ""}, {'F', cmd_skip, "b"}, {'T', cmd_skip, "b"},
    {'W', cmd_skip, "b"}, {'Y', cmd_skip, "b"}, {'Z', cmd_skip, "bb"},
};
constexpr CmdSub GROUP_Q[] = {
    {'Z', cmd_skip, "b"}, {'I', cmd_skip, "r"}, {'L', cmd_skip, "r"}, {'M', cmd_skip, "rb"},
};
// 'RS' 10 10 20 20 is complete after its rectangle, while the entries ending in b need one more
// byte; a signature that is too short would leave that byte in the stream.
constexpr CmdSub GROUP_R[] = {
    {'L', cmd_skip, "r"}, {'S', cmd_skip, "r"}, {'I', cmd_skip, "r"}, {'M', cmd_skip, "rb"},
    {'O', cmd_skip, "rb"}, {'R', cmd_skip, "rb"}, {'T', cmd_skip, "rb"},
};
constexpr CmdSub GROUP_T[] = {
    {'E', cmd_skip, ""}, {'A', cmd_skip, ""}, {'C', cmd_skip, "b"}, {'P', cmd_skip, "bb"},
    {'R', cmd_skip, ""}, {'S', cmd_skip, ""}, {'Q', cmd_skip, ""}, {'V', cmd_skip, ""},
};
// 'UL' is followed by the picture data, which only the picture reader can measure.
constexpr CmdSub GROUP_U[] = {
    {'L', cmd_skip, "p"}, {'I', cmd_skip, "pb"}, {'C', cmd_skip, "p"}, {'H', cmd_skip, "r"},
    {'B', cmd_skip, "b"}, {'V', cmd_skip, "b"}, {'W', cmd_skip, "b"}, {'Z', cmd_skip, "bb"},
};
constexpr CmdSub GROUP_Y[] = {
    {'W', cmd_skip, "bb"}, {'L', cmd_skip, "b"}, {'H', cmd_skip, "b"}, {'S', cmd_skip, "b"},
};
// A zero byte ends the string: 'ZL' 10 10 'A' 'B' 0 draws two characters at 10,10.
constexpr CmdSub GROUP_Z[] = {
    {'L', cmd_skip, "ps"}, {'R', cmd_skip, "ps"}, {'C', cmd_skip, "ps"}, {'F', cmd_skip, "b"},
    {'Z', cmd_skip, "bb"}, {'Y', cmd_skip, "b"}, {'V', cmd_skip, "b"}, {'W', cmd_skip, "b"},
    {'B', cmd_skip, "b"},
};

// ---- the firmware's own groups ----
constexpr CmdSub GROUP_K[] = {{'A', cmd_address, "b"}};
// 'A', 'J' and 'E' share a handler and a signature, so only the sub-letter can tell them apart
// there.
constexpr CmdSub GROUP_M[] = {
    {'N', cmd_macro_normal, "b"}, {'T', cmd_macro_touch, "b"}, {'M', cmd_macro_menu, "b"},
    {'A', cmd_macro_auto, "bbb"}, {'J', cmd_macro_auto, "bbb"}, {'E', cmd_macro_auto, "bbb"},
    {'G', cmd_macro_single, "bb"}, {'D', cmd_macro_define, "bbbbb"},
    {'Z', cmd_macro_delay, "bb"}, {'S', cmd_macro_switch, "b"},
};
constexpr CmdSub GROUP_S[] = {
    {'B', cmd_send_back, "n"}, {'V', cmd_version, ""}, {'I', cmd_info, ""},
};

// A group either runs a direct handler, with its parameters in params, or chooses from subs by a
// second letter. Designated initializers must follow the member order of CmdGroup, so direct stays
// ahead of params.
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

// A const at namespace scope has internal linkage unless an extern declaration came before it, so
// an included header has to declare this table for other sources to link to it. The group arrays
// have internal linkage and are reached through it.
const CommandTable CMD_TABLE_ZOLT436 = {
    .groups = GROUPS,
    // Display layer hooks: power-on, terminal output, idle events, tick.
    .hooks = {},
    .unknown_letter_shown = true,
};
