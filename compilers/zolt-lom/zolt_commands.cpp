// The Zolt compiler's display commands and macro kinds (data for the shared encoder and
// macro directory).
#include "zolt-lom/zolt_commands.h"
#include "zolt-lom/zolt_rows.h"

#include <array>

namespace {

using P = EncParams;

// Each mask is the bit of one model row, so a set of models is an OR of masks and fits in one
// 64-bit word.
constexpr uint64_t GRYFON = row_bit(ZOLT_ROW_GRYFON);
constexpr uint64_t Z436 = row_bit(ZOLT_ROW_436);
constexpr uint64_t Z418 = row_bit(ZOLT_ROW_418);
constexpr uint64_t Z422 = row_bit(ZOLT_ROW_422);

// Model classes: {only_rows, not_rows}.
struct Models {
    // A zero mask sets no limit. ALL is {0, 0}, so an empty only must be read as "no restriction"
    // and not as "matches no model".
    uint64_t only, not_;
};
constexpr Models ALL{0, 0};
constexpr Models ZOLT{0, GRYFON};  // every model but the Gryfon
// This class has no model in common with ONLY_GRYFON, so the table can hold a rule under each for
// the same command with different counts.
constexpr Models ZOLT_BUT_436{0, GRYFON | Z436};
constexpr Models NOT_436{0, Z436};
constexpr Models ONLY_436{Z436, 0};
// A class that names its allowed rows shuts out a newly added model until its bit is joined in
// here, while a class with just a not_ mask takes the new model in by itself.
constexpr Models ONLY_418_422{Z418 | Z422, 0};
constexpr Models ONLY_422{Z422, 0};
constexpr Models ONLY_GRYFON{GRYFON, 0};

// A null seconds marks a command of one character. Otherwise the string lists second letters that
// share one parameter kind and count: 'A' with "LPZ" stands for AL, AP and AZ, with two parameters
// each.
constexpr CommandRule rule(char group, const char* seconds, P params, int32_t count, Models m)
{
    return CommandRule{group, seconds, params, count, m.only, m.not_};
}

// A command whose count depends on the model needs one row per count, under classes that do not
// overlap. P D is the case here: two parameters under ZOLT_BUT_436, one under ONLY_GRYFON, and no
// row that admits the 436. Before adding a letter, look through the other rows of its group,
// because the compiler accepts a duplicate.
constexpr auto ZOLT_COMMANDS = std::to_array<CommandRule>({
    rule('!', nullptr, P::EXACT, 1, ALL),
    rule('+', nullptr, P::EXACT, 1, ALL),
    rule('?', nullptr, P::EXACT, 0, ALL),
    rule('@', nullptr, P::EXACT, 0, ZOLT),
    rule('=', nullptr, P::EXACT, 0, ONLY_436),
    rule('X', nullptr, P::EXACT, 1, ALL),
    rule('&', "CEI", P::AT_LEAST, 5, ALL),
    rule('A', "@", P::EXACT, 0, ZOLT),
    rule('A', "ABEFGINQRSWXY", P::EXACT, 1, ZOLT),
    rule('A', "LPZ", P::EXACT, 2, ZOLT),
    rule('A', "V", P::EXACT, 3, ZOLT),
    rule('A', "H", P::EXACT, 4, ZOLT),
    rule('A', "D", P::EXACT, 5, ZOLT),
    rule('A', "JU", P::TEXT, 5, ZOLT),
    rule('A', "KT", P::TEXT, 6, ZOLT),
    rule('A', "M", P::TEXT, 7, ZOLT),
    rule('B', "SZ", P::EXACT, 1, ZOLT),
    rule('B', "AD", P::EXACT, 2, ZOLT),
    rule('B', "LORU", P::EXACT, 9, ZOLT),
    rule('C', "BR", P::EXACT, 0, ALL),
    rule('C', "K", P::EXACT, 2, ALL),
    rule('C', "S", P::EXACT, 4, ALL),
    rule('D', "AEIL", P::EXACT, 0, ALL),
    rule('D', "CNS", P::EXACT, 0, ZOLT),
    rule('D', "@", P::EXACT, 0, ONLY_418_422),
    rule('D', "K", P::EXACT, 1, ONLY_418_422),
    rule('D', "G", P::EXACT, 1, ONLY_422),
    rule('D', "O", P::EXACT, 1, NOT_436),
    rule('D', "U", P::EXACT, 0, ONLY_GRYFON),
    rule('D', "F", P::EXACT, 1, ONLY_GRYFON),
    rule('D', "Z", P::EXACT, 2, ONLY_GRYFON),
    rule('F', "G", P::EXACT, 1, ONLY_GRYFON),
    rule('F', "MRUZ", P::EXACT, 2, ONLY_GRYFON),
    rule('G', "PWZ", P::EXACT, 2, ALL),
    rule('G', "DR", P::EXACT, 4, ALL),
    rule('G', "V", P::EXACT, 1, ZOLT),
    rule('G', "B", P::EXACT, 1, ZOLT_BUT_436),
    rule('K', "A", P::EXACT, 1, ALL),
    rule('M', "N", P::EXACT, 1, ALL),
    rule('M', "MST", P::EXACT, 1, ZOLT),
    rule('M', "GZ", P::EXACT, 2, ZOLT),
    rule('M', "AEJ", P::EXACT, 3, ZOLT),
    rule('M', "D", P::EXACT, 5, ZOLT),
    rule('M', "BP", P::EXACT, 1, ZOLT_BUT_436),
    rule('N', "ANPS", P::EXACT, 0, ZOLT),
    rule('N', "FMTWY", P::EXACT, 1, ZOLT),
    rule('N', "Z", P::EXACT, 2, ZOLT),
    rule('N', "D", P::TEXT, 3, ZOLT),
    rule('P', "D", P::EXACT, 2, ZOLT_BUT_436),
    rule('P', "D", P::EXACT, 1, ONLY_GRYFON),
    rule('P', "MZ", P::EXACT, 3, ONLY_GRYFON),
    rule('Q', "Z", P::EXACT, 1, ZOLT),
    rule('Q', "IL", P::EXACT, 4, ZOLT),
    rule('Q', "M", P::EXACT, 5, ZOLT),
    rule('Q', "R", P::EXACT, 4, ZOLT_BUT_436),
    rule('Q', "P", P::EXACT, 5, ZOLT_BUT_436),
    rule('R', "IL", P::EXACT, 4, ALL),
    rule('R', "MOR", P::EXACT, 5, ALL),
    rule('R', "S", P::EXACT, 4, ZOLT),
    rule('R', "T", P::EXACT, 5, ZOLT),
    rule('R', "F", P::EXACT, 5, ONLY_GRYFON),
    rule('S', "IJV", P::EXACT, 0, ALL),
    rule('S', "B", P::SEND_BYTES, 0, ALL),
    rule('T', "AERSV", P::EXACT, 0, ALL),
    rule('T', "P", P::EXACT, 2, ALL),
    rule('T', "C", P::EXACT, 1, ZOLT),
    rule('T', "IJ", P::EXACT, 0, NOT_436),
    rule('U', "W", P::EXACT, 1, ALL),
    rule('U', "Z", P::EXACT, 2, ALL),
    rule('U', "I", P::EXACT, 3, ALL),
    rule('U', "H", P::EXACT, 4, ALL),
    rule('U', "L", P::PICTURE, 2, ALL),
    rule('U', "BV", P::EXACT, 1, ZOLT),
    rule('U', "C", P::EXACT, 2, ZOLT),
    rule('Y', "S", P::EXACT, 1, ALL),
    rule('Y', "HL", P::EXACT, 1, ZOLT),
    rule('Y', "W", P::EXACT, 2, ZOLT),
    rule('Y', "@", P::EXACT, 0, ZOLT_BUT_436),
    rule('Y', "AFIMRZ", P::EXACT, 1, ZOLT_BUT_436),
    rule('Y', "DE", P::EXACT, 3, ZOLT_BUT_436),
    rule('Z', "FJWY", P::EXACT, 1, ALL),
    rule('Z', "Z", P::EXACT, 2, ALL),
    rule('Z', "CLR", P::TEXT, 2, ALL),
    rule('Z', "T", P::AT_LEAST, 0, ALL),
    rule('Z', "BV", P::EXACT, 1, ZOLT),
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

// Ties the row count to the ZOLT_MACRO_ indices: twelve rows require the last index to be 11. It
// catches a row added or dropped on one side, but not two rows swapped. The number ranges need the
// same care. Read as base plus number, Macro runs from 4 to 4 + 255 = 259 and TouchMacro starts at
// 260, while the wake-up kinds share base 772 and take 772 to 774, below PortMacro at 776.
static_assert(ZOLT_MACRO_KINDS.size() == ZOLT_MACRO_WAKE_I2C + 1);

}  // namespace

// The span points at the constant table itself, which lives as long as the program, so callers may
// keep it.
std::span<const CommandRule> zolt_commands()
{
    return ZOLT_COMMANDS;
}

// Position in the span is the macro kind's index, so rows must stay in the order of the
// ZOLT_MACRO_ constants.
std::span<const MacroKind> zolt_macro_kinds()
{
    return ZOLT_MACRO_KINDS;
}
