// Parameter lists of display commands and string constants: numbers and expressions as
// bytes, quoted text through the selected code table, {hex} pairs, !NAME! references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/compile_context.h"

constexpr const char* ENC_BYTESIZE_MSG = "parameter exceeds bytesize (0..255)";

// Reads a parameter list at the context's cursor and appends its bytes to out: items
// separated by blanks and commas, up to ';', '<' (left at the cursor), '[' while the page
// suffix is on (ExprState::page_suffix), the end of the line, or until max bytes have been
// appended. Returns the number of bytes appended.
size_t parse_byte_list(CompileContext& ctx, std::vector<uint8_t>& out, size_t max);

// Reads 16-bit values at the context's cursor and appends each low byte first: items
// separated by blanks and commas, up to ';', '<', a quote, the end of the line, or max values.
// Only the low 16 bits of a value are kept. Returns the number of values appended.
size_t parse_word_list(CompileContext& ctx, std::vector<uint8_t>& out, size_t max);

// parse_word_list with 32-bit values, four bytes each, low byte first.
size_t parse_long_list(CompileContext& ctx, std::vector<uint8_t>& out, size_t max);

// The page in square brackets behind a macro or resource number: 0 when the cursor is not on
// '['. A value outside 0..MACRO_PAGES-1 reports "Pagenumber %d is wrong, (allowed: 0..15) !",
// a missing ']' reports "missing ']'!"; the page is 0 after either. The cursor ends behind
// the ']' (or the character in its place).
int32_t enc_page_suffix(CompileContext& ctx);

// parse_byte_list, then the trailing 0x00, 0x0D and 0x0A bytes it appended are dropped and
// one zero byte is appended. Returns the text's bytes including that zero byte.
size_t parse_string_tail(CompileContext& ctx, std::vector<uint8_t>& out, size_t max);
