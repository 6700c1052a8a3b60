// The LOM compiler's display commands: byte signatures, the rows each command exists on, and
// the commands that read their own forms (#E, #IW, #UL; #S is the shared send-bytes command,
// whose file pieces are 256 bytes here).
#include "lom/lom_commands.h"

#include <array>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"
#include "frontend/enc_bytes.h"
#include "frontend/enc_command.h"
#include "frontend/module_rows.h"
#include "frontend/report.h"
#include "frontend/source_names.h"

namespace {

// Describes the display commands as a constant table that the shared encoder searches in order. A
// plain rule pairs a group letter and its second letters with a parameter signature, while a
// special rule names a handler that reads the parameters itself and either appends the finished
// command or reports a wrong count. The masks hold one bit per module-table row, and a rule uses
// them to limit itself to some rows or to leave some out. The macro kinds are a second table,
// indexed by their enum.
constexpr uint64_t SMALL =
    row_bit(LOM_ROW_412B) | row_bit(LOM_ROW_414B) | row_bit(LOM_ROW_RY418) | row_bit(LOM_ROW_416C);
constexpr uint64_t RY = row_bit(LOM_ROW_RY418);
constexpr uint64_t L416 = row_bit(LOM_ROW_416C);
// The SMALL rows without RY418, which therefore keeps the D commands that this mask takes away
// from the others.
constexpr uint64_t NO_DIRECT = row_bit(LOM_ROW_412B) | row_bit(LOM_ROW_414B) | L416;
constexpr uint64_t BUS = row_bit(LOM_ROW_422D) | row_bit(LOM_ROW_436C) | row_bit(LOM_ROW_436D);

constexpr size_t E_MOST = 32;  // bytes of #E at most

constexpr EncStep T = enc_text();
constexpr EncSignature NONE = enc_sig({});
constexpr EncSignature B1 = enc_sig({enc_bytes(1)}), B2 = enc_sig({enc_bytes(2)}),
                       B3 = enc_sig({enc_bytes(3)}), B4 = enc_sig({enc_bytes(4)}),
                       B5 = enc_sig({enc_bytes(5)}), B8 = enc_sig({enc_bytes(8)});
constexpr EncSignature B2_T = enc_sig({enc_bytes(2), T}), B3_T = enc_sig({enc_bytes(3), T}),
                       B4_T = enc_sig({enc_bytes(4), T});

// Returns false so that a handler can report and fail in one statement.
bool report_count(CompileContext& ctx)
{
    report_error(ctx, ENC_COUNT_MSG);
    return false;
}

// The values are appended behind what command already holds, and the result is how many were
// given.
size_t read_list(CompileContext& ctx, std::vector<uint8_t>& command)
{
    return parse_byte_list(ctx, command, ctx.profile.enc_dialect.list_limit);
}

size_t row_text_limit(const CompileContext& ctx)
{
    // Without a selected row the limit is 0, which makes lom_bus_write refuse every list. A
    // negative limit is raised to 0 because the cast to size_t would turn it into a huge one.
    if (ctx.module_row < 0 || size_t(ctx.module_row) >= ctx.modules.size())
        return 0;
    return size_t(std::max(ctx.modules[size_t(ctx.module_row)].text_limit, 0));
}

// #E: 1 to 32 bytes.
bool lom_bytes_e(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule&)
{
    const size_t n = read_list(ctx, command);
    if (n < 1 || n > E_MOST)
        return report_count(ctx);
    return enc_append_command(ctx, command);
}

// A command the row takes with no parameters at all.
bool lom_refused_count(CompileContext& ctx, std::vector<uint8_t>&, const CommandRule&)
{
    // The table reaches this for #E on the rows that the rule before it leaves out, so the command
    // is known there but ends in a count error.
    return report_count(ctx);
}

// #IW: the first byte, the count of the others, the others (2 to the row's text limit given).
bool lom_bus_write(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule&)
{
    const size_t place = command.size();
    // The spare byte shifts the values by one place and so makes room for the count without moving
    // them later.
    command.push_back(0);
    const size_t n = read_list(ctx, command);
    if (n < 2 || n > row_text_limit(ctx) || command.size() > ctx.profile.enc_dialect.command_limit)
        return report_count(ctx);
    // The first value moves into the spare byte before its old place takes the count. Parameters
    // 5, 10, 20 are read as 0, 5, 10, 20 and become 5, 2, 10, 20.
    command[place] = command[place + 1];
    command[place + 1] = uint8_t(n - 1);
    return enc_append_command(ctx, command);
}

// #UL x, y <file>: a picture file behind the command; #UL x, y, width, height, rows: an inline
// bitmap of ((width + 7) / 8) x height bytes.
bool lom_picture(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule&)
{
    // Remembers where the parameters start, as the command's own bytes are already in front of
    // them.
    const size_t head = command.size();
    const size_t n = read_list(ctx, command);
    if (n == 2)
        return enc_picture_behind(ctx, command);
    // An inline bitmap needs its four leading values and at least one data byte. This test must
    // also come before width and height are read from the list.
    if (n <= 4 || command.size() > ctx.profile.enc_dialect.command_limit)
        return report_count(ctx);
    const size_t width = command[head + 2], height = command[head + 3];
    // Width 12 and height 3 need 2 x 3 = 6 data bytes, so n must be 10. A zero side asks for 0
    // bytes and never matches, since n is above 4 here.
    if (n - 4 != (width + 7) / 8 * height)
        return report_count(ctx);
    return enc_append_command(ctx, command);
}

constexpr CommandRule rule(char group, const char* seconds, EncSignature sig,
                           uint64_t only_rows = 0, uint64_t not_rows = 0)
{
    return CommandRule{group, seconds, sig, only_rows, not_rows};
}
constexpr CommandRule one(char group, EncSignature sig, uint64_t not_rows = 0)
{
    return rule(group, nullptr, sig, 0, not_rows);
}
constexpr CommandRule special(char group, const char* seconds, EncHandler handler,
                              uint64_t only_rows = 0, uint64_t not_rows = 0)
{
    // The signature stays empty because the handler reads and checks the parameters.
    return CommandRule{group, seconds, NONE, only_rows, not_rows, handler};
}
// The group's command when the next character is none of its second letters.
constexpr CommandRule other(char group, EncSignature sig)
{
    CommandRule r = rule(group, nullptr, sig);
    // Lets B take 8 bytes with L, O, R or U behind it and 2 bytes otherwise.
    r.other_second = true;
    return r;
}

// Order counts within a group: the #E rule with row limits must stand before the unlimited one,
// which would otherwise catch every row. Letters in one string share a signature and row limits,
// so a letter that differs in either needs its own rule.
constexpr auto LOM_COMMANDS = std::to_array<CommandRule>({
    one('!', B1),
    one('+', B1),
    rule('&', "E", B5),
    one('?', NONE),
    rule('A', "LS", B1, RY),
    rule('B', "LORU", B8),
    other('B', B2),
    rule('C', "BR", NONE, 0, SMALL),
    rule('C', "K", B2, 0, SMALL),
    rule('C', "S", B4, 0, SMALL),
    rule('D', "AEILS", NONE),
    rule('D', "CNR", NONE, 0, NO_DIRECT),
    rule('D', "KX", B1, RY),
    special('E', nullptr, lom_bytes_e, 0, RY | L416),
    special('E', nullptr, lom_refused_count),
    rule('F', "T", B1),
    other('F', B3),
    one('G', B4),
    one('H', B4),
    rule('I', "R", B2, BUS),
    special('I', "W", lom_bus_write, BUS),
    one('J', B1, RY),
    rule('K', "ADS", B1),
    one('L', B2),
    one('O', B2),
    one('P', B2),
    rule('M', "AJ", B3),
    rule('M', "NPT", B1),
    rule('N', "AINPS", NONE, 0, SMALL),
    rule('N', "M", B1, 0, SMALL),
    rule('N', "HV", B3_T, 0, SMALL),
    rule('Q', "CZ", B1),
    rule('Q', "D", B4),
    rule('Q', "M", B1, 0, SMALL),
    rule('R', "ILNRS", B4),
    rule('R', "JMO", B5),
    special('S', nullptr, enc_send_bytes),
    rule('T', "AIMS", B1, 0, RY),
    rule('T', "HV", B4_T, 0, RY),
    rule('T', "PRW", NONE, 0, RY),
    rule('U', "E", B3),
    special('U', "L", lom_picture),
    one('V', B1),
    one('X', B1),
    one('W', B2),
    rule('Y', "AILR", B1),
    rule('Y', "M", B1, L416),
    rule('Y', "W", B2),
    rule('Z', "LMORUZ", B2_T),
    rule('Z', "T", enc_sig({enc_min_bytes(1)})),
});

// The starts 0, 256 and 512 divide the LOM_MACRO_ENTRIES directory into three blocks of 256, so a
// change to one has to fit the others and that total.
constexpr auto LOM_MACRO_KINDS = std::to_array<MacroKind>({
    {"Macro", 0, -1, 255, LOM_MACRO_NUMBERED},
    {"TouchMacro", 256, -1, 255, LOM_MACRO_TOUCH},
    {"PortMacro", 512, -1, 255, LOM_MACRO_PORT},
});

// Catches a kind added to only one of the enum and the table. It compares the count alone, so the
// order must be kept by hand.
static_assert(LOM_MACRO_KINDS.size() == LOM_MACRO_PORT + 1);

}  // namespace

std::span<const CommandRule> lom_commands()
{
    return LOM_COMMANDS;
}

std::span<const MacroKind> lom_macro_kinds()
{
    return LOM_MACRO_KINDS;
}
