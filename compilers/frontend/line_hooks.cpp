// The front end's entry points into the expression stage (expr_context.h).
#include "line_hooks.h"

#include "expr_context.h"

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

// The text behind the '=' is a byte list; until the display-command encoder provides its
// reader the constant is defined with an empty text.
void line_string_constant(CompileContext& ctx, const std::string& name)
{
    expr_context_string_constant(ctx, name, nullptr);
}

void line_code_definition(CompileContext&) {}
