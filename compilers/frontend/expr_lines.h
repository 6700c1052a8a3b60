// Source lines handled by the constant machinery: constant assignments and steps, string-
// constant definitions and INFO statements.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frontend/expr_eval.h"

enum class ExprLineResult {
    Done,     // the line was a constant line and has been handled
    Keyword,  // no '=' and no step: a keyword line for the driver (cursor unchanged)
};

// A line that begins with a name, "--" or "++" (cursor at its start or on its first
// non-blank): NAME = v, NAME op= v (the character in front of the first '=' picks op),
// NAME++, NAME--, ++NAME, --NAME. Everything from the first ';' on is a comment.
ExprLineResult expr_constant_line(ExprState& state);

// Reads the text of a string-constant definition behind its '=' (a byte list; the caller's
// reader sees translation switched off). Returns the bytes.
using ExprTextReader = std::function<std::string(ExprState&)>;

// Defines string constant name with the text read_text gives at the cursor; translation is
// off while it reads and on again afterwards.
void strconst_define_text(ExprState& state, std::string_view name, const ExprTextReader& read_text);

// Output of one INFO item (the caller sends it to its report channels).
using ExprInfoOutput = std::function<void(std::string_view)>;

// The rest of an INFO line (cursor behind the four letters): quoted text (each "\n" pair
// becomes CR LF), ',' as one blank, '!' references as their text, anything else as an
// expression in decimal; up to ';' or the end of the line, then "\r\n".
void info_statement(ExprState& state, const ExprInfoOutput& output);
