// The Wexo compiler's display commands: byte coordinates, 16- and 32-bit values, texts up to
// the module row's limit.
#include "wexo/wexo_commands.h"

#include <array>

#include "frontend/enc_command.h"

namespace {

// Describes the commands of one group letter that share a parameter list; seconds lists their
// second letters. A special handler is named only where the signature alone is not enough.
constexpr CommandRule rule(char group, const char* seconds, EncSignature sig,
                           EncHandler special = nullptr)
{
    return CommandRule{group, seconds, sig, 0, 0, special};
}
// A command with n byte parameters.
constexpr EncSignature B(uint16_t n)
{
    return enc_sig({enc_bytes(n)});
}
// n byte parameters followed by a text. Of the rows below only 'V' 'E' passes a text limit, 26;
// the others leave it at 0.
constexpr EncSignature TEXT(uint16_t n, uint16_t limit = 0)
{
    return enc_sig({enc_bytes(n), enc_text(limit)});
}

// Each second letter stands in just one row of its group, so a command whose parameters change has
// to leave its old row for another one. For example "#BA 12,18" takes the row 'B' "AD" with two
// bytes and is stored as 0x1B, 'B', 'A', 12, 18.
constexpr auto WEXO_COMMANDS = std::to_array<CommandRule>({
    rule('?', nullptr, B(0)),
    rule('X', nullptr, B(1)),
    rule('+', "I", B(2)),
    rule('+', "S", B(3)),
    rule('+', "R", enc_sig({enc_longs(1), enc_bytes(2)})),
    rule('A', "ABEFGINQRSWXY", B(1)),
    rule('A', "LPZ", B(2)),
    rule('A', "V", B(3)),
    rule('A', "H", B(4)),
    rule('A', "D", B(5)),
    rule('A', "JU", TEXT(5)),
    rule('A', "KT", TEXT(6)),
    rule('A', "M", TEXT(7)),
    rule('B', "SZ", B(1)),
    rule('B', "AD", B(2)),
    rule('B', "LORU", B(9)),
    rule('C', "BR", B(0)),
    rule('C', "K", B(2)),
    rule('C', "S", B(4)),
    rule('D', "ACEILNRS", B(0)),
    rule('D', "OY", B(1)),
    rule('D', "Z", B(2)),
    rule('D', "V", enc_sig({enc_words(2)})),
    rule('D', "X", enc_sig({enc_bytes(1), enc_words(1)})),
    rule('D', "W", enc_sig({enc_words(1, true), enc_bytes(1), enc_words(1, true), enc_bytes(1)})),
    rule('G', "BV", B(1)),
    rule('G', "PWZ", B(2)),
    rule('G', "DR", B(4)),
    rule('M', "BMNPSTV", B(1)),
    rule('M', "GZ", B(2)),
    rule('M', "AEJ", B(3)),
    rule('M', "D", B(5)),
    rule('N', "ANPS", B(0)),
    rule('N', "FMTWY", B(1)),
    rule('N', "Z", B(2)),
    rule('N', "D", TEXT(3)),
    rule('Q', "Z", B(1)),
    rule('Q', "EILR", B(4)),
    rule('Q', "MP", B(5)),
    rule('R', "ILS", B(4)),
    rule('R', "MORT", B(5)),
    rule('S', "IJV", B(0)),
    rule('S', "B", {}, enc_send_bytes),
    rule('T', "AEIJRSV", B(0)),
    rule('T', "C", B(1)),
    rule('T', "P", B(2)),
    rule('U', "BVW", B(1)),
    rule('U', "CZ", B(2)),
    rule('U', "I", B(3)),
    rule('U', "H", B(4)),
    rule('U', "L", B(2), enc_picture),
    rule('V', "ADRST", B(1)),
    rule('V', "BFW", B(2)),
    rule('V', "GZ", B(3)),
    rule('V', "KO", B(4)),
    rule('V', "U", B(101)),
    rule('V', "@", enc_sig({enc_bytes(1), enc_words(1)})),
    rule('V', "E", TEXT(1, 26)),
    rule('Y', "@NP", B(0)),
    rule('Y', "ABHILMRS", B(1)),
    rule('Y', "W", B(2)),
    rule('Y', "D", B(3)),
    rule('Y', "O", enc_sig({enc_bytes(1), enc_words(1, true), enc_bytes(2)})),
    rule('Z', "BFJVWY", B(1)),
    rule('Z', "Z", B(2)),
    rule('Z', "CLR", TEXT(2)),
    rule('Z', "T", enc_sig({enc_min_bytes(0)})),
});

// The rows follow the order of WexoMacroKind, which serves as their index. The numbers are the
// kind's first directory entry, the fixed number of a single macro (-1 where the source gives one)
// and the highest number. Touch macro 7 uses entry 260 + 7 = 267. Menu macros end at 516 + 255 =
// 771 and port macros start at 776; the last analog macro, 1288 + 19 = 1307, fills the directory
// of WEXO_MACRO_ENTRIES.
constexpr auto WEXO_MACRO_KINDS = std::to_array<MacroKind>({
    {"PowerOnMacro", 0, 0, 0, WEXO_GROUP_SYSTEM},
    {"ResetMacro", 0, 1, 1, WEXO_GROUP_SYSTEM},
    {"WatchdogMacro", 0, 2, 2, WEXO_GROUP_SYSTEM},
    {"BrownOutMacro", 0, 3, 3, WEXO_GROUP_SYSTEM},
    {"Macro", 4, -1, 255, WEXO_GROUP_MACRO},
    {"TouchMacro", 260, -1, 255, WEXO_GROUP_TOUCH},
    {"MenuMacro", 516, -1, 255, WEXO_GROUP_MENU},
    {"PortMacro", 776, -1, 255, WEXO_GROUP_PORT},
    {"BitMacro", 1032, -1, 255, WEXO_GROUP_BIT},
    {"AnalogueMacro", 1288, -1, 19, WEXO_GROUP_ANALOG},
});

// This checks the number of rows only; their order has to be kept in step with WexoMacroKind by
// hand.
static_assert(WEXO_MACRO_KINDS.size() == WEXO_MACRO_ANALOG + 1);

}  // namespace

// The span refers to a constant table and stays valid for the whole run.
std::span<const CommandRule> wexo_commands()
{
    return WEXO_COMMANDS;
}

std::span<const MacroKind> wexo_macro_kinds()
{
    return WEXO_MACRO_KINDS;
}
