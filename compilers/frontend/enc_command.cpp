// Encoding one display-command line.
#include "frontend/enc_command.h"

#include <algorithm>
#include <cstdio>

#include "frontend/compiler_profile.h"
#include "frontend/enc_bytes.h"
#include "frontend/macro_directory.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "platform/ascii.h"

namespace {

// Builds the bytes of one display-command line and hands them to macro_append. enc_display_command
// collects ESC and the command letters, enc_find_command picks the rule that fits them and the
// selected module row, and then either the rule's signature is read step by step or its special
// handler takes over. The parameters are gathered in a local vector and checked first, so a wrong
// parameter count leaves the macro as it was. The readers share the context's cursor, so they must
// be called in the order the items stand on the line.
constexpr uint8_t ESC = 0x1B;

// The closing zero is not compared, so a c of 0 never matches. letters must not be null; callers
// test any_second first because such a rule may have no letters.
bool holds(const char* letters, char c)
{
    for (const char* p = letters; *p; ++p)
        if (*p == c)
            return true;
    return false;
}

// Without a selected row the result is 0, and a TEXT step without its own count then rejects even
// an empty text, whose closing zero already counts as 1.
int32_t text_limit(const CompileContext& ctx)
{
    return ctx.module_row >= 0 ? ctx.modules[size_t(ctx.module_row)].text_limit : 0;
}

bool report_count(CompileContext& ctx)
{
    report_error(ctx, ENC_COUNT_MSG);
    return false;
}

// The items of one step; limit is how many its reader takes at most.
bool read_step(CompileContext& ctx, std::vector<uint8_t>& command, const EncStep& step,
               size_t limit)
{
    switch (step.kind) {
    case EncStepKind::BYTES: return parse_byte_list(ctx, command, limit) == step.count;
    case EncStepKind::MIN_BYTES: return parse_byte_list(ctx, command, limit) >= step.count;
    case EncStepKind::WORDS: return parse_word_list(ctx, command, limit) == step.count;
    case EncStepKind::LONGS: return parse_long_list(ctx, command, limit) == step.count;
    case EncStepKind::TEXT: {
        const size_t text = parse_string_tail(ctx, command, ctx.profile.enc_dialect.list_limit);
        // The length compared includes the closing zero, so a limit of 20 leaves 19 characters.
        // The max keeps a negative row limit from turning into a huge size_t.
        return text <= (step.count ? size_t(step.count) : size_t(std::max(text_limit(ctx), 0)));
    }
    }
    return false;
}

}  // namespace

const CommandRule* enc_find_command(std::span<const CommandRule> table, char group, char second,
                                    int row, bool& has_second)
{
    has_second = false;
    bool named = false;  // second is one of the group's second letters
    for (const CommandRule& rule : table) {
        // Module rows are ignored in this pass: a group counts as having second letters even if
        // the selected row allows none of those rules.
        if (rule.group != group || !(rule.seconds || rule.any_second))
            continue;
        has_second = true;
        named = named || rule.any_second || holds(rule.seconds, second);
    }
    // An unlisted second character may belong to the parameters. Clearing has_second tells the
    // caller to leave it at the cursor. A letter that is listed, but only for other rows, does not
    // get here and ends in nullptr.
    if (has_second && !named) {
        for (const CommandRule& rule : table) {
            if (rule.group == group && rule.other_second &&
                rows_allow(rule.only_rows, rule.not_rows, row)) {
                has_second = false;
                return &rule;
            }
        }
    }
    for (const CommandRule& rule : table) {
        if (rule.group != group || (bool(rule.seconds) || rule.any_second) != has_second)
            continue;
        if (has_second && !rule.any_second && !holds(rule.seconds, second))
            continue;
        if (rows_allow(rule.only_rows, rule.not_rows, row))
            return &rule;
    }
    return nullptr;
}

bool enc_read_steps(CompileContext& ctx, std::vector<uint8_t>& command, const EncSignature& sig,
                    size_t first, size_t last)
{
    const size_t list_limit = ctx.profile.enc_dialect.list_limit;
    if (sig.count == 0)  // no parameters: the list must be empty
        return first > 0 || parse_byte_list(ctx, command, list_limit) == 0;
    for (size_t i = first; i < last && i < sig.count; ++i) {
        const EncStep& step = sig.steps[i];
        // Only the last step reads past its count, so that surplus items are noticed. With BYTES 2
        // then WORDS 1, "1,2,300" passes, while "1,2,300,4" gives the word step two values and
        // fails. Earlier steps stop at their count and leave the rest to the next one.
        const bool open = i + 1 == sig.count && !step.bounded && step.kind != EncStepKind::TEXT;
        if (!read_step(ctx, command, step, open ? list_limit : step.count))
            return false;
    }
    return true;
}

