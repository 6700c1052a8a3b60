// The module rows the Zolt compiler treats apart, as indexes of its own module table.
#pragma once

#include "frontend/module_rows.h"
#include "seriallink/module_table.h"

// Rows 0..18: up to the label module.
constexpr ModuleTableShape ZOLT_TABLE{.first_rows = MODULE_GRYFON34_R + 1};

constexpr int ZOLT_ROW_418 =
    module_shape_row(ZOLT_TABLE, MODULE_ZOLT418_C);  // name cut in the upload header
constexpr int ZOLT_ROW_422 = module_shape_row(ZOLT_TABLE, MODULE_ZOLT422_D);
constexpr int ZOLT_ROW_436 =
    module_shape_row(ZOLT_TABLE, MODULE_ZOLT436_D);  // smaller image, I2C EEPROM
constexpr int ZOLT_ROW_GRYFON = module_shape_row(ZOLT_TABLE, MODULE_GRYFON34_R);  // label module
static_assert(ZOLT_ROW_418 >= 0 && ZOLT_ROW_422 >= 0 && ZOLT_ROW_436 >= 0 && ZOLT_ROW_GRYFON >= 0,
              "the Zolt compiler's table carries every row it treats apart");
