// The command tables and the devices of the LOM450-E and the LOM450K-E.
//
// Entries that run cmd_nothing have no effect here; their parameters are read, so the input
// stays in step.
#include "engine/display/lom450/lom450_pict.h"
#include "engine/cmd_display.h"
#include "engine/cmd_table.h"
#include "engine/cmd_touch.h"
#include "engine/fw_commands.h"
#include "engine/display/lom450/lom450_device.h"
#include "engine/display/lom450/lom450_hooks.h"
#include "engine/display/lom450/lom450_term.h"
#include "engine/display/lom450/lom450e_cmds.h"
#include "engine/display/lom450/lom450k_analog.h"
#include "engine/display/lom450/lom450k_cmds.h"
#include "engine/display/lom450/lom450k_text.h"

namespace {

// ---- LOM450-E ----
constexpr CmdSub E_A[] = {
    {'T', disp_cmd_touch, "rbbs"},  {'K', disp_cmd_touch, "rbbs"},  {'U', disp_cmd_touch, "pbbbs"},
    {'J', disp_cmd_touch, "pbbbs"}, {'C', disp_cmd_touch, "bbbbs"}, {'G', disp_cmd_touch, "bbbbs"},
    {'M', disp_cmd_touch, "rbbbs"}, {'D', disp_cmd_touch, "rb"},    {'H', disp_cmd_touch, "r"},
    {'B', disp_cmd_touch, "b"},     {'A', disp_cmd_touch, "b"},     {'I', disp_cmd_touch, "b"},
    {'S', disp_cmd_touch, "b"},     {'E', disp_cmd_touch, "b"},     {'Q', disp_cmd_touch, "b"},
    {'L', disp_cmd_touch, "bb"},    {'N', disp_cmd_touch, "b"},     {'P', disp_cmd_touch, "bb"},
    {'X', disp_cmd_touch, "b"},     {'F', disp_cmd_touch, "b"},     {'Z', disp_cmd_touch, "bb"},
    {'W', disp_cmd_touch, "b"},     {'Y', disp_cmd_touch, "b"},
};
// The first 'b' stands before the rectangle, so in 'BL', 'BO', 'BR' and 'BU' the rectangle is
// argument 1 and the four bytes behind it are arguments 2 to 5: arguments are counted by the
// letters of the parameter text, not by bytes.
constexpr CmdSub E_B[] = {
    {'L', lom450e_cmd_bar, "brbbbb"}, {'O', lom450e_cmd_bar, "brbbbb"},
    {'R', lom450e_cmd_bar, "brbbbb"}, {'U', lom450e_cmd_bar, "brbbbb"},
    {'A', lom450e_cmd_bar, "bb"},     {'S', lom450e_cmd_bar, "b"},
    {'Z', lom450e_cmd_bar, "b"},
};
// 'CB' needs no rectangle because lom450e_cmd_clip takes the full display for it, and 'CR' no
// point because the saved corner is kept with the clipboard buffer; 'CK' is the one that is given
// a new place.
constexpr CmdSub E_C[] = {
    {'B', lom450e_cmd_clip, ""},  {'S', lom450e_cmd_clip, "r"}, {'R', lom450e_cmd_clip, ""},
    {'K', lom450e_cmd_clip, "p"}, {'N', lom450e_cmd_clip, "b"},
};
// 'DU' is the one letter with a handler of this device; the other five share the engine's
// whole-display handler.
constexpr CmdSub E_D[] = {
    {'L', cmd_display_whole, ""}, {'S', cmd_display_whole, ""}, {'I', cmd_display_whole, ""},
    {'A', cmd_display_whole, ""}, {'E', cmd_display_whole, ""}, {'U', lom450e_cmd_update, "b"},
};
// Used by both group tables, so a change here reaches both devices. 'EW' reads its byte and its
// counted data and drops them, so a later 'ER' does not see what was sent.
constexpr CmdSub EK_E[] = {{'R', cmd_eeprom_read, "bb"}, {'W', cmd_nothing, "bn"}};
// Only 'GM' is carried out in lom450e_cmd_graphics itself, since it loads a pattern record of this
// device. The other letters are passed on to cmd_display_lines with their arguments untouched, so
// their parameter texts must fit that function.
constexpr CmdSub E_G[] = {
    {'D', lom450e_cmd_graphics, "pp"}, {'W', lom450e_cmd_graphics, "p"},
    {'P', lom450e_cmd_graphics, "p"},  {'R', lom450e_cmd_graphics, "r"},
    {'M', lom450e_cmd_graphics, "b"},  {'V', lom450e_cmd_graphics, "b"},
    {'Z', lom450e_cmd_graphics, "bb"},
};
// The LOM450K-E's lines and points are drawn in colour by its own layer.
constexpr CmdSub K_G[] = {
    {'D', lom450k_cmd_graphics, "pp"}, {'W', lom450k_cmd_graphics, "p"},
    {'P', lom450k_cmd_graphics, "p"},  {'R', lom450k_cmd_graphics, "r"},
    {'M', lom450k_cmd_graphics, "b"},  {'V', lom450k_cmd_graphics, "b"},
    {'Z', lom450k_cmd_graphics, "bb"},
};
// 'IW' carries counted data like 'EW'. The 'n' has to stay although the bytes are dropped, or they
// would be taken as the next input.
constexpr CmdSub EK_I[] = {{'R', cmd_nothing, "bb"}, {'W', cmd_nothing, "bn"}};
// 'n' is a count followed by that many bytes, which reach lom450_cmd_chars as args.data. One 'LB'
// or 'LD' can therefore send a whole run of instructions or characters, and a count of 0 sends
// nothing.
constexpr CmdSub EK_L[] = {{'B', lom450_cmd_chars, "n"}, {'D', lom450_cmd_chars, "n"}};
// 'MA' and 'MJ' share one handler and one parameter text, so it is the sub-letter that tells them
// apart.
constexpr CmdSub E_M[] = {
    {'N', cmd_macro_normal, "b"}, {'T', cmd_macro_touch, "b"},  {'P', cmd_macro_port, "b"},
    {'M', cmd_macro_menu, "b"},   {'B', cmd_macro_bit, "b"},    {'X', cmd_macro_matrix, "b"},
    {'A', cmd_macro_auto, "bbb"}, {'J', cmd_macro_auto, "bbb"},
};
// 'ND' takes a point, a byte and a text, in that order. K_N repeats these ten entries and adds
// 'NT', so a change to a common letter has to be made in both tables if both devices are to
// follow.
constexpr CmdSub E_N[] = {
    {'D', disp_cmd_menu, "pbs"}, {'N', disp_cmd_menu, ""},  {'P', disp_cmd_menu, ""},
    {'S', disp_cmd_menu, ""},    {'M', disp_cmd_menu, "b"}, {'A', disp_cmd_menu, ""},
    {'F', disp_cmd_menu, "b"},   {'W', disp_cmd_menu, "b"}, {'Y', disp_cmd_menu, "b"},
    {'Z', disp_cmd_menu, "bb"},
};
// 'QZ' has a byte where the others have a rectangle, which is why lom450e_cmd_blink deals with it
// before it reads argument 0 as a rectangle.
constexpr CmdSub E_Q[] = {
    {'Z', lom450e_cmd_blink, "b"},
    {'I', lom450e_cmd_blink, "r"},
    {'L', lom450e_cmd_blink, "r"},
    {'B', lom450e_cmd_blink, "r"},
};
// 'RL', 'RS' and 'RI' have a rectangle alone and are passed on to cmd_display_area. The four with
// a pattern or frame number behind it are drawn by lom450e_cmd_area, which reads that number as
// argument 1.
constexpr CmdSub E_R[] = {
    {'L', lom450e_cmd_area, "r"},  {'S', lom450e_cmd_area, "r"},  {'I', lom450e_cmd_area, "r"},
    {'M', lom450e_cmd_area, "rb"}, {'O', lom450e_cmd_area, "rb"}, {'R', lom450e_cmd_area, "rb"},
    {'T', lom450e_cmd_area, "rb"},
};
// 'SD' belongs to this device only; K_S leaves it out.
constexpr CmdSub E_S[] = {{'B', cmd_send_back, "b"}, {'V', cmd_version, ""}, {'D', cmd_sd, ""}};
// 'TR' and 'TS' are not listed here, so those cases of the shared lom450_cmd_terminal are reached
// only from K_T. 'TW' is the one entry with a rectangle, and its byte is argument 1.
constexpr CmdSub E_T[] = {
    {'E', lom450_cmd_terminal, ""},   {'A', lom450_cmd_terminal, ""},
    {'C', lom450_cmd_terminal, "b"},  {'P', lom450_cmd_terminal, "bb"},
    {'D', lom450_cmd_terminal, "bb"}, {'F', lom450_cmd_terminal, "b"},
    {'I', lom450_cmd_terminal, ""},   {'N', lom450_cmd_terminal, ""},
    {'X', lom450_cmd_terminal, ""},   {'M', lom450_cmd_terminal, "b"},
    {'W', lom450_cmd_terminal, "rb"}, {'Y', lom450_cmd_terminal, "b"},
    {'Z', lom450_cmd_terminal, "b"},
};
// The letters 'UH', 'UA', 'UP' and 'UT' are on the LOM450K-E only, in K_U.
constexpr CmdSub E_U[] = {
    {'L', lom450e_cmd_picture, "p"},  {'I', lom450e_cmd_picture, "pb"},
    {'C', lom450e_cmd_picture, "p"},  {'B', lom450e_cmd_picture, "b"},
    {'V', lom450e_cmd_picture, "b"},  {'W', lom450e_cmd_picture, "b"},
    {'Z', lom450e_cmd_picture, "bb"}, {'M', lom450e_cmd_picture, "b"},
};
// Each letter is offered to lom450_cmd_io first; only what that function declines reaches the
// switch in lom450e_cmd_port, where 'YL' sets the backlight.
constexpr CmdSub E_Y[] = {
    {'W', lom450e_cmd_port, "bb"}, {'R', lom450e_cmd_port, "b"},   {'A', lom450e_cmd_port, "b"},
    {'I', lom450e_cmd_port, "b"},  {'M', lom450e_cmd_port, "bbb"}, {'L', lom450e_cmd_port, "b"},
};
// The entries of E_Y with the LOM450K-E's own handler, and 'YS' in addition.
constexpr CmdSub K_Y[] = {
    {'W', lom450k_cmd_port, "bb"}, {'R', lom450k_cmd_port, "b"},   {'A', lom450k_cmd_port, "b"},
    {'I', lom450k_cmd_port, "b"},  {'M', lom450k_cmd_port, "bbb"}, {'L', lom450k_cmd_port, "b"},
    {'S', lom450k_cmd_port, "b"},
};
// All letters are offered to cmd_display_string first. 'ZM' is then finished in
// lom450e_cmd_string, which loads the text pattern record; the other eight have nothing more to do
// there.
constexpr CmdSub E_Z[] = {
    {'L', lom450e_cmd_string, "ps"}, {'R', lom450e_cmd_string, "ps"},
    {'C', lom450e_cmd_string, "ps"}, {'F', lom450e_cmd_string, "b"},
    {'Z', lom450e_cmd_string, "bb"}, {'Y', lom450e_cmd_string, "b"},
    {'V', lom450e_cmd_string, "b"},  {'W', lom450e_cmd_string, "b"},
    {'M', lom450e_cmd_string, "b"},
};
// Letters and parameters match E_Z one for one; only the handler differs. When the parameters of a
// letter change for both devices, both tables have to be edited.
constexpr CmdSub K_Z[] = {
    {'L', lom450k_cmd_string, "ps"}, {'R', lom450k_cmd_string, "ps"},
    {'C', lom450k_cmd_string, "ps"}, {'F', lom450k_cmd_string, "b"},
    {'Z', lom450k_cmd_string, "bb"}, {'Y', lom450k_cmd_string, "b"},
    {'V', lom450k_cmd_string, "b"},  {'W', lom450k_cmd_string, "b"},
    {'M', lom450k_cmd_string, "b"},
};

// Each group has either .direct, a handler run for the letter itself, or .subs, where the
// sub-letter picks the handler and its parameter text. A sub-table has no effect until it is named
// here. 'H' is in this table only, while 'F', 'P' and 'V' are in K_GROUPS only.
constexpr CmdGroup E_GROUPS[] = {
    {.letter = '!', .direct = cmd_bang, .params = "b"},
    {.letter = '%', .direct = cmd_nothing, .params = "b"},
    {.letter = '&', .direct = cmd_program},
    {.letter = '+', .direct = cmd_baud, .params = "b"},
    {.letter = '=', .direct = cmd_nothing},
    {.letter = '?', .direct = cmd_ident},
    {.letter = '@', .direct = cmd_nothing},
    {.letter = 'A', .subs = E_A},
    {.letter = 'B', .subs = E_B},
    {.letter = 'C', .subs = E_C},
    {.letter = 'D', .subs = E_D},
    {.letter = 'E', .subs = EK_E},
    {.letter = 'G', .subs = E_G},
    {.letter = 'H', .direct = lom450e_cmd_hardcopy, .params = ""},
    {.letter = 'I', .subs = EK_I},
    {.letter = 'J', .direct = lom450e_cmd_beep, .params = "b"},
    {.letter = 'L', .subs = EK_L},
    {.letter = 'M', .subs = E_M},
    {.letter = 'N', .subs = E_N},
    {.letter = 'Q', .subs = E_Q},
    {.letter = 'R', .subs = E_R},
    {.letter = 'S', .subs = E_S},
    {.letter = 'T', .subs = E_T},
    {.letter = 'U', .subs = E_U},
    {.letter = 'X', .direct = cmd_wait, .params = "b"},
    {.letter = 'Y', .subs = E_Y},
    {.letter = 'Z', .subs = E_Z},
};

// ---- LOM450K-E ----
// Touch areas: the engine's touch commands, 'AO' ignored.
constexpr CmdSub K_A[] = {
    {'T', disp_cmd_touch, "rbbs"},  {'K', disp_cmd_touch, "rbbs"},  {'U', disp_cmd_touch, "pbbbs"},
    {'J', disp_cmd_touch, "pbbbs"}, {'C', disp_cmd_touch, "bbbbs"}, {'G', disp_cmd_touch, "bbbbs"},
    {'M', disp_cmd_touch, "rbbbs"}, {'D', disp_cmd_touch, "rb"},    {'H', disp_cmd_touch, "r"},
    {'B', disp_cmd_touch, "b"},     {'A', disp_cmd_touch, "b"},     {'I', disp_cmd_touch, "b"},
    {'S', disp_cmd_touch, "b"},     {'E', disp_cmd_touch, "b"},     {'R', disp_cmd_touch, "b"},
    {'Q', disp_cmd_touch, "b"},     {'L', disp_cmd_touch, "bb"},    {'V', disp_cmd_touch, "pb"},
    {'N', disp_cmd_touch, "b"},     {'P', disp_cmd_touch, "bb"},    {'X', disp_cmd_touch, "b"},
    {'F', disp_cmd_touch, "b"},     {'Z', disp_cmd_touch, "bb"},    {'W', disp_cmd_touch, "b"},
    {'Y', disp_cmd_touch, "b"},
};
// The letters of E_B and 'BD'. The bars linked to analog inputs are in K_V with one more byte in
// front ("bbrbbbb"), so there the rectangle is argument 2 instead of 1.
constexpr CmdSub K_B[] = {
    {'L', lom450k_cmd_bar, "brbbbb"}, {'O', lom450k_cmd_bar, "brbbbb"},
    {'R', lom450k_cmd_bar, "brbbbb"}, {'U', lom450k_cmd_bar, "brbbbb"},
    {'A', lom450k_cmd_bar, "bb"},     {'D', lom450k_cmd_bar, "bb"},
    {'S', lom450k_cmd_bar, "b"},      {'Z', lom450k_cmd_bar, "b"},
};
// The letters of E_C with the same parameters, and 'CP' with a byte.
constexpr CmdSub K_C[] = {
    {'B', lom450k_cmd_clip, ""},  {'S', lom450k_cmd_clip, "r"}, {'R', lom450k_cmd_clip, ""},
    {'K', lom450k_cmd_clip, "p"}, {'N', lom450k_cmd_clip, "b"}, {'P', lom450k_cmd_clip, "b"},
};
// 'DU' runs the LOM450-E's handler, which works because lom450e_cmd_update uses the Display alone.
// A handler that calls lom450e_state() would need m.device_state to be a Lom450eState, since that
// function casts without a check.
constexpr CmdSub K_D[] = {
    {'L', lom450k_cmd_whole, ""},   {'S', lom450k_cmd_whole, ""}, {'I', lom450k_cmd_whole, ""},
    {'A', lom450k_cmd_whole, ""},   {'E', lom450k_cmd_whole, ""}, {'F', lom450k_cmd_whole, "b"},
    {'U', lom450e_cmd_update, "b"},
};
// All parameters are bytes, but their number runs from two to four by letter. The text must match
// what lom450k_cmd_colour reads: one 'b' too few would leave a byte in the input to be taken as
// something else. 'FT' sets the pair that TermScope in lom450_term.cpp swaps in.
constexpr CmdSub K_F[] = {
    {'D', lom450k_cmd_colour, "bb"},   {'A', lom450k_cmd_colour, "bb"},
    {'B', lom450k_cmd_colour, "bbb"},  {'E', lom450k_cmd_colour, "bbbb"},
    {'G', lom450k_cmd_colour, "bb"},   {'N', lom450k_cmd_colour, "bbb"},
    {'O', lom450k_cmd_colour, "bbb"},  {'P', lom450k_cmd_colour, "bbbb"},
    {'R', lom450k_cmd_colour, "bbbb"}, {'T', lom450k_cmd_colour, "bb"},
    {'U', lom450k_cmd_colour, "bb"},   {'V', lom450k_cmd_colour, "bbb"},
    {'Z', lom450k_cmd_colour, "bb"},
};
// 'MA', 'MJ' and 'ME' share cmd_macro_auto and one parameter text. 'MV', 'MC', 'ME', 'MG', 'MD',
// 'MZ', 'MS', 'ML' and 'MU' have no counterpart in E_M.
constexpr CmdSub K_M[] = {
    {'N', cmd_macro_normal, "b"},     {'T', cmd_macro_touch, "b"},    {'P', cmd_macro_port, "b"},
    {'M', cmd_macro_menu, "b"},       {'B', cmd_macro_bit, "b"},      {'X', cmd_macro_matrix, "b"},
    {'V', cmd_macro_analog, "b"},     {'C', cmd_macro_process, "b"},  {'A', cmd_macro_auto, "bbb"},
    {'J', cmd_macro_auto, "bbb"},     {'E', cmd_macro_auto, "bbb"},   {'G', cmd_macro_single, "bb"},
    {'D', cmd_macro_define, "bbbbb"}, {'Z', cmd_macro_delay, "bb"},   {'S', cmd_macro_switch, "b"},
    {'L', cmd_macro_lock, "lbb"},     {'U', cmd_macro_unlock, "lbb"},
};
// The entries of E_N with 'NT' added; both tables run the engine's disp_cmd_menu.
constexpr CmdSub K_N[] = {
    {'D', disp_cmd_menu, "pbs"}, {'N', disp_cmd_menu, ""},   {'P', disp_cmd_menu, ""},
    {'S', disp_cmd_menu, ""},    {'M', disp_cmd_menu, "b"},  {'A', disp_cmd_menu, ""},
    {'F', disp_cmd_menu, "b"},   {'T', disp_cmd_menu, "b"},  {'W', disp_cmd_menu, "b"},
    {'Y', disp_cmd_menu, "b"},   {'Z', disp_cmd_menu, "bb"},
};
// The whole group is without effect, yet its letters need entries so that the byte of 'PS' and the
// argument of 'P@' are consumed instead of being read as text or commands.
constexpr CmdSub K_P[] = {
    {'I', cmd_nothing, ""},
    {'S', cmd_nothing, "b"},
    {'?', cmd_nothing, ""},
    {'@', cmd_nothing, "l"},
};
// Bank moves of an area, then palette blinking: 'QZ' period, 'QE' c blink colour, 'QF' a b
// blink map, 'QR' a b page period cycling.
constexpr CmdSub K_Q[] = {
    {'L', lom450k_cmd_bank, "r"}, {'S', lom450k_cmd_bank, "r"},  {'I', lom450k_cmd_bank, "r"},
    {'B', lom450k_cmd_bank, "r"}, {'O', lom450k_cmd_bank, "r"},  {'Z', lom450k_cmd_bank, "b"},
    {'E', lom450k_cmd_bank, "b"}, {'F', lom450k_cmd_bank, "bb"}, {'R', lom450k_cmd_bank, "bbbb"},
};
// Unlike in E_R, no letter is passed on by an LOM450-E handler: all nine run the LOM450K-E's own.
// 'RC' is the only one with a point behind the rectangle, and 'RF' has a byte there like 'RM'.
constexpr CmdSub K_R[] = {
    {'L', lom450k_cmd_area, "r"},  {'S', lom450k_cmd_area, "r"},  {'I', lom450k_cmd_area, "r"},
    {'M', lom450k_cmd_area, "rb"}, {'O', lom450k_cmd_area, "rb"}, {'R', lom450k_cmd_area, "rb"},
    {'T', lom450k_cmd_area, "rb"}, {'F', lom450k_cmd_area, "rb"}, {'C', lom450k_cmd_area, "rp"},
};
// The entries of E_S without 'SD'.
constexpr CmdSub K_S[] = {{'B', cmd_send_back, "b"}, {'V', cmd_version, ""}};
// 'TS' saves and 'TR' restores the terminal, on this device only. The handler is the one E_T uses;
// it takes the terminal's own colours by the lineage of the model, not by the table it was called
// from.
constexpr CmdSub K_T[] = {
    {'E', lom450_cmd_terminal, ""},   {'A', lom450_cmd_terminal, ""},
    {'C', lom450_cmd_terminal, "b"},  {'P', lom450_cmd_terminal, "bb"},
    {'R', lom450_cmd_terminal, ""},   {'S', lom450_cmd_terminal, ""},
    {'D', lom450_cmd_terminal, "bb"}, {'F', lom450_cmd_terminal, "b"},
    {'I', lom450_cmd_terminal, ""},   {'N', lom450_cmd_terminal, ""},
    {'X', lom450_cmd_terminal, ""},   {'M', lom450_cmd_terminal, "b"},
    {'W', lom450_cmd_terminal, "rb"}, {'Y', lom450_cmd_terminal, "b"},
    {'Z', lom450_cmd_terminal, "b"},
};
// Two handlers share the group: 'UH', 'UA', 'UP' and 'UT' go to lom450k_cmd_picture, the rest to
// lom450k_cmd_picture_draw. A new letter has to be entered with the function that has a case for
// it.
constexpr CmdSub K_U[] = {
    {'L', lom450k_cmd_picture_draw, "p"}, {'I', lom450k_cmd_picture_draw, "pb"},
    {'C', lom450k_cmd_picture_draw, "p"}, {'H', lom450k_cmd_picture, ""},
    {'B', lom450k_cmd_picture_draw, "b"}, {'V', lom450k_cmd_picture_draw, "b"},
    {'W', lom450k_cmd_picture_draw, "b"}, {'Z', lom450k_cmd_picture_draw, "bb"},
    {'M', lom450k_cmd_picture_draw, "b"}, {'A', lom450k_cmd_picture, "b"},
    {'P', lom450k_cmd_picture, "b"},      {'T', lom450k_cmd_picture, "b"},
};
// The analog inputs: settings, calibration, replies, the value drawn and the linked bars ('V@'
// and 'VE' read decimal texts after their channel).
constexpr CmdSub K_V[] = {
    {'@', lom450k_cmd_analog, "b"},       {'A', lom450k_cmd_analog, "b"},
    {'B', lom450k_cmd_analog, "b"},       {'D', lom450k_cmd_analog, "b"},
    {'E', lom450k_cmd_analog, "b"},       {'F', lom450k_cmd_analog, "bb"},
    {'G', lom450k_cmd_analog, "bp"},      {'S', lom450k_cmd_analog, "b"},
    {'T', lom450k_cmd_analog, "b"},       {'K', lom450k_cmd_analog, "bbbb"},
    {'L', lom450k_cmd_analog, "bbrbbbb"}, {'O', lom450k_cmd_analog, "bbrbbbb"},
    {'R', lom450k_cmd_analog, "bbrbbbb"}, {'U', lom450k_cmd_analog, "bbrbbbb"},
    {'M', lom450k_cmd_analog, "bb"},      {'V', lom450k_cmd_analog, "bb"},
    {'W', lom450k_cmd_analog, "bb"},      {'Z', lom450k_cmd_analog, "bbb"},
};

// 'J' runs the LOM450-E's beep, which uses nothing but the Display, and 'E', 'I' and 'L' point at
// the EK_ tables. There is no 'H' here: lom450e_cmd_hardcopy packs the display memory as one bit a
// pixel.
constexpr CmdGroup K_GROUPS[] = {
    {.letter = '!', .direct = cmd_bang, .params = "b"},
    {.letter = '%', .direct = cmd_nothing, .params = "b"},
    {.letter = '&', .direct = cmd_program},
    {.letter = '+', .direct = cmd_baud, .params = "b"},
    {.letter = '=', .direct = cmd_nothing},
    {.letter = '?', .direct = cmd_ident},
    {.letter = '@', .direct = cmd_nothing},
    {.letter = 'A', .subs = K_A},
    {.letter = 'B', .subs = K_B},
    {.letter = 'C', .subs = K_C},
    {.letter = 'D', .subs = K_D},
    {.letter = 'E', .subs = EK_E},
    {.letter = 'F', .subs = K_F},
    {.letter = 'G', .subs = K_G},
    {.letter = 'I', .subs = EK_I},
    {.letter = 'J', .direct = lom450e_cmd_beep, .params = "b"},
    {.letter = 'L', .subs = EK_L},
    {.letter = 'M', .subs = K_M},
    {.letter = 'N', .subs = K_N},
    {.letter = 'P', .subs = K_P},
    {.letter = 'Q', .subs = K_Q},
    {.letter = 'R', .subs = K_R},
    {.letter = 'S', .subs = K_S},
    {.letter = 'T', .subs = K_T},
    {.letter = 'U', .subs = K_U},
    {.letter = 'V', .subs = K_V},
    {.letter = 'X', .direct = cmd_wait, .params = "b"},
    {.letter = 'Y', .subs = K_Y},
    {.letter = 'Z', .subs = K_Z},
};

}  // namespace

