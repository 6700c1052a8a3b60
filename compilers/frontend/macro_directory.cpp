// Macro headers, bodies and the macro directory.
#include "frontend/macro_directory.h"

#include <algorithm>

#include "frontend/enc_bytes.h"
#include "frontend/expr_context.h"
#include "frontend/line_dispatch.h"
#include "frontend/macro_export.h"
#include "frontend/report.h"

namespace {

// Both vectors grow together, so an index valid in one is valid in the other. Recording group 3
// first gives them four elements, with 0 to 2 at zero. A negative group is not counted.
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

MacroEntry* entry_of(CompileContext& ctx, const MacroKind& kind, int32_t page, int32_t number)
{
    // A kind with pages 0 still has page 0.
    if (page < 0 || page >= std::max(kind.pages, 1))
        return nullptr;
    // Each page takes largest + 1 entries: with base 100, largest 255, page 2 and number 5 the
    // index is 100 + 2 * 256 + 5 = 617. The number is not checked against largest here; a greater
    // one would land on the next page, so macro_open_numbered checks it first. The 64-bit sum
    // avoids overflow before the range test.
    int64_t index = int64_t(kind.base) + int64_t(page) * (int64_t(kind.largest) + 1) + number;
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
    // A macro still open because it was empty is dropped here. The kind must be set after this
    // reset, since macro_open_numbered and macro_begin read it from ctx.macro.
    ctx.macro = OpenMacro{};
    if (entry.arg < 0 || size_t(entry.arg) >= ctx.profile.macro_kinds.size())
        return;
    ctx.macro.kind = entry.arg;
    const MacroKind& kind = ctx.profile.macro_kinds[size_t(entry.arg)];
    // A fixed number of 0 or more opens that macro without reading the line; a negative one means
    // the number follows the keyword.
    if (kind.fixed < 0)
        macro_open_numbered(ctx, kind.largest);
    else
        macro_begin(ctx, kind.fixed);
}

bool macro_open_numbered(CompileContext& ctx, int32_t largest)
{
    // Cleared first, so that each early return leaves no macro open.
    ctx.macro.number = -1;
    const bool paged = ctx.macro.kind >= 0 &&
                       size_t(ctx.macro.kind) < ctx.profile.macro_kinds.size() &&
                       ctx.profile.macro_kinds[size_t(ctx.macro.kind)].pages > 1;
    int32_t number = 0;
    // A page in square brackets may follow the number of a paged kind.
    expr_context_begin(ctx).page_suffix = paged;
    const bool given = keyword_parameter(ctx, number, "there is no Macronumber !");
    // The flag is cleared before the result is tested, so a missing number cannot leave page
    // suffixes enabled for later expressions.
    expr_context_begin(ctx).page_suffix = false;
    if (!given)
        return false;
    const int32_t page = paged ? enc_page_suffix(ctx) : 0;
    if (number < 0 || number > largest) {
        report_error(ctx,
                     text_format("Macronumber %d is wrong, (allowed: 0..%d) !", number, largest));
        return false;
    }
    return macro_begin(ctx, number, page);
}

bool macro_begin(CompileContext& ctx, int32_t number, int32_t page)
{
    ctx.macro.number = -1;
    ctx.macro.page = page;
    ctx.macro.length = 0;
    ctx.macro.commands = 0;
    // This start is provisional: macro_append and macro_grow set it again at the first byte, as
    // other data may be stored before that.
    ctx.macro.start = ctx.image.length;
    ctx.current_page = page;
    if (ctx.module_row < 0) {
        report_error(ctx, ctx.profile.no_module_msg);
        return false;
    }
    if (ctx.macro.kind < 0 || size_t(ctx.macro.kind) >= ctx.profile.macro_kinds.size())
        return false;
    const MacroEntry* entry =
        entry_of(ctx, ctx.profile.macro_kinds[size_t(ctx.macro.kind)], page, number);
    if (!entry)
        return false;
    // The entry recorded first is kept; a duplicate header opens nothing.
    if (entry->defined()) {
        report_error(
            ctx, page != 0 ? text_format("Macronumber %d in Page %d already exists !", number, page)
                           : text_format("Macronumber %d already exists !", number));
        return false;
    }
    // Only now does the macro count as open, after all the checks have passed.
    ctx.macro.number = number;
    return true;
}

bool macro_close(CompileContext& ctx)
{
    // Reset before the early return, so it also applies when nothing is recorded. ctx.macro.page
    // is kept, so an empty macro that stays open is still recorded on its own page.
    ctx.current_page = 0;
    const MacroKind* kind = macro_open_kind(ctx);
    if (!kind || ctx.macro.length <= 0)
        return false;
    // This is a reference into ctx.macro, so its values must be used before the resets below.
    const OpenMacro& m = ctx.macro;
    if (ctx.profile.macro_statistics) {
        report_output(ctx,
                      m.page == 0 ? text_format("%s: %3d, %3d commands,%6d bytes\r\n", kind->name,
                                                m.number, m.commands, m.length)
                                  : text_format("%s: %3d[%d], %3d commands,%6d bytes\r\n",
                                                kind->name, m.number, m.page, m.commands, m.length),
                      REPORT_ALL);
    }
    // A limit of 0 or less switches the check off.
    const int32_t limit = ctx.profile.macro_length_limit;
    if (limit > 0 && m.length > limit) {
        // Its entry could not hold the length: refused rather than stored wrong.
        report_error(ctx, text_format("%s %d is too long (%d bytes, allowed %d) !", kind->name,
                                      m.number, m.length, limit));
        ctx.macro = OpenMacro{};
        return false;
    }
    MacroEntry* entry = entry_of(ctx, *kind, m.page, m.number);
    if (entry)
        *entry = MacroEntry{m.start, m.length};
    const int32_t align = std::max(ctx.profile.macro_align, 1);
    // The counters take the length rounded up to the alignment, while the entry keeps the real
    // one: 10 bytes at alignment 4 count as 13 / 4 * 4 = 12.
    add_to_group(ctx.macros.stats, kind->group, (m.length + align - 1) / align * align);
    if (ctx.macros.exports.mode != 0) {
        std::span<const uint8_t> body = ctx.image.bytes.view(size_t(m.start), size_t(m.length));
        macro_export(ctx, *kind, m.number, m.page, body);
    }
    ctx.macro = OpenMacro{};
    // Padding comes after the entry and the export, so neither includes it.
    flash_align(ctx, align);
    return true;
}

bool macro_append(CompileContext& ctx, std::span<const uint8_t> bytes,
                  std::string_view overflow_msg)
{
    // The image end is read before appending: if it is 1000, a first block of 3 bytes starts at
    // 1000, not at 1003.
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
    // Here the bytes are already stored, so the start is found by going back: an image end of 1003
    // and n = 3 give 1000.
    if (ctx.macro.length == 0)
        ctx.macro.start = ctx.image.length - n;
    ctx.macro.length += n;
}
