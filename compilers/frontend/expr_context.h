// The expression stage inside a compile: its state lives in the CompileContext, its cursor
// follows the context's line and cursor, and its errors are the compile's counted errors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "frontend/compile_context.h"
#include "frontend/expr_lines.h"

// The stage's record in a compile (CompileContext::expr): the evaluator state and the
// resources the profile made for it.
struct ExprStage {
    ExprState state;
    std::unique_ptr<ExprResources> resources;
};

// The compile's evaluator state, set up for the profile's build on first use, with its
// cursor on the context's line at the context's cursor. After using it, hand the position
// back with expr_context_done.
ExprState& expr_context_begin(CompileContext& ctx);
void expr_context_done(CompileContext& ctx, const ExprState& state);

// The stage's line and value entries (cursor conventions as the line dispatch's hooks).
int32_t expr_context_parameter(CompileContext& ctx);
void expr_context_constant_line(CompileContext& ctx);
void expr_context_info(CompileContext& ctx, ReportMask mask);
// Stores the text read_text reads at the context's cursor (translation off meanwhile) as
// string constant name; the cursor stands behind the '='. Without a reader the text is empty.
using ExprContextTextReader = std::function<std::string(CompileContext&)>;
void expr_context_string_constant(CompileContext& ctx, const std::string& name,
                                  const ExprContextTextReader& read_text);