bool enc_send_bytes(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule&)
{
    // A file's pieces repeat the command's letters.
    const std::vector<uint8_t> lead = command;
    const size_t head = command.size();
    // Placeholder for the count, which is known only after the list has been read.
    command.push_back(0);
    const size_t given = parse_byte_list(ctx, command, ctx.profile.enc_dialect.list_limit);
    const bool file = ctx.at() == '<';
    if (given > ENC_SEND_PIECE || (given == 0 && !file))
        return report_count(ctx);
    if (given > 0) {
        command[head] = uint8_t(given);
        if (!enc_append_command(ctx, command))
            return false;
    }
    if (!file)
        return true;
    std::string path;
    if (!source_file_name(ctx, path))
        return false;
    return embed_file_pieces(ctx, path, lead, ctx.profile.enc_dialect.file_piece);
}

bool enc_counted_list(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule& rule)
{
    const EncSignature& sig = rule.sig;
    // Stopping before the last step keeps these steps bounded; with a single step nothing is read
    // here.
    if (sig.count == 0 || !enc_read_steps(ctx, command, sig, 0, sig.count - 1u))
        return report_count(ctx);
    const size_t head = command.size();
    command.push_back(0);
    const EncStep& last = sig.steps[sig.count - 1u];
    const size_t limit = ctx.profile.enc_dialect.list_limit;
    const size_t items = last.kind == EncStepKind::WORDS ? parse_word_list(ctx, command, limit)
                                                         : parse_byte_list(ctx, command, limit);
    if (items < 1 || items > 255 || command.size() > ctx.profile.enc_dialect.command_limit)
        return report_count(ctx);
    // Counts items, not bytes: three words store 3, followed by six bytes.
    command[head] = uint8_t(items);
    return enc_append_command(ctx, command);
}

bool enc_picture(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule& rule)
{
    if (!ctx.profile.picture_data) {
        report_error(ctx, ENC_INVALID_MSG);
        return false;
    }
    if (!enc_read_steps(ctx, command, rule.sig, 0, rule.sig.count))
        return report_count(ctx);
    return enc_picture_behind(ctx, command);
}

// The profile's picture_data must be set, as it is called here without a test.
bool enc_picture_behind(CompileContext& ctx, std::span<const uint8_t> command)
{
    if (!enc_append_command(ctx, command))
        return false;
    std::string path;
    if (!source_file_name(ctx, path))
        return false;
    // Taken after the command was appended, so that macro_grow receives only the bytes the picture
    // added, even when storing it failed.
    int32_t before = ctx.image.length;
    bool stored = ctx.profile.picture_data(ctx, path);
    macro_grow(ctx, ctx.image.length - before);
    return stored;
}

bool enc_append_command(CompileContext& ctx, std::span<const uint8_t> command)
{
    return macro_append(ctx, command);
}

bool embed_file_pieces(CompileContext& ctx, const std::string& path, std::span<const uint8_t> lead,
                       size_t piece)
{
    FILE* file = ctx.io.open_file ? ctx.io.open_file(path, "rb") : nullptr;
    if (!file) {
        report_error(ctx, text_format("Cannot Open File <%s> !", path.c_str()));
        return false;
    }
    // The count has one byte, hence at most 256. A 600-byte file in pieces of 256 gives counts 0,
    // 0 and 88; an empty file appends nothing and succeeds.
    piece = std::clamp<size_t>(piece, 1, 256);
    std::vector<uint8_t> command(lead.begin(), lead.end());
    const size_t head = command.size();
    command.resize(head + 1 + piece);
    bool ok = true;
    for (;;) {
        size_t n = std::fread(command.data() + head + 1, 1, piece, file);
        if (n == 0)
            break;
        command[head] = uint8_t(n);  // a piece of 256 bytes has the count 0
        if (!enc_append_command(ctx, std::span<const uint8_t>(command.data(), head + 1 + n))) {
            ok = false;
            break;
        }
    }
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. Pieces
    // appended before the error stay in the macro.
    if (ok && std::ferror(file)) {
        report_error(ctx, text_format("Cannot Open File <%s> !", path.c_str()));
        ok = false;
    }
    std::fclose(file);
    return ok;
}

bool enc_display_command(CompileContext& ctx)
{
    std::vector<uint8_t> command{ESC};
    source_skip_blanks(ctx);
    char group = ascii_upper(char(ctx.at()));
    if (!ctx.at_end())
        ++ctx.cursor;
    command.push_back(uint8_t(group));
    source_skip_blanks(ctx);
    // The second letter is matched in upper case but stored as written: "ga" starts the command
    // with 1B 47 61.
    char written = char(ctx.at());
    bool has_second = false;
    const CommandRule* rule = enc_find_command(
        ctx.profile.commands, group, ascii_upper(char(ctx.at())), ctx.module_row, has_second);
    if (has_second && !ctx.at_end()) {
        ++ctx.cursor;
        command.push_back(uint8_t(written));
    }
    if (!rule || group == 0) {
        report_error(ctx, ENC_INVALID_MSG);
        return false;
    }
    // A special handler reads the parameters and appends the command itself; it receives only ESC
    // and the letters.
    if (rule->special)
        return rule->special(ctx, command, *rule);
    if (!enc_read_steps(ctx, command, rule->sig, 0, rule->sig.count) ||
        command.size() > ctx.profile.enc_dialect.command_limit)
        return report_count(ctx);
    ++ctx.macro.commands;
    return enc_append_command(ctx, command);
}
