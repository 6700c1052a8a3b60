/*
 * Turns the compiler's own setting lines into fields of ctx.settings, which later picture and
 * instrument keywords read. Handlers walk the line through ctx.cursor, so values must be taken in
 * source order. MAXSIZE needs a selected module, and selecting one sets the size limits anew, so a
 * MAXSIZE counts only for the module line before it.
 */
#include "zolttft/tft_keywords.h"

#include <algorithm>

#include "frontend/line_dispatch.h"
#include "frontend/line_hooks.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "zolttft/tft_rows.h"

namespace {

// The next value behind one separator character; false (the message reported) at the end.
bool next_value(CompileContext& ctx, int32_t& value, const char* missing)
{
    if (ctx.at_end()) {
        report_error(ctx, missing);
        return false;
    }
    // Steps over one character without looking at it, so any separator works, not just a comma.
    ++ctx.cursor;
    value = line_evaluate_parameter(ctx);
    return true;
}

}  // namespace

void kw_max_size(CompileContext& ctx, const KeywordEntry&)
{
    source_skip_word(ctx);
    int32_t x = 0, y = 0;
    if (!next_value(ctx, x, "missing maxX,maxY values") ||
        !next_value(ctx, y, "missing maxY value"))
        return;
    // The row is used as an index just below, so a missing module has to stop here.
    if (ctx.module_row < 0 || size_t(ctx.module_row) >= ctx.modules.size()) {
        report_error(ctx, ctx.profile.no_module_msg);
        return;
    }
    const int32_t width = ctx.modules[size_t(ctx.module_row)].width;
    if (x < 1 || x > width || y < 1 || y > width) {
        report_error(ctx, text_format("wrong values (allowed 1..%d) !", width));
        return;
    }
    // Settings are touched only after both values pass, so a rejected line keeps the old limits.
    KeywordSettings& s = ctx.settings;
    s.max_width = x;
    s.max_height = y;
    s.max_keep_aspect = 1;
    int32_t keep = 1;
    // Only an explicit 0 releases the aspect ratio; a missing third value, or one such as 2, keeps
    // it.
    if (!ctx.at_end() && next_value(ctx, keep, "missing parameter") && keep == 0)
        s.max_keep_aspect = 0;
}

void kw_max_color_depth(CompileContext& ctx, const KeywordEntry&)
{
    int32_t depth = 0;
    if (!keyword_parameter(ctx, depth))
        return;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16) {
        report_error(ctx, "wrong parameter (allowed 1,4,8,16) !");
        return;
    }
    ctx.settings.max_color_depth = depth;
}

void kw_disable_big_images(CompileContext& ctx, const KeywordEntry&)
{
    int32_t kb = 0;
    if (!keyword_parameter(ctx, kb))
        return;
    // Multiplied in 64 bits and clamped: 3000000 KB would be 3072000000 bytes, beyond int32_t, and
    // becomes INT32_MAX.
    ctx.settings.dummy_size_limit =
        int32_t(std::clamp<int64_t>(int64_t(kb) * 1024, INT32_MIN, INT32_MAX));
    // The default stands when the line ends here; otherwise the quoted letters replace it, cut to
    // 255 characters.
    ctx.settings.dummy_kinds = "FPBAI";
    if (ctx.at_end())
        return;
    std::string kinds;
    source_quoted_text(ctx, kinds);
    ctx.settings.dummy_kinds = kinds.substr(0, 255);
}

void kw_instrument_params(CompileContext& ctx, const KeywordEntry&)
{
    source_skip_word(ctx);
    // Ending early leaves the remaining values alone: two given values change only the first two.
    for (int32_t& param : ctx.settings.instrument_params) {
        if (ctx.at_end())
            break;
        ++ctx.cursor;
        param = line_evaluate_parameter(ctx);
        source_skip_word(ctx);
    }
}

// Indexes the module table unchecked, so module_row must already be valid. The aspect setting is
// not reset.
void tft_module_selected(CompileContext& ctx)
{
    const ModuleInfo& row = ctx.modules[size_t(ctx.module_row)];
    ctx.settings.max_width = row.width;
    ctx.settings.max_height = row.height;
    ctx.settings.x_area_start = tft_row(ctx.module_row).x_area_start;
}
