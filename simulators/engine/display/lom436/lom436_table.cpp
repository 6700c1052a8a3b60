// The command table and the device of the LOM436 family (ESC commands only). Members that
// lack a group list it in their model row; the dispatcher treats it as unknown for them.
//
// Entries that run cmd_skip belong to the display and I/O layers; they read their
// parameters and keep the input in step until those layers bind their handlers here.
#include "simengine/cmd_display.h"
#include "simengine/cmd_table.h"
#include "simengine/fw_commands.h"
#include "simengine/sim_module.h"
#include "simengine/sim_reader.h"
#include "simlom436/lom436_device.h"

namespace {

// 'B': a bar number (bit 6 clear) and a value, or a definition letter 'L', 'O', 'R', 'U'
// with number, rectangle, start, end and pattern.
void lom436_bar_group(SimModule& m)
{
    const uint8_t n = sim_param_byte(m);
    if (!(n & 0x40)) {
        sim_param_byte(m);
        return;
    }
    const uint8_t letter = uint8_t(n >= 'a' && n <= 'z' ? n & ~0x20 : n);
    if (letter == 'L' || letter == 'O' || letter == 'R' || letter == 'U')
        cmd_skip_params(m, "brbbb");
}

// 'F': text font n with zoom, or 'FT' n (terminal font).
void lom436_font_group(SimModule& m)
{
    const uint8_t n = sim_fetch_letter(m);
    cmd_skip_params(m, n == 'T' ? "b" : "bb");
}

constexpr CmdSub D_C[] = {
    {'B', cmd_skip, ""},
    {'S', cmd_skip, "r"},
    {'R', cmd_skip, ""},
    {'K', cmd_skip, "p"},
};
constexpr CmdSub D_D[] = {
    {'L', cmd_display_whole, ""}, {'S', cmd_display_whole, ""}, {'I', cmd_display_whole, ""},
    {'A', cmd_skip, ""},          {'E', cmd_skip, ""},          {'N', cmd_skip, ""},
    {'C', cmd_skip, ""},
};
constexpr CmdSub D_I[] = {{'R', cmd_bus_read, "bb"}, {'W', cmd_bus_write, "bn"}};
constexpr CmdSub D_K[] = {
    {'A', cmd_address, "b"}, {'D', cmd_deselect, "b"}, {'S', cmd_select, "b"}};
constexpr CmdSub D_M[] = {
    {'N', cmd_macro_normal, "b"}, {'T', cmd_macro_touch, "b"},  {'P', cmd_macro_port, "b"},
    {'A', cmd_macro_auto, "bbb"}, {'J', cmd_macro_auto, "bbb"},
};
constexpr CmdSub D_N[] = {
    {'H', cmd_skip, "pzb"}, {'V', cmd_skip, "pzb"}, {'N', cmd_skip, ""}, {'P', cmd_skip, ""},
    {'S', cmd_skip, ""},    {'M', cmd_skip, "b"},   {'A', cmd_skip, ""}, {'I', cmd_skip, ""},
};
constexpr CmdSub D_Q[] = {
    {'C', cmd_skip, "b"},
    {'D', cmd_skip, "r"},
    {'M', cmd_skip, "l"},
    {'Z', cmd_skip, "b"},
};
constexpr CmdSub D_R[] = {
    {'L', cmd_display_area, "r"}, {'S', cmd_display_area, "r"}, {'I', cmd_display_area, "r"},
    {'M', cmd_skip, "rb"},        {'O', cmd_skip, "rb"},        {'R', cmd_skip, "r"},
    {'N', cmd_skip, "r"},         {'J', cmd_skip, "rb"},
};
constexpr CmdSub D_T[] = {
    {'A', cmd_skip, "b"}, {'P', cmd_skip, ""},      {'R', cmd_skip, ""},
    {'S', cmd_skip, "b"}, {'I', cmd_skip, "b"},     {'M', cmd_skip, "b"},
    {'W', cmd_skip, ""},  {'H', cmd_skip, "bbbbz"}, {'V', cmd_skip, "bbbbz"},
};
constexpr CmdSub D_U[] = {{'L', cmd_skip, "p"}, {'E', cmd_skip, "pb"}};
constexpr CmdSub D_Y[] = {
    {'W', cmd_skip, "bb"}, {'R', cmd_skip, "b"}, {'A', cmd_skip, "b"},
    {'I', cmd_skip, "b"},  {'M', cmd_skip, "b"}, {'L', cmd_skip, "b"},
};
constexpr CmdSub D_Z[] = {
    {'L', cmd_skip, "pz"}, {'R', cmd_skip, "pz"}, {'Z', cmd_skip, "pz"},
    {'O', cmd_skip, "pz"}, {'M', cmd_skip, "pz"}, {'U', cmd_skip, "pz"},
};

constexpr CmdGroup D_GROUPS[] = {
    {.letter = '!', .direct = cmd_bang, .params = "b"},
    {.letter = '&', .direct = cmd_program},
    {.letter = '+', .direct = cmd_baud, .params = "b"},
    {.letter = '?', .direct = cmd_ident},
    {.letter = 'B', .direct = lom436_bar_group},
    {.letter = 'C', .subs = D_C},
    {.letter = 'D', .subs = D_D},
    {.letter = 'E', .direct = cmd_skip, .params = "b"},
    {.letter = 'F', .direct = lom436_font_group},
    {.letter = 'G', .direct = cmd_skip, .params = "pp"},
    {.letter = 'H', .direct = cmd_skip, .params = "r"},
    {.letter = 'I', .subs = D_I},
    {.letter = 'J', .direct = cmd_skip, .params = "b"},
    {.letter = 'K', .subs = D_K},
    {.letter = 'L', .direct = cmd_skip, .params = "bb"},
    {.letter = 'M', .subs = D_M},
    {.letter = 'N', .subs = D_N},
    {.letter = 'O', .direct = cmd_skip, .params = "bb"},
    {.letter = 'P', .direct = cmd_skip, .params = "p"},
    {.letter = 'Q', .subs = D_Q},
    {.letter = 'R', .subs = D_R},
    {.letter = 'S', .direct = cmd_send_back256},
    {.letter = 'T', .subs = D_T},
    {.letter = 'U', .subs = D_U},
    {.letter = 'V', .direct = cmd_skip, .params = "b"},
    {.letter = 'W', .direct = cmd_skip, .params = "p"},
    {.letter = 'X', .direct = cmd_wait, .params = "b"},
    {.letter = 'Y', .subs = D_Y},
    {.letter = 'Z', .subs = D_Z},
};

}  // namespace

const SimDevice SIM_DEVICE_LOM436 = {
    .name = "LOM436",
    .groups = D_GROUPS,
    .unknown_letter_shown = false,
    .init = lom436_init,
    .power_on = lom436_power_on,
};
