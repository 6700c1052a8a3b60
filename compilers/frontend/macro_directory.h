// Macros: the header lines that open them, their bodies at the image end, and the macro
// directory (FlashImage::macros) that records each finished macro's start and length.
//
// A macro kind (enc_tables.h) names a part of the directory: entry = kind base + number, on
// pages of the kind one page behind the other. A macro is recorded when it is closed with at
// least one byte; a macro that is still empty stays open (on its own number and page), so
// '#' lines after a closing keyword still belong to it. Its start is taken at its first byte,
// so data another keyword appends meanwhile never becomes part of it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"
#include "frontend/flash_image.h"

// Count and bytes of one counter group (0 when nothing was recorded in it).
int32_t macro_group_count(CompileContext& ctx, int32_t group);
int32_t macro_group_bytes(CompileContext& ctx, int32_t group);

// The open macro's kind, or nullptr when no macro is open.
const MacroKind* macro_open_kind(const CompileContext& ctx);

// A macro header row (its arg is the kind's index): the previous macro was closed by the
// dispatch; opens the kind's macro (with its number from the line for numbered kinds).
void kw_macro_header(CompileContext& ctx, const KeywordEntry& entry);

// Reads the macro number behind the keyword at the cursor (for a paged kind followed by a
// page in square brackets, enc_page_suffix) and opens that macro; false after a reported
// error (no macro open then).
bool macro_open_numbered(CompileContext& ctx, int32_t largest);

// Opens number on page of the open kind (ctx.macro.kind); the page becomes the current page.
// "Macronumber %d already exists !" (page 0) or "Macronumber %d in Page %d already exists !"
// for a number recorded before. False after a reported error.
bool macro_begin(CompileContext& ctx, int32_t number, int32_t page = 0);

// Records the open macro when it holds bytes (the build's statistics line, entry, counters,
// export) and closes it. True when a macro was recorded; an empty macro stays open. Either
// way the current page becomes 0.
bool macro_close(CompileContext& ctx);

// Appends bytes to the open macro at the image end; false (overflow_msg, empty: the
// profile's, reported; nothing stored) when they do not fit.
bool macro_append(CompileContext& ctx, std::span<const uint8_t> bytes,
                  std::string_view overflow_msg = {});

// Adds n bytes a later stage stored at the image end itself to the open macro.
void macro_grow(CompileContext& ctx, int32_t n);
