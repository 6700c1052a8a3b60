// Where the lines of the constants-and-expressions stage enter the front end.
//
// The line dispatch (line_dispatch.h) decides the kind of every line; the lines and values
// below are handled by the expression stage. Each function is the one place that stage's
// code is called from.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/compile_context.h"

// The value of the expression at the cursor (keyword parameters, repeat counts, macro
// numbers); the cursor stands behind it.
int32_t line_evaluate_parameter(CompileContext& ctx);

// An INFO line; the cursor stands behind the four letters.
void line_info_statement(CompileContext& ctx);

// A constant line: an assignment (the line holds '=') or a step (-- or ++ before or right
// after the name). The line is already cut at its ';'; the cursor stands at its start.
void line_constant(CompileContext& ctx);

// A string-constant definition !NAME!=text whose name and '=' were checked; the cursor
// stands behind the '='.
void line_string_constant(CompileContext& ctx, const std::string& name);

// A character-code definition line (it starts with a quote); the cursor at the quote. A
// compiler without the profile's code_definition step reports it as an unknown command.
void line_code_definition(CompileContext& ctx);
