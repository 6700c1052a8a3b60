// Identifying a connected module, and the command that changes its baud rate.
//
// The identification request is ESC '?' (raw, or as the data of a small SP_DC1 frame when
// the small protocol is on). Replies:
//   3 bytes   width code (odd: width - 255, so a 320-dot module answers 65), height,
//             orientation letter; 2 colours, family 'A'
//   9 bytes   255 255, orientation letter, width LE16, height LE16, colour-depth code d
//             (colours 2^d), family letter
//   14 bytes  the newest series' answer to "#XID\r\n": width LE16 at 4, height at 6, depth
//             code at 8, video frame width at 10 and height at 12
// The display found is looked up in the module table (module_find_display).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "seriallink/baud_rates.h"
#include "seriallink/com_config.h"
#include "seriallink/module_table.h"

constexpr uint8_t ID_REQUEST[] = {0x1B, '?'};
// The small-protocol probe: a SP_DC2 frame 'G' 1, sent raw.
constexpr uint8_t ID_SMALL_PROBE[] = {0x12, 0x02, 0x47, 0x01, 0x5C};
constexpr const char* ID_REQUEST_NEWEST = "#XID\r\n";
constexpr const char* ID_VERSION_NEWEST = "#XIV0\n";

enum IdentifyForm : int { ID_NONE = 0, ID_SHORT = 3, ID_LONG = 9, ID_NEWEST = 14 };

struct ModuleIdent {
    int form = ID_NONE;
    ModuleDisplay display{};
    int video_width = 0;  // newest series only
    int video_height = 0;
};

// Decodes a reply by its length (3, 9 or 14 bytes, as the terminals do). False for any
// other length.
bool identify_decode(std::span<const uint8_t> reply, ModuleIdent& out);

// How long the answer to ESC '?' is once its first bytes have come: 9 when it starts with
// 255 255 (or with 255 alone so far), else 3; 0 while nothing has come.
size_t identify_answer_length(std::span<const uint8_t> got);

// True for the orientation letters a valid reply carries ('H', 'V', 'h', 'v').
bool identify_letter_ok(int letter);

// The compilers' reading of a raw reply whose first byte has come: two more bytes within
// `ticks` each; with letter_test the third must be an orientation letter; 255 255 at the
// start means six more bytes of the long form. True with out filled, false when no module
// answered.
bool identify_read_raw(PortConfig& pc, int first, int ticks, bool letter_test, ModuleIdent& out);

// The row of table the identified display matches (either way round), -1 when none.
int identify_row(std::span<const ModuleInfo> table, const ModuleIdent& ident);

// ---- Baud command (rate indexes: baud_rates.h)

enum class BaudForm {
    LONG,    // ESC 'X' 1 ESC '+' index (console terminal, hardcopy viewer: indexes 0..9;
             // another rate goes without the index byte)
    SHORT,   // ESC '+' index
    NEWEST,  // "#XCR<rate>" + line end
};

// The bytes of the command. For SHORT an unknown rate gives no bytes. newest_crlf chooses
// "\r\n" (file sender) or "\n" (hardcopy viewer) after the newest series' rate.
std::vector<uint8_t> baud_command(BaudForm form, int rate, bool newest_crlf = true);
