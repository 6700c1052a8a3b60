// The front end's entry points into the expression stage (expr_context.h).
#include "frontend/line_hooks.h"

#include "frontend/compiler_profile.h"
#include "frontend/enc_bytes.h"
#include "frontend/expr_context.h"
#include "frontend/report.h"

int32_t line_evaluate_parameter(CompileContext& ctx)
{
    return expr_context_parameter(ctx);
}

void line_info_statement(CompileContext& ctx)
{
    expr_context_info(ctx, REPORT_ALL);
}

void line_constant(CompileContext& ctx)
{
    expr_context_constant_line(ctx);
}

// The text behind the '=' is a byte list read as a text (trailing zero, CR and LF bytes
// dropped).
void line_string_constant(CompileContext& ctx, const std::string& name)
{
    expr_context_string_constant(ctx, name, [](CompileContext& c) {
        std::vector<uint8_t> text;
        parse_string_tail(c, text, c.profile.enc_dialect.list_limit);
        return std::string(text.begin(), text.end() - 1);
    });
}

void line_code_definition(CompileContext& ctx)
{
    if (ctx.profile.code_definition)
        ctx.profile.code_definition(ctx);
    else
        report_error(ctx, "Unknown Command !");
}
