// EXPORTMACRO: finished macros written beside the source as a C header (".h") and/or as
// raw bytes (".bin").
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"

constexpr size_t MACRO_EXPORT_TYPE_MAX = 31;   // characters of an export type kept
constexpr size_t MACRO_EXPORT_NAME_MAX = 255;  // characters of an export name kept

// The EXPORTMACRO line: mode 0..3, then an optional type in double quotes and an optional
// name in angle brackets. A name that leaves the source's directory is refused.
void kw_export_macro(CompileContext& ctx, const KeywordEntry& entry);

// The C header text of a macro body (line ends "\r\n").
std::string macro_export_header_text(const std::string& kind_name, int32_t number,
                                     const std::string& identifier, const std::string& type,
                                     std::span<const uint8_t> body);

// Writes the export files of one finished macro as the EXPORTMACRO settings ask (unnamed, a
// macro is exported as "<kind>_<number>", on a page above 0 "<kind>_<number>_page_<page>");
// a file that cannot be written is a counted error.
void macro_export(CompileContext& ctx, const MacroKind& kind, int32_t number, int32_t page,
                  std::span<const uint8_t> body);
