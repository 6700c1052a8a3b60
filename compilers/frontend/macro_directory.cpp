// Macro headers, bodies and the macro directory.
#include "frontend/macro_directory.h"

#include "frontend/line_dispatch.h"
#include "frontend/macro_export.h"
#include "frontend/report.h"

namespace {

void add_to_group(MacroStats& stats, int32_t group, int32_t bytes)
{
    if (group < 0)
        return;
    if (stats.count.size() <= size_t(group)) {
        stats.count.resize(size_t(group) + 1, 0);
        stats.bytes.resize(size_t(group) + 1, 0);
    }
    ++stats.count[size_t(group)];
    stats.bytes[size_t(group)] += bytes;
}

int32_t group_value(const std::vector<int32_t>& values, int32_t group)
{
    return group >= 0 && size_t(group) < values.size() ? values[size_t(group)] : 0;
}

MacroEntry* entry_of(CompileContext& ctx, const MacroKind& kind, int32_t number)
{
    int64_t index = int64_t(kind.base) + number;
    if (index < 0 || size_t(index) >= ctx.image.macros.size())
        return nullptr;
    return &ctx.image.macros[size_t(index)];
}

}  // namespace

int32_t macro_group_count(CompileContext& ctx, int32_t group)
{
    return group_value(ctx.macros.stats.count, group);
}

int32_t macro_group_bytes(CompileContext& ctx, int32_t group)
{
    return group_value(ctx.macros.stats.bytes, group);
}

const MacroKind* macro_open_kind(const CompileContext& ctx)
{
    int32_t kind = ctx.macro.kind;
    if (ctx.macro.number < 0 || kind < 0 || size_t(kind) >= ctx.profile.macro_kinds.size())
        return nullptr;
    return &ctx.profile.macro_kinds[size_t(kind)];
}

void kw_macro_header(CompileContext& ctx, const KeywordEntry& entry)
{
    ctx.macro = OpenMacro{};
    if (entry.arg < 0 || size_t(entry.arg) >= ctx.profile.macro_kinds.size())
        return;
    ctx.macro.kind = entry.arg;
    const MacroKind& kind = ctx.profile.macro_kinds[size_t(entry.arg)];
    if (kind.fixed < 0)
        macro_open_numbered(ctx, kind.largest);
    else
        macro_begin(ctx, kind.fixed);
}

bool macro_open_numbered(CompileContext& ctx, int32_t largest)
{
    ctx.macro.number = -1;
    int32_t number = 0;
    if (!keyword_parameter(ctx, number, "there is no Macronumber !"))
        return false;
    if (number < 0 || number > largest) {
        report_error(ctx,
                     text_format("Macronumber %d is wrong, (allowed: 0..%d) !", number, largest));
        return false;
    }
    return macro_begin(ctx, number);
}

bool macro_begin(CompileContext& ctx, int32_t number)
{
    ctx.macro.number = -1;
    ctx.macro.length = 0;
    ctx.macro.start = ctx.image.length;
    if (ctx.module_row < 0) {
        report_error(ctx, ctx.profile.no_module_msg);
        return false;
    }
    if (ctx.macro.kind < 0 || size_t(ctx.macro.kind) >= ctx.profile.macro_kinds.size())
        return false;
    const MacroEntry* entry =
        entry_of(ctx, ctx.profile.macro_kinds[size_t(ctx.macro.kind)], number);
    if (!entry)
        return false;
    if (entry->defined()) {
        report_error(ctx, text_format("Macronumber %d already exists !", number));
        return false;
    }
    ctx.macro.number = number;
    return true;
}

bool macro_close(CompileContext& ctx)
{
    const MacroKind* kind = macro_open_kind(ctx);
    if (!kind || ctx.macro.length <= 0)
        return false;
    MacroEntry* entry = entry_of(ctx, *kind, ctx.macro.number);
    if (entry)
        *entry = MacroEntry{ctx.macro.start, ctx.macro.length};
    add_to_group(ctx.macros.stats, kind->group, ctx.macro.length);
    if (ctx.macros.exports.mode != 0) {
        std::span<const uint8_t> body(ctx.image.bytes.data() + ctx.macro.start,
                                      size_t(ctx.macro.length));
        macro_export(ctx, *kind, ctx.macro.number, body);
    }
    ctx.macro = OpenMacro{};
    return true;
}

bool macro_append(CompileContext& ctx, std::span<const uint8_t> bytes,
                  std::string_view overflow_msg)
{
    int32_t at = ctx.image.length;
    if (!flash_append_checked(ctx, bytes, overflow_msg))
        return false;
    if (ctx.macro.length == 0)
        ctx.macro.start = at;
    ctx.macro.length += int32_t(bytes.size());
    return true;
}

void macro_grow(CompileContext& ctx, int32_t n)
{
    if (n <= 0)
        return;
    if (ctx.macro.length == 0)
        ctx.macro.start = ctx.image.length - n;
    ctx.macro.length += n;
}
