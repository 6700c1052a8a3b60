// The LOM450 compiler's display commands: byte and word signatures, the commands of the colour
// model alone, and the count forms (a count byte in front of a list, or the first byte moved
// in front of the count of the others).
#include "lom450/lom450_commands.h"

#include <array>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"
#include "frontend/enc_bytes.h"
#include "frontend/enc_command.h"
#include "frontend/report.h"

namespace {

// Describes the display commands as constant rows and supplies handlers for the forms a plain
// signature cannot express. Small steps are combined into signatures, and the row builders join
// these with letters, a row mask and, where needed, a handler. The counted handlers put a
// placeholder in the command vector, let the byte list follow it, patch the count in afterwards
// and pass the result to enc_append_command. A second table maps macro kinds to ranges of macro
// table entries. The shared front end gets both tables as spans.
constexpr uint64_t COLOUR = row_bit(LOM450_ROW_COLOUR);
constexpr uint64_t MONO = row_bit(LOM450_ROW_MONO);

// A text: up to 255 bytes read, then its zero byte.
constexpr size_t TEXT_MOST = 255;
// One step takes as many bytes as its digit says; a signature may chain steps, as #V@ does with B1
// and B5 for six bytes.
constexpr EncStep B1 = enc_bytes(1), B2 = enc_bytes(2), B3 = enc_bytes(3), B4 = enc_bytes(4),
                  B5 = enc_bytes(5);
// W counts 16-bit words, so W2 fills four bytes and W4 eight. T's limit is 256 because the closing
// zero byte counts too.
constexpr EncStep W2 = enc_words(2), W4 = enc_words(4), T = enc_text(TEXT_MOST + 1);

// No steps: used for commands without parameters, and as the default for rows whose handler reads
// the parameters itself.
constexpr EncSignature NONE = enc_sig({});
constexpr EncSignature S_B1 = enc_sig({B1}), S_B2 = enc_sig({B2}), S_B3 = enc_sig({B3}),
                       S_B4 = enc_sig({B4}), S_B5 = enc_sig({B5});
constexpr EncSignature S_W2 = enc_sig({W2}), S_W4 = enc_sig({W4});
// The names give the steps in the order they are read: W2_B1 is two words and then one byte, five
// bytes in all.
constexpr EncSignature W2_B1 = enc_sig({W2, B1}), W4_B1 = enc_sig({W4, B1});
constexpr EncSignature B1_W2 = enc_sig({B1, W2}), B1_T = enc_sig({B1, T});
constexpr EncSignature B1_W4_B4 = enc_sig({B1, W4, B4}), B2_W4_B4 = enc_sig({B2, W4, B4});
constexpr EncSignature B4_T = enc_sig({B4, T}), W2_T = enc_sig({W2, T});
constexpr EncSignature W2_B1_T = enc_sig({W2, B1, T}), W2_B3_T = enc_sig({W2, B3, T});
constexpr EncSignature W4_B2_T = enc_sig({W4, B2, T}), W4_B3_T = enc_sig({W4, B3, T});

// Returns false in every case, so a handler can report and fail in one return statement, before
// anything reaches enc_append_command.
bool report_count(CompileContext& ctx)
{
    report_error(ctx, ENC_COUNT_MSG);
    return false;
}

// A count byte behind the letters, then lo..hi bytes. The count is one byte, so no form
// takes more than 255 bytes.
bool counted(CompileContext& ctx, std::vector<uint8_t>& command, size_t lo, size_t hi)
{
    // An index rather than a pointer or iterator, because the bytes appended next may make the
    // vector reallocate.
    const size_t place = command.size();
    command.push_back(0);
    const size_t n = parse_byte_list(ctx, command, ctx.profile.enc_dialect.list_limit);
    // n is the list alone, held against the form's own range; command.size() also includes the
    // letters and the count byte, and is held against the dialect's limit.
    if (n < lo || n > hi || command.size() > ctx.profile.enc_dialect.command_limit)
        return report_count(ctx);
    // The callers pass at most 255 as hi, so the cast cannot lose bits.
    command[place] = uint8_t(n);
    return enc_append_command(ctx, command);
}

// The list must hold at least one byte; an empty one is reported as a count error.
bool count_1_255(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule&)
{
    return counted(ctx, command, 1, 255);
}

// An empty list is valid here and sends a count byte of 0.
bool count_any(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule&)
{
    return counted(ctx, command, 0, 255);
}

// Zero to 20 bytes; the 21st makes it a count error.
bool count_20(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule&)
{
    return counted(ctx, command, 0, 20);
}

// #EW, #IW, #KD: 2 to 256 bytes; the first byte, then the count of the others, then these.
bool swap_count(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule&)
{
    // The placeholder makes room for one more byte in front of the list: 5,6,7 is first stored as
    // 0,5,6,7 and ends as 5,2,6,7.
    const size_t place = command.size();
    command.push_back(0);
    const size_t n = parse_byte_list(ctx, command, ctx.profile.enc_dialect.list_limit);
    // At least two bytes, so that one is left to count; at most 256, because the count excludes
    // the first byte and 255 is the most it can hold.
    if (n < 2 || n > 256 || command.size() > ctx.profile.enc_dialect.command_limit)
        return report_count(ctx);
    // This copy must come before the next line, which overwrites the first byte's old place with
    // the count.
    command[place] = command[place + 1];
    command[place + 1] = uint8_t(n - 1);
    return enc_append_command(ctx, command);
}

// #V@: six bytes and a closing zero byte.
bool closed_bytes(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule& rule)
{
    // Reads the steps from 0 to the end of the row's own signature, so the number of bytes is set
    // in the table and not here.
    if (!enc_read_steps(ctx, command, rule.sig, 0, rule.sig.count))
        return report_count(ctx);
    // Added only after the steps were read, so the source line supplies six bytes and the command
    // carries seven behind its letters.
    command.push_back(0);
    return enc_append_command(ctx, command);
}

// Builds a row without a handler, described by its signature alone. The default mask of 0 is used
// for commands that are not tied to one model.
constexpr CommandRule rule(char group, const char* seconds, EncSignature sig,
                           uint64_t only_rows = 0)
{
    return CommandRule{group, seconds, sig, only_rows};
}
// The same row with the colour model's bit as its mask.
constexpr CommandRule colour(char group, const char* seconds, EncSignature sig)
{
    return rule(group, seconds, sig, COLOUR);
}
// A null seconds marks a command that consists of its group letter only.
constexpr CommandRule one(char group, EncSignature sig, uint64_t only_rows = 0)
{
    return rule(group, nullptr, sig, only_rows);
}
// Builds a row with a handler. The signature stays NONE unless the handler needs one: closed_bytes
// reads it through rule.sig, and #UL gives enc_picture two words.
constexpr CommandRule special(char group, const char* seconds, EncHandler handler,
                              EncSignature sig = NONE, uint64_t only_rows = 0)
{
    return CommandRule{group, seconds, sig, only_rows, 0, handler};
}

// Each character in the seconds string is a command of its own with the same signature: 'A' with
// "CG" covers #AC and #AG, both four bytes and a text. A group may mix common and colour rows, so
// a letter that only the colour model has needs its own colour row.
constexpr auto LOM450_COMMANDS = std::to_array<CommandRule>({
    // One-letter commands.
    one('!', S_B1),
    one('+', S_B1),
    one('=', NONE),
    one('?', NONE),
    one('@', NONE),
    one('H', NONE, MONO),
    one('J', S_B1),
    one('X', S_B1),
    rule('&', "DI", enc_sig({enc_min_bytes(7)})),
    // A
    rule('A', "ABEFINQSWXY", S_B1),
    rule('A', "CG", B4_T),
    rule('A', "D", W4_B1),
    rule('A', "H", S_W4),
    rule('A', "JU", W2_B3_T),
    rule('A', "KT", W4_B2_T),
    rule('A', "LPZ", S_B2),
    rule('A', "M", W4_B3_T),
    colour('A', "R", S_B1),
    colour('A', "V", W2_B1),
    // B, C, D
    rule('B', "A", S_B2),
    colour('B', "D", S_B2),
    rule('B', "LORU", B1_W4_B4),
    rule('B', "SZ", S_B1),
    rule('C', "BR", NONE),
    rule('C', "K", S_W2),
    rule('C', "N", S_B1),
    colour('C', "P", S_B1),
    rule('C', "S", S_W4),
    rule('D', "AEILS", NONE),
    colour('D', "F", S_B1),
    rule('D', "U", S_B1),
    // E, F, G
    rule('E', "R", S_B2),
    special('E', "W", swap_count),
    colour('F', "ADGTUZ", S_B2),
    colour('F', "BNOV", S_B3),
    colour('F', "EPR", S_B4),
    rule('G', "DR", S_W4),
    rule('G', "MV", S_B1),
    rule('G', "PW", S_W2),
    rule('G', "Z", S_B2),
    // I, K, L
    rule('I', "R", S_B2),
    special('I', "W", swap_count),
    special('K', "C", count_1_255),
    special('K', "D", swap_count),
    special('L', "BD", count_any),
    // M, N
    rule('M', "AJ", S_B3),
    rule('M', "BMNPTX", S_B1),
    colour('M', "CSV", S_B1),
    colour('M', "D", S_B5),
    colour('M', "ELU", S_B3),
    colour('M', "GZ", S_B2),
    rule('N', "ANPS", NONE),
    rule('N', "D", W2_B1_T),
    rule('N', "FMWY", S_B1),
    colour('N', "T", S_B1),
    rule('N', "Z", S_B2),
    // P, Q, R
    colour('P', "?DI", NONE),
    colour('P', "S", S_B1),
    rule('Q', "BIL", S_W4),
    colour('Q', "E", S_B2),
    colour('Q', "F", S_B1),
    colour('Q', "ORS", S_B4),
    rule('Q', "Z", S_B1),
    colour('R', "F", W4_B1),
    rule('R', "ILS", S_W4),
    rule('R', "MORT", W4_B1),
    // S, T
    special('S', "B", enc_send_bytes),
    rule('S', "DV", NONE),
    special('S', "H", count_20),
    rule('T', "AEINX", NONE),
    rule('T', "CFMYZ", S_B1),
    rule('T', "DP", S_B2),
    colour('T', "RS", NONE),
    rule('T', "W", W4_B1),
    // U, V
    colour('U', "APT", S_B1),
    rule('U', "BMVW", S_B1),
    rule('U', "C", S_W2),
    colour('U', "H", NONE),
    rule('U', "I", W2_B1),
    special('U', "L", enc_picture, S_W2),
    rule('U', "Z", S_B2),
    special('V', "@", closed_bytes, enc_sig({B1, B5}), COLOUR),
    colour('V', "ABDST", S_B1),
    colour('V', "E", B1_T),
    colour('V', "FMW", S_B2),
    colour('V', "G", B1_W2),
    colour('V', "K", S_B4),
    colour('V', "LORU", B2_W4_B4),
    colour('V', "Z", S_B3),
    // Y, Z
    rule('Y', "AILR", S_B1),
    rule('Y', "M", S_B3),
    colour('Y', "S", S_B1),
    rule('Y', "W", S_B2),
    rule('Z', "CLR", W2_T),
    rule('Z', "FMVWY", S_B1),
    rule('Z', "T", enc_sig({enc_min_bytes(1)})),
    rule('Z', "Z", S_B2),
});

// entry = base + number; the system macros have one fixed entry each.
constexpr auto LOM450_MACRO_KINDS = std::to_array<MacroKind>({
    {"Macro", 0, -1, 255, LOM450_GROUP_MACRO},
    {"TouchMacro", 256, -1, 255, LOM450_GROUP_TOUCH},
    {"PortMacro", 512, -1, 255, LOM450_GROUP_PORT},
    {"MenuMacro", 768, -1, 255, LOM450_GROUP_MENU},
    {"MatrixMacro", 1024, -1, 64, LOM450_GROUP_MATRIX},
    {"BitMacro", 1089, -1, 16, LOM450_GROUP_BIT},
    {"AnalogMacro", 1106, -1, 19, LOM450_GROUP_ANALOG},
    {"PowerOnMacro", LOM450_SYSTEM_ENTRY, 0, 0, LOM450_GROUP_SYSTEM},
    {"ResetMacro", LOM450_SYSTEM_ENTRY + 1, 0, 0, LOM450_GROUP_SYSTEM},
    {"WatchdogMacro", LOM450_SYSTEM_ENTRY + 2, 0, 0, LOM450_GROUP_SYSTEM},
    {"ProcessMacro", LOM450_PROCESS_ENTRY, -1, 255, LOM450_GROUP_PROCESS},
});

// The table is indexed by Lom450MacroKind, so it needs one row per enumerator. This checks the
// number of rows only; their order has to be kept the same as the enum's by hand. The numbered
// kinds up to AnalogMacro join without gaps: MatrixMacro 64 is entry 1024 + 64 = 1088 and BitMacro
// 0 is 1089.
static_assert(LOM450_MACRO_KINDS.size() == LOM450_MACRO_PROCESS + 1);

}  // namespace

// The span points at a constant with static storage, so it stays valid for the whole run.
std::span<const CommandRule> lom450_commands()
{
    return LOM450_COMMANDS;
}

// A row's position is its macro kind, the value the keyword table's header rows carry.
std::span<const MacroKind> lom450_macro_kinds()
{
    return LOM450_MACRO_KINDS;
}