// lom450e_power_on and the idle pass reach into m.device_state, so a Lom450eState has to be there
// before either runs. .screen and .tick_due are given the same two picture functions, so the time
// of the next change is worked out from the pictures that are shown.
const SimDevice SIM_DEVICE_LOM450E = {
    .name = "LOM450-E",
    .groups = E_GROUPS,
    .unknown_letter_shown = true,
    .init = lom450e_init,
    .power_on = lom450e_power_on,
    .plain_char = lom450_plain_char,
    .idle_events = lom450e_idle_term,
    .program_prepare = lom450e_program_prepare,
    .tick = sim_display_tick,
    .tick_due = lom450e_tick_due,
    .picture_import = lom450e_picture_import,
    .pointer = sim_touch_pointer,
    .pointer_hand = sim_touch_pointer_hand,
    .screen = lom450e_screen,
    .blink_phase = lom450e_blink_phase,
    .port_lines = lom450_port_lines,
    .keyboard_size = lom450_panel_keyboard_size,
    .keyboard_label = lom450_panel_keyboard_label,
    .keyboard_press = lom450_panel_keyboard_press,
};

// .before_command and .after_command belong together: the first hides the terminal's cursor and
// the second shows it again, so one without the other would upset the cursor. .plain_char,
// .port_lines, the pointer and the keyboard hooks are the same functions as on the LOM450-E, and a
// change to one of them affects both devices.
const SimDevice SIM_DEVICE_LOM450KE = {
    .name = "LOM450K-E",
    .groups = K_GROUPS,
    .unknown_letter_shown = true,
    .init = lom450ke_init,
    .power_on = lom450k_power_on,
    .plain_char = lom450_plain_char,
    .idle_events = lom450k_idle_term,
    .before_command = lom450k_before_command,
    .after_command = lom450k_after_command,
    .program_prepare = lom450k_program_prepare,
    .demo_stream = lom450k_demo_stream,
    .tick = lom450k_tick,
    .tick_due = lom450k_tick_due,
    .picture_import = lom450k_picture_import,
    .pointer = sim_touch_pointer,
    .pointer_hand = sim_touch_pointer_hand,
    .screen = lom450k_screen,
    .screen_colours = lom450k_screen_colours,
    .port_lines = lom450_port_lines,
    .keyboard_size = lom450_panel_keyboard_size,
    .keyboard_label = lom450_panel_keyboard_label,
    .keyboard_press = lom450_panel_keyboard_press,
};
