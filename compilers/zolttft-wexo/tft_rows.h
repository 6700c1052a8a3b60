// The module rows the ZoltTFT compiler treats apart, as indexes of its own module table.
#pragma once

#include "frontend/module_rows.h"
#include "seriallink/module_table.h"

constexpr ModuleTableBuild TFT_TABLE = ModuleTableBuild::ZOLTTFT;

constexpr int TFT_ROW_66 = module_build_row(TFT_TABLE, MODULE_ZOLTTFT66_R);
constexpr int TFT_ROW_68 = module_build_row(TFT_TABLE, MODULE_ZOLTTFT68_R);  // large models:
constexpr int TFT_ROW_72 = module_build_row(TFT_TABLE, MODULE_ZOLTTFT72_R);  // more commands
static_assert(TFT_ROW_66 >= 0 && TFT_ROW_68 >= 0 && TFT_ROW_72 >= 0,
              "the ZoltTFT compiler's table carries every row it treats apart");

// The two large models: their own commands, menu macros, the X area at 0x4000.
constexpr uint64_t TFT_LARGE = row_bit(TFT_ROW_68) | row_bit(TFT_ROW_72);
