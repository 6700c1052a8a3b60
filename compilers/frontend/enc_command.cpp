// Encoding one display-command line.
#include "frontend/enc_command.h"

#include <cstdio>

#include "frontend/compiler_profile.h"
#include "frontend/enc_bytes.h"
#include "frontend/macro_directory.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "platform/ascii.h"

namespace {

constexpr uint8_t ESC = 0x1B;

bool holds(const char* letters, char c)
{
    for (const char* p = letters; *p; ++p)
        if (*p == c)
            return true;
    return false;
}

int32_t text_limit(const CompileContext& ctx)
{
    return ctx.module_row >= 0 ? ctx.modules[size_t(ctx.module_row)].text_limit : 0;
}

// Send bytes: inline bytes (1..255) with their count, and/or a file's bytes in pieces.
bool send_bytes(CompileContext& ctx, std::vector<uint8_t>& command, char second)
{
    size_t head = command.size();
    command.push_back(0);
    size_t given = parse_byte_list(ctx, command, ctx.profile.enc_dialect.list_limit);
    bool file = ctx.at() == '<';
    if (given > ENC_SEND_PIECE || (given == 0 && !file)) {
        report_error(ctx, ENC_COUNT_MSG);
        return false;
    }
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
    return embed_file_bytes(ctx, path, second);
}

// A picture command: x and y, then the picture file's data stored behind the command.
bool picture(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule& rule)
{
    if (!ctx.profile.picture_data) {
        report_error(ctx, ENC_INVALID_MSG);
        return false;
    }
    size_t given = parse_byte_list(ctx, command, ctx.profile.enc_dialect.list_limit);
    if (given != size_t(rule.count)) {
        report_error(ctx, ENC_COUNT_MSG);
        return false;
    }
    if (!enc_append_command(ctx, command))
        return false;
    std::string path;
    if (!source_file_name(ctx, path))
        return false;
    int32_t before = ctx.image.length;
    bool stored = ctx.profile.picture_data(ctx, path);
    macro_grow(ctx, ctx.image.length - before);
    return stored;
}

// The parameters of the fixed-count, open-count and text forms; false: wrong count.
bool parameters(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule& rule)
{
    const EncDialect& dialect = ctx.profile.enc_dialect;
    size_t want = size_t(rule.count);
    if (rule.params == EncParams::TEXT) {
        if (parse_byte_list(ctx, command, want) != want)
            return false;
        size_t text = parse_string_tail(ctx, command, dialect.list_limit);
        return text <= size_t(text_limit(ctx));
    }
    size_t given = parse_byte_list(ctx, command, dialect.list_limit);
    return rule.params == EncParams::AT_LEAST ? given >= want : given == want;
}

}  // namespace

const CommandRule* enc_find_command(std::span<const CommandRule> table, char group, char second,
                                    int row, bool& has_second)
{
    has_second = false;
    for (const CommandRule& rule : table)
        if (rule.group == group && rule.seconds)
            has_second = true;
    for (const CommandRule& rule : table) {
        if (rule.group != group || bool(rule.seconds) != has_second)
            continue;
        if (has_second && !holds(rule.seconds, second))
            continue;
        if (rows_allow(rule.only_rows, rule.not_rows, row))
            return &rule;
    }
    return nullptr;
}

bool enc_append_command(CompileContext& ctx, std::span<const uint8_t> command)
{
    return macro_append(ctx, command, FLASH_OVERFLOW_MSG);
}

bool embed_file_bytes(CompileContext& ctx, const std::string& path, char second)
{
    FILE* file = ctx.io.open_file ? ctx.io.open_file(path, "rb") : nullptr;
    if (!file) {
        report_error(ctx, text_format("Cannot Open File <%s> !", path.c_str()));
        return false;
    }
    bool ok = true;
    uint8_t piece[4 + ENC_SEND_PIECE];
    piece[0] = ESC;
    piece[1] = 'S';
    piece[2] = uint8_t(second);
    for (;;) {
        size_t n = std::fread(piece + 4, 1, ENC_SEND_PIECE, file);
        if (n == 0)
            break;
        piece[3] = uint8_t(n);
        if (!enc_append_command(ctx, std::span<const uint8_t>(piece, 4 + n))) {
            ok = false;
            break;
        }
    }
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
    switch (rule->params) {
    case EncParams::SEND_BYTES: return send_bytes(ctx, command, written);
    case EncParams::PICTURE: return picture(ctx, command, *rule);
    default: break;
    }
    if (!parameters(ctx, command, *rule) ||
        command.size() > ctx.profile.enc_dialect.command_limit) {
        report_error(ctx, ENC_COUNT_MSG);
        return false;
    }
    return enc_append_command(ctx, command);
}
