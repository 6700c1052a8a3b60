// The Zolt compiler's display commands and macro kinds (data for the shared encoder and
// macro directory).
#include "zolt/zolt_commands.h"
#include "zolt/zolt_rows.h"

#include <array>

#include "frontend/enc_command.h"

namespace {

// Model classes: {only_rows, not_rows}.
struct Models {
    // Both masks hold model bits. A nonzero only limits a rule to the models in it, not_ takes
    // models out, and a zero mask restricts nothing. The underscore is needed because not is an
    // operator token in C++.
    uint64_t only, not_;
};
constexpr Models ALL{0, 0};
constexpr Models ZOLT{0, ZOLT_GRYFON_BIT};  // every model but the Gryfon
constexpr Models ZOLT_BUT_436{0, ZOLT_GRYFON_BIT | ZOLT_436_BIT};
// Unlike ZOLT_BUT_436, this leaves the Gryfon in, so a rule such as 'D' with "O" applies there
// too.
constexpr Models NOT_436{0, ZOLT_436_BIT};
constexpr Models ONLY_436{ZOLT_436_BIT, 0};
// Two bits in the only mask mean either model, not both at once.
constexpr Models ONLY_418_422{ZOLT_418_BIT | ZOLT_422_BIT, 0};
constexpr Models ONLY_422{ZOLT_422_BIT, 0};
constexpr Models ONLY_GRYFON{ZOLT_GRYFON_BIT, 0};

// Every parameter of the Zolt commands is a byte: exactly n, n or more, or n and a text.
constexpr CommandRule rule(char group, const char* seconds, EncSignature sig, Models m,
                           EncHandler special = nullptr)
{
    // Keep the masks in this order: both are uint64_t, so a swap would turn "only these models"
    // into "all but these".
    return CommandRule{group, seconds, sig, m.only, m.not_, special};
}
constexpr EncSignature B(uint16_t n)
{
    // B(0) describes a command that takes no parameters.
    return enc_sig({enc_bytes(n)});
}
constexpr EncSignature AT_LEAST(uint16_t n)
{
    // With n = 0, as for 'Z' with "T", even an empty parameter list meets the minimum.
    return enc_sig({enc_min_bytes(n)});
}
constexpr EncSignature TEXT(uint16_t n)
{
    // The byte count excludes the text: TEXT(5) is five bytes followed by the text.
    return enc_sig({enc_bytes(n), enc_text()});
}

// Each character of the second string is a separate command letter, so 'C' with "BR" covers CB and
// CR; nullptr marks a command without a second letter. A pair may appear twice if its model masks
// don't overlap: PD takes one byte on the Gryfon, two on the other models except the 436, which
// has no PD.
constexpr auto ZOLT_COMMANDS = std::to_array<CommandRule>({
    rule('!', nullptr, B(1), ALL),
    rule('+', nullptr, B(1), ALL),
    rule('?', nullptr, B(0), ALL),
    rule('@', nullptr, B(0), ZOLT),
    rule('=', nullptr, B(0), ONLY_436),
    rule('X', nullptr, B(1), ALL),
    rule('&', "CEI", AT_LEAST(5), ALL),
    rule('A', "@", B(0), ZOLT),
    rule('A', "ABEFGINQRSWXY", B(1), ZOLT),
    rule('A', "LPZ", B(2), ZOLT),
    rule('A', "V", B(3), ZOLT),
    rule('A', "H", B(4), ZOLT),
    rule('A', "D", B(5), ZOLT),
    rule('A', "JU", TEXT(5), ZOLT),
    rule('A', "KT", TEXT(6), ZOLT),
    rule('A', "M", TEXT(7), ZOLT),
    rule('B', "SZ", B(1), ZOLT),
    rule('B', "AD", B(2), ZOLT),
    rule('B', "LORU", B(9), ZOLT),
    rule('C', "BR", B(0), ALL),
    rule('C', "K", B(2), ALL),
    rule('C', "S", B(4), ALL),
    rule('D', "AEIL", B(0), ALL),
    rule('D', "CNS", B(0), ZOLT),
    rule('D', "@", B(0), ONLY_418_422),
    rule('D', "K", B(1), ONLY_418_422),
    rule('D', "G", B(1), ONLY_422),
    rule('D', "O", B(1), NOT_436),
    rule('D', "U", B(0), ONLY_GRYFON),
    rule('D', "F", B(1), ONLY_GRYFON),
    rule('D', "Z", B(2), ONLY_GRYFON),
    rule('F', "G", B(1), ONLY_GRYFON),
    rule('F', "MRUZ", B(2), ONLY_GRYFON),
    rule('G', "PWZ", B(2), ALL),
    rule('G', "DR", B(4), ALL),
    rule('G', "V", B(1), ZOLT),
    rule('G', "B", B(1), ZOLT_BUT_436),
    rule('K', "A", B(1), ALL),
    rule('M', "N", B(1), ALL),
    rule('M', "MST", B(1), ZOLT),
    rule('M', "GZ", B(2), ZOLT),
    rule('M', "AEJ", B(3), ZOLT),
    rule('M', "D", B(5), ZOLT),
    rule('M', "BP", B(1), ZOLT_BUT_436),
    rule('N', "ANPS", B(0), ZOLT),
    rule('N', "FMTWY", B(1), ZOLT),
    rule('N', "Z", B(2), ZOLT),
    rule('N', "D", TEXT(3), ZOLT),
    rule('P', "D", B(2), ZOLT_BUT_436),
    rule('P', "D", B(1), ONLY_GRYFON),
    rule('P', "MZ", B(3), ONLY_GRYFON),
    rule('Q', "Z", B(1), ZOLT),
    rule('Q', "IL", B(4), ZOLT),
    rule('Q', "M", B(5), ZOLT),
    rule('Q', "R", B(4), ZOLT_BUT_436),
    rule('Q', "P", B(5), ZOLT_BUT_436),
    rule('R', "IL", B(4), ALL),
    rule('R', "MOR", B(5), ALL),
    rule('R', "S", B(4), ZOLT),
    rule('R', "T", B(5), ZOLT),
    rule('R', "F", B(5), ONLY_GRYFON),
    rule('S', "IJV", B(0), ALL),
    rule('S', "B", {}, ALL, enc_send_bytes),
    rule('T', "AERSV", B(0), ALL),
    rule('T', "P", B(2), ALL),
    rule('T', "C", B(1), ZOLT),
    rule('T', "IJ", B(0), NOT_436),
    rule('U', "W", B(1), ALL),
    rule('U', "Z", B(2), ALL),
    rule('U', "I", B(3), ALL),
    rule('U', "H", B(4), ALL),
    rule('U', "L", B(2), ALL, enc_picture),
    rule('U', "BV", B(1), ZOLT),
    rule('U', "C", B(2), ZOLT),
    rule('Y', "S", B(1), ALL),
    rule('Y', "HL", B(1), ZOLT),
    rule('Y', "W", B(2), ZOLT),
    rule('Y', "@", B(0), ZOLT_BUT_436),
    rule('Y', "AFIMRZ", B(1), ZOLT_BUT_436),
    rule('Y', "DE", B(3), ZOLT_BUT_436),
    rule('Z', "FJWY", B(1), ALL),
    rule('Z', "Z", B(2), ALL),
    rule('Z', "CLR", TEXT(2), ALL),
    rule('Z', "T", AT_LEAST(0), ALL),
    rule('Z', "BV", B(1), ZOLT),
});

// Counter groups of the Zolt kinds, in the memory overview's order.
constexpr auto ZOLT_MACRO_KINDS = std::to_array<MacroKind>({
    {"PowerOnMacro", 0, 0, 0, ZOLT_GROUP_SYSTEM},
    {"ResetMacro", 0, 1, 1, ZOLT_GROUP_SYSTEM},
    {"WatchdogMacro", 0, 2, 2, ZOLT_GROUP_SYSTEM},
    {"BrownOutMacro", 0, 3, 3, ZOLT_GROUP_SYSTEM},
    {"Macro", 4, -1, 255, ZOLT_GROUP_MACRO},
    {"TouchMacro", 260, -1, 255, ZOLT_GROUP_TOUCH},
    {"MenuMacro", 516, -1, 255, ZOLT_GROUP_MENU},
    {"PortMacro", 776, -1, 255, ZOLT_GROUP_PORT},
    {"BitMacro", 1032, -1, 255, ZOLT_GROUP_BIT},
    {"WakeUpPinMacro", 772, 0, 0, ZOLT_GROUP_WAKE_UP},
    {"WakeUpTouchMacro", 772, 1, 1, ZOLT_GROUP_WAKE_UP},
    {"WakeUpI2CMacro", 772, 2, 2, ZOLT_GROUP_WAKE_UP},
});

// The table is indexed by kind, so its length must match the last enumerator. Only the length is
// checked; a new or moved row must also stay in enum order. That is why the wake-up rows stand
// last although their base 772 lies between 516 + 256 and 776. The last block ends at 1032 + 256 =
// 1288, the entry count of the full directory layout.
static_assert(ZOLT_MACRO_KINDS.size() == ZOLT_MACRO_WAKE_I2C + 1);

}  // namespace

// The span views a constexpr array with static storage, so callers may keep it for the whole run
// without owning anything.
std::span<const CommandRule> zolt_commands()
{
    return ZOLT_COMMANDS;
}

// A row's position is its identity here, whereas in the command table it sets the order of trial.
std::span<const MacroKind> zolt_macro_kinds()
{
    return ZOLT_MACRO_KINDS;
}
