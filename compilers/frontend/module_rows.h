// Module rows as a compiler's tables name them: sets of rows (bit n = row n of the
// compiler's own module table), as keyword and command tables mark where a row of theirs may
// be used, and the compiler's facts about the rows it treats apart (its columns: what the
// compiler does differently for that model), so code asks the row instead of testing for a
// model.
//
// A compiler's facts are a record type with the model (a row of the full module table)
// first and one column per fact, each defaulting to what the other rows do; its table lists
// the rows treated apart.
//
// Typical use:
//   struct LomRow { ModuleRow model = MODULE_ROW_COUNT; bool keeps_baud = false; };
//   constexpr std::array<LomRow, 2> LOM_ROWS = {{{.model = MODULE_LOM412_B, .keeps_baud = true},
//                                                {.model = MODULE_LOM414_B, .keeps_baud = true}}};
//   static_assert(rows_carried(LOM_ROWS, LOM_TABLE));
//   if (row_facts(LOM_ROWS, LOM_TABLE, ctx.module_row).keeps_baud) ...
//   constexpr uint64_t KEEPS =
//       rows_where(LOM_ROWS, LOM_TABLE, [](const LomRow& r) { return r.keeps_baud; });
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "seriallink/module_table.h"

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

// The facts of a row no record of a table names.
template <typename Row> inline constexpr Row ROW_FACTS_DEFAULT{};

// True when the program's table of this shape carries every row the records name.
template <typename Row, size_t N>
constexpr bool rows_carried(const std::array<Row, N>& rows, const ModuleTableShape& shape)
{
    for (const Row& r : rows)
        if (module_shape_row(shape, r.model) < 0)
            return false;
    return true;
}

// The facts of row `row` of the program's table of this shape: the record naming its model,
// else (also for no row, -1) the defaults.
template <typename Row, size_t N>
constexpr const Row& row_facts(const std::array<Row, N>& rows, const ModuleTableShape& shape,
                               int row)
{
    for (const Row& r : rows)
        if (row >= 0 && module_shape_row(shape, r.model) == row)
            return r;
    return ROW_FACTS_DEFAULT<Row>;
}

// The set of rows (of the program's table of this shape) whose facts pass test.
template <typename Row, size_t N, typename Test>
constexpr uint64_t rows_where(const std::array<Row, N>& rows, const ModuleTableShape& shape,
                              Test test)
{
    uint64_t set = 0;
    for (const Row& r : rows)
        if (test(r))
            set |= row_bit(module_shape_row(shape, r.model));
    return set;
}
