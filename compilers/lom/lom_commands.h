// The LOM compiler's display commands and macro kinds (data for the shared encoder and macro
// directory). Every parameter is a byte; which commands exist depends on the module row.
#pragma once

#include <cstdint>
#include <span>

#include "frontend/enc_tables.h"
#include "seriallink/module_table.h"
#include "zolt-family/lom_rows.h"

// The rows of the LOM compiler's module table its tables name.
constexpr int LOM_ROW_412B = module_shape_row(LOM_TABLE, MODULE_LOM412_B);
constexpr int LOM_ROW_414B = module_shape_row(LOM_TABLE, MODULE_LOM414_B);
constexpr int LOM_ROW_RY418 = module_shape_row(LOM_TABLE, MODULE_RY418_CQ);
constexpr int LOM_ROW_416C = module_shape_row(LOM_TABLE, MODULE_LOM416_C);
constexpr int LOM_ROW_422D = module_shape_row(LOM_TABLE, MODULE_LOM422_D);
constexpr int LOM_ROW_436C = module_shape_row(LOM_TABLE, MODULE_LOM436_C);
constexpr int LOM_ROW_436D = module_shape_row(LOM_TABLE, MODULE_LOM436_D);

// Macro kinds, in the order of the keyword table (a header row's arg), and their groups.
enum LomMacroKind : int32_t { LOM_MACRO_NUMBERED, LOM_MACRO_TOUCH, LOM_MACRO_PORT };

// Directory entries: 256 macros, 256 touch macros, 256 port macros.
constexpr size_t LOM_MACRO_ENTRIES = 768;

// Command rows in the order they are tried.
std::span<const CommandRule> lom_commands();

// Indexed by LomMacroKind.
std::span<const MacroKind> lom_macro_kinds();
