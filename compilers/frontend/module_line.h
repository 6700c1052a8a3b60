// The module line (which model a source is written for) and the image title.
#pragma once

#include <string>
#include <string_view>

#include "frontend/compile_context.h"

// Selects the model from the start of text (the line's first non-blank character): every
// row whose name agrees with the start of the text without regard to case is taken, so the
// last matching row wins; sets the image length to the build's data start and applies the
// build's settings of the row. A line that matches no row changes nothing; so does a second
// module line unless the build selects again on every one.
void macro_select_module(CompileContext& ctx, std::string_view text);

// Reads a title from the cursor on: the first '<' (ending at '>'), else the first single
// quote, else the first double quote; up to the closing character, a byte below 0x20 (or
// from 0x80 on where the build says so), or the build's title limit of source characters;
// '#' doubled when the build says so. False (title unchanged) when the line has none of the three.
bool module_read_title(CompileContext& ctx, std::string& title);

// The default title from a path: the part behind the last separator, at most the title
// limit of characters, stopping at a byte from 0x80 on where the build says so; '#' doubled
// when the build says so.
std::string module_title_from_path(const CompileContext& ctx, std::string_view path);

// The module-line keyword: model and title.
struct KeywordEntry;
void kw_module_line(CompileContext& ctx, const KeywordEntry& entry);
