// The ZoltTFT compiler's module rows: its module table and what it does differently for a
// model, as columns of the rows. Code asks the selected row: tft_row(ctx.module_row).large.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/module_rows.h"
#include "seriallink/module_table.h"

// Rows 0..17: up to the largest TFT model.
constexpr ModuleTableShape TFT_TABLE{.first_rows = MODULE_ZOLTTFT72_R + 1};

// The rows the command and programmer tables name, as indexes of the ZoltTFT compiler's
// table.
constexpr int TFT_ROW_66 = module_shape_row(TFT_TABLE, MODULE_ZOLTTFT66_R);
constexpr int TFT_ROW_68 = module_shape_row(TFT_TABLE, MODULE_ZOLTTFT68_R);
constexpr int TFT_ROW_72 = module_shape_row(TFT_TABLE, MODULE_ZOLTTFT72_R);
static_assert(TFT_ROW_66 >= 0 && TFT_ROW_68 >= 0 && TFT_ROW_72 >= 0,
              "the ZoltTFT compiler's table carries every row it treats apart");

struct TftRow {
    ModuleRow model = MODULE_ROW_COUNT;
    // The large models: commands of their own, menu macros, the upload head of the large
    // screen.
    bool large = false;
    int32_t x_area_start = 0x8000;  // where the second area (the resources kept apart) starts
};

// The rows treated apart; every other row has the facts of TftRow{}.
inline constexpr std::array<TftRow, 2> TFT_ROWS = {{
    {.model = MODULE_ZOLTTFT68_R, .large = true, .x_area_start = 0x4000},
    {.model = MODULE_ZOLTTFT72_R, .large = true, .x_area_start = 0x4000},
}};
static_assert(rows_carried(TFT_ROWS, TFT_TABLE), "the ZoltTFT compiler's table carries its rows");

// The facts of row `row` (-1: those of the other rows).
constexpr const TftRow& tft_row(int row)
{
    return row_facts(TFT_ROWS, TFT_TABLE, row);
}

// The large models, for the command and keyword tables.
constexpr uint64_t TFT_LARGE =
    rows_where(TFT_ROWS, TFT_TABLE, [](const TftRow& row) { return row.large; });
