// Macros: the header lines that open them, their bodies at the image end, and the macro
// directory (FlashImage::macros) that records each finished macro's start and length.
//
// A macro kind (enc_tables.h) names a part of the directory: entry = kind base + number.
// A macro is recorded when it is closed with at least one byte; a macro that is still empty
// stays open, so '#' lines after a closing keyword still belong to it. Its start is taken
// at its first byte, so data another keyword appends meanwhile never becomes part of it.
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

// Reads the macro number behind the keyword at the cursor and opens that macro; false
// after a reported error (no macro open then).
bool macro_open_numbered(CompileContext& ctx, int32_t largest);

// Opens number of the open kind (ctx.macro.kind); false after a reported error.
bool macro_begin(CompileContext& ctx, int32_t number);

// Records the open macro when it holds bytes (entry, counters, export) and closes it.
// True when a macro was recorded; an empty macro stays open.
bool macro_close(CompileContext& ctx);

// Appends bytes to the open macro at the image end; false (message reported, nothing
// stored) when they do not fit.
bool macro_append(CompileContext& ctx, std::span<const uint8_t> bytes,
                  std::string_view overflow_msg = FLASH_OVERFLOW_MSG);

// Adds n bytes a later stage stored at the image end itself to the open macro.
void macro_grow(CompileContext& ctx, int32_t n);
