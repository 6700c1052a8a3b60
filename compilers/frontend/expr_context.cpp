/*
 * Runs the expression evaluator on the line a compile is working on. Each entry loads line, cursor
 * and settings from the context into the state, lets the evaluator work, then copies the cursor
 * back. The state is created once per context, so constants survive from line to line.
 */
#include "frontend/expr_context.h"

#include <algorithm>

#include "frontend/compiler_profile.h"
#include "frontend/report.h"

ExprState& expr_context_begin(CompileContext& ctx)
{
    // Setting up again would reset the constants defined by earlier lines.
    if (!ctx.expr) {
        ctx.expr = std::make_unique<ExprStage>();
        expr_state_init(ctx.expr->state, *ctx.profile.expr_build);
        if (ctx.profile.expr_resources)
            ctx.expr->resources = ctx.profile.expr_resources(ctx);
        // A borrowed pointer; the stage beside it keeps ownership.
        ctx.expr->state.resources = ctx.expr->resources.get();
        // The stage lives in the context: its errors are the context's for good.
        ctx.expr->state.report = [&ctx](const std::string& message) { report_error(ctx, message); };
    }
    // Everything from here on is refreshed at each call, as these settings can change between
    // lines.
    ExprState& s = ctx.expr->state;
    s.markup = (ctx.profile.markup_rows & row_bit(ctx.module_row)) != 0 ? ctx.profile.row_markup
                                                                        : s.build->text.markup;
    s.codes.selected = ctx.settings.code_table & 255;
    s.current_page = ctx.current_page;
    expr_set_line(s, ctx.line);
    // expr_set_line cuts the line at a zero byte, so the context's cursor may lie behind the new
    // end: cursor 8 becomes 6 when the cut leaves 6 characters.
    s.cursor.pos = std::min(ctx.cursor, s.cursor.line.size());
    return s;
}

void expr_context_done(CompileContext& ctx, const ExprState& state)
{
    ctx.cursor = state.cursor.pos;
}

int32_t expr_context_parameter(CompileContext& ctx)
{
    ExprState& s = expr_context_begin(ctx);
    int32_t v = evaluate_parameter(s);
    expr_context_done(ctx, s);
    return v;
}

void expr_context_constant_line(CompileContext& ctx)
{
    ExprState& s = expr_context_begin(ctx);
    expr_constant_line(s);
    expr_context_done(ctx, s);
}

void expr_context_info(CompileContext& ctx, ReportMask mask)
{
    ExprState& s = expr_context_begin(ctx);
    info_statement(s, [&ctx, mask](std::string_view text) { report_output(ctx, text, mask); });
    expr_context_done(ctx, s);
}

void expr_context_string_constant(CompileContext& ctx, const std::string& name,
                                  const ExprContextTextReader& read_text)
{
    ExprState& s = expr_context_begin(ctx);
    // The position goes to the context before read_text runs and is fetched back afterwards, so
    // both sides continue where the other stopped.
    strconst_define_text(s, name, [&ctx, &read_text](ExprState& state) {
        expr_context_done(ctx, state);
        std::string text = read_text ? read_text(ctx) : std::string();
        state.cursor.pos = std::min(ctx.cursor, state.cursor.line.size());
        return text;
    });
    expr_context_done(ctx, s);
}
