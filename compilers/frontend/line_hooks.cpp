// The front end's entry points into the expression stage. Until that stage is linked in,
// parameters are plain decimal numbers and the other lines are accepted and left alone.
#include "line_hooks.h"

#include "source_names.h"

int32_t line_evaluate_parameter(CompileContext& ctx)
{
    source_skip_blanks(ctx);
    bool negative = false;
    if (ctx.at() == '-' || ctx.at() == '+') {
        negative = ctx.at() == '-';
        ++ctx.cursor;
    }
    uint32_t value = 0;
    while (ctx.at() >= '0' && ctx.at() <= '9') {
        value = value * 10u + uint32_t(ctx.at() - '0');
        ++ctx.cursor;
    }
    source_skip_blanks(ctx);
    return int32_t(negative ? 0u - value : value);
}

void line_info_statement(CompileContext&) {}

void line_constant(CompileContext&) {}

void line_string_constant(CompileContext&, const std::string&) {}

void line_code_definition(CompileContext&) {}
