// Sets of module rows (bit n = row n of the compiler's own module table), as keyword and
// command tables mark where a row of theirs may be used.
#pragma once

#include <cstdint>

// The bit of a module row; 0 for a row outside 0..63 (none selected: -1).
constexpr uint64_t row_bit(int row)
{
    return row >= 0 && row < 64 ? uint64_t(1) << row : 0;
}

// True when a table row limited to only_rows (0: every module row) and barred from not_rows
// may be used with module_row (-1 while no module line chose one).
constexpr bool rows_allow(uint64_t only_rows, uint64_t not_rows, int module_row)
{
    if (only_rows && !(only_rows & row_bit(module_row)))
        return false;
    return !(not_rows & row_bit(module_row));
}
