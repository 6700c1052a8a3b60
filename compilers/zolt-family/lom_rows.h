// The module tables of the LOM compilers: the first rows of the full table, then TFT rows of
// their own (their sizes and families differ from the full table's rows of the same names);
// and what the LOM compiler does differently for a model, as columns of its rows (the LOM450
// compiler's: lom450/lom450_rows.h).
#pragma once

#include <array>

#include "frontend/module_rows.h"
#include "seriallink/module_table.h"

inline constexpr ModuleInfo LOM_TFT66 = module_row(480, 272, 'H', 65536, 'A', "ZoltTFT66-R", 255);
inline constexpr ModuleInfo LOM_TFT68 = module_row(320, 240, 'H', 65536, 'B', "ZoltTFT68-R", 255);
inline constexpr ModuleInfo LOM_TFT63 = module_row(320, 240, 'H', 65536, 'C', "ZoltTFT63-R", 255);
inline constexpr ModuleInfo LOM_TFT72 = module_row(800, 480, 'H', 65536, 'A', "ZoltTFT72-R", 255);

inline constexpr std::array<ModuleInfo, 4> LOM_OWN_ROWS{LOM_TFT66, LOM_TFT68, LOM_TFT63, LOM_TFT72};
inline constexpr std::array<ModuleInfo, 5> LOM450_OWN_ROWS{
    MODULE_ROWS[MODULE_ZOLT436_D], MODULE_ROWS[MODULE_ZOLT450_E], LOM_TFT66, LOM_TFT68, LOM_TFT63};

// The LOM compiler: rows 0..13, then four TFT rows of its own (18 rows).
inline constexpr ModuleTableShape LOM_TABLE{.first_rows = MODULE_ZOLT450_E + 1,
                                            .own_rows = LOM_OWN_ROWS};
// The LOM450 compiler: rows 0..10, Zolt436-D, Zolt450-E, three TFT rows (16 rows).
inline constexpr ModuleTableShape LOM450_TABLE{.first_rows = MODULE_ZOLT418_C + 1,
                                               .own_rows = LOM450_OWN_ROWS};

// The LOM compiler's facts about a model.
struct LomRow {
    ModuleRow model = MODULE_ROW_COUNT;
    // BAUD: the module reads its rate index at EEPROM address 1 at power-on, so programming
    // writes it there.
    bool keeps_baud = false;
};

// The rows treated apart; every other row has the facts of LomRow{}.
inline constexpr std::array<LomRow, 3> LOM_ROWS = {{
    {.model = MODULE_LOM412_B, .keeps_baud = true},
    {.model = MODULE_LOM414_B, .keeps_baud = true},
    {.model = MODULE_LOM422_C, .keeps_baud = true},
}};
static_assert(rows_carried(LOM_ROWS, LOM_TABLE), "the LOM compiler's table carries its rows");

// The facts of row `row` (-1: those of the other rows).
constexpr const LomRow& lom_row(int row)
{
    return row_facts(LOM_ROWS, LOM_TABLE, row);
}
