// The module tables of the LOM compilers: the first rows of the full table, then TFT rows of
// their own (their sizes and families differ from the full table's rows of the same names).
#pragma once

#include <array>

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
