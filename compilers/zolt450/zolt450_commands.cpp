// The Zolt450 compiler's display commands and macro kinds (data for the shared encoder and
// macro directory). Parameters are bytes (b), 16-bit words (w) and texts up to the module
// row's text limit.
#include "zolt450/zolt450_commands.h"

#include <array>

#include "frontend/enc_command.h"

namespace {

// Builds two constant tables at compile time and hands them out as spans. Parameter steps are
// joined into signatures, and rule() and one() join a signature to the letters of the commands
// that use it. Most rows are plain data for the shared encoder; #SB and #UL also name a handler
// for the file or bytes behind them. The macro kinds give each kind its place in the macro
// directory and its counter group.
constexpr EncStep B1 = enc_bytes(1), B2 = enc_bytes(2), B3 = enc_bytes(3), B4 = enc_bytes(4);
constexpr EncStep W1 = enc_words(1), W2 = enc_words(2), W4 = enc_words(4), T = enc_text();

constexpr EncSignature NONE = enc_sig({});
constexpr EncSignature SIG_B1 = enc_sig({B1}), SIG_B2 = enc_sig({B2}), SIG_B3 = enc_sig({B3}),
                       SIG_B5 = enc_sig({enc_bytes(5)});
constexpr EncSignature SIG_W1 = enc_sig({W1}), SIG_W2 = enc_sig({W2}), SIG_W4 = enc_sig({W4});
constexpr EncSignature W2_B1 = enc_sig({W2, B1}), W4_B1 = enc_sig({W4, B1});
// For #BL 1,2,3,4,5,6,7,8,9 this takes 1 as a byte, 2 to 5 as words and 6 to 9 as bytes, 13 bytes
// behind the command letters.
constexpr EncSignature B1_W4_B4 = enc_sig({B1, W4, B4});
constexpr EncSignature W2_T = enc_sig({W2, T}), W2_B1_T = enc_sig({W2, B1, T});
constexpr EncSignature W2_B3_T = enc_sig({W2, B3, T}), W4_B2_T = enc_sig({W4, B2, T});
constexpr EncSignature W4_B3_T = enc_sig({W4, B3, T});

// One row stands for a command per letter in seconds: group 'C' with "BR" covers #CB and #CR.
// Without a special handler the signature alone decides the encoding.
constexpr CommandRule rule(char group, const char* seconds, EncSignature sig,
                           EncHandler special = nullptr)
{
    return CommandRule{group, seconds, sig, 0, 0, special};
}
// A null seconds marks a command without a second letter, such as #X 3, which becomes 1B 58 03.
constexpr CommandRule one(char group, EncSignature sig)
{
    return rule(group, nullptr, sig);
}

// A group letter may head several rows, one per signature, but no letter pair stands in two of
// them, so the result does not hang on row order. Keep it that way when adding a command. The
// enc_min_bytes rows set a lower bound only: #&D needs seven bytes and also takes eight.
constexpr auto Z450_COMMANDS = std::to_array<CommandRule>({
    // One-letter commands.
    one('!', SIG_B1),
    one('+', SIG_B1),
    one('X', SIG_B1),
    one('=', NONE),
    one('?', NONE),
    one('@', NONE),
    rule('&', "D", enc_sig({enc_min_bytes(7)})),
    rule('&', "I", enc_sig({enc_min_bytes(5)})),
    // No parameters.
    rule('C', "BR", NONE),
    rule('D', "AEILS", NONE),
    rule('M', "RW", NONE),
    rule('N', "ANPS", NONE),
    rule('S', "IV", NONE),
    rule('T', "AEQRSV", NONE),
    // Bytes.
    rule('A', "ABEFGINOQRSWXY", SIG_B1),
    rule('B', "SZ", SIG_B1),
    rule('G', "MV", SIG_B1),
    rule('K', "A", SIG_B1),
    rule('M', "KMNST", SIG_B1),
    rule('N', "FMTWY", SIG_B1),
    rule('P', "D", SIG_B1),
    rule('Q', "Z", SIG_B1),
    rule('T', "C", SIG_B1),
    rule('U', "BMVWX", SIG_B1),
    rule('Y', "HLS", SIG_B1),
    rule('Z', "BFJMVWY", SIG_B1),
    rule('A', "LPZ", SIG_B2),
    rule('B', "AD", SIG_B2),
    rule('G', "Z", SIG_B2),
    rule('M', "GZ", SIG_B2),
    rule('N', "Z", SIG_B2),
    rule('T', "P", SIG_B2),
    rule('U', "Z", SIG_B2),
    rule('Y', "W", SIG_B2),
    rule('Z', "Z", SIG_B2),
    rule('M', "AEJLU", SIG_B3),
    rule('M', "D", SIG_B5),
    rule('T', "W", SIG_B5),
    rule('Z', "T", enc_sig({enc_min_bytes(0)})),
    // Words, and words and bytes.
    rule('Y', "F", SIG_W1),
    rule('C', "K", SIG_W2),
    rule('G', "PW", SIG_W2),
    rule('U', "C", SIG_W2),
    rule('A', "H", SIG_W4),
    rule('C', "S", SIG_W4),
    rule('G', "DR", SIG_W4),
    rule('Q', "IL", SIG_W4),
    rule('R', "ILS", SIG_W4),
    rule('U', "H", SIG_W4),
    rule('A', "V", W2_B1),
    rule('U', "I", W2_B1),
    rule('A', "D", W4_B1),
    rule('Q', "M", W4_B1),
    rule('R', "MORT", W4_B1),
    rule('B', "LORU", B1_W4_B4),
    // Texts.
    rule('Z', "CLR", W2_T),
    rule('N', "D", W2_B1_T),
    rule('A', "JU", W2_B3_T),
    rule('A', "KT", W4_B2_T),
    rule('A', "M", W4_B3_T),
    // Send bytes and pictures.
    rule('S', "B", NONE, enc_send_bytes),
    rule('U', "L", SIG_W2, enc_picture),
});

// System macros have fixed numbers on page 0; the paged kinds follow them.
constexpr auto Z450_MACRO_KINDS = std::to_array<MacroKind>({
    {"PowerOnMacro", 0, 0, 0, Z450_GROUP_SYSTEM},
    {"ResetMacro", 0, 1, 1, Z450_GROUP_SYSTEM},
    {"WatchdogMacro", 0, 2, 2, Z450_GROUP_SYSTEM},
    {"BrownOutMacro", 0, 3, 3, Z450_GROUP_SYSTEM},
    {"WakeUpPinMacro", 0, 4, 4, Z450_GROUP_SYSTEM},
    {"WakeUpTouchMacro", 0, 5, 5, Z450_GROUP_SYSTEM},
    {"WakeUpI2CMacro", 0, 6, 6, Z450_GROUP_SYSTEM},
    {"Macro", Z450_SYSTEM_SLOTS, -1, 255, Z450_GROUP_MACRO, MACRO_PAGES},
    {"TouchMacro", Z450_SYSTEM_SLOTS + Z450_KIND_ENTRIES, -1, 255, Z450_GROUP_TOUCH, MACRO_PAGES},
    {"MenuMacro", Z450_SYSTEM_SLOTS + 2 * Z450_KIND_ENTRIES, -1, 255, Z450_GROUP_MENU, MACRO_PAGES},
});

// Z450_MACRO_MENU is 9, so ten rows are required. This checks the count, not the order: two
// swapped rows would still compile, and lookups by Zolt450MacroKind would then find the wrong
// kind.
static_assert(Z450_MACRO_KINDS.size() == Z450_MACRO_MENU + 1);

}  // namespace

std::span<const CommandRule> zolt450_commands()
{
    return Z450_COMMANDS;
}

std::span<const MacroKind> zolt450_macro_kinds()
{
    return Z450_MACRO_KINDS;
}
