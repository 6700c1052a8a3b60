// The module rows the ZoltTFT compiler treats apart, as indexes of its own module table.
#pragma once

#include "frontend/module_rows.h"
#include "seriallink/module_table.h"

// Rows 0..17: up to the largest TFT model.
constexpr ModuleTableShape TFT_TABLE{.first_rows = MODULE_ZOLTTFT72_R + 1};

constexpr int TFT_ROW_66 = module_shape_row(TFT_TABLE, MODULE_ZOLTTFT66_R);
constexpr int TFT_ROW_68 = module_shape_row(TFT_TABLE, MODULE_ZOLTTFT68_R);  // large models:
constexpr int TFT_ROW_72 = module_shape_row(TFT_TABLE, MODULE_ZOLTTFT72_R);  // more commands
static_assert(TFT_ROW_66 >= 0 && TFT_ROW_68 >= 0 && TFT_ROW_72 >= 0,
              "the ZoltTFT compiler's table carries every row it treats apart");

// The two large models: their own commands, menu macros, the X area at 0x4000.
constexpr uint64_t TFT_LARGE = row_bit(TFT_ROW_68) | row_bit(TFT_ROW_72);
