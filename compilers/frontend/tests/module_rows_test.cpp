// A compiler's facts about its module rows: the record of a row treated apart, the defaults
// for every other row and for none, and the sets of rows a column picks.
#include <gtest/gtest.h>

#include <array>

#include "frontend/module_rows.h"

namespace {

struct TestRow {
    ModuleRow model = MODULE_ROW_COUNT;
    int width_code = 1;
    bool special = false;
};

// Rows 0..12 of the full table, then the Wexo418-C as a row of its own (row 13).
constexpr std::array<ModuleInfo, 1> OWN = {MODULE_ROWS[MODULE_WEXO418_C]};
constexpr ModuleTableShape SHAPE{.first_rows = MODULE_ZOLT436_D + 1, .own_rows = OWN};

constexpr std::array<TestRow, 2> ROWS = {{
    {.model = MODULE_LOM416_C, .width_code = 7},
    {.model = MODULE_WEXO418_C, .special = true},
}};
static_assert(rows_carried(ROWS, SHAPE));
static_assert(!rows_carried(ROWS, ModuleTableShape{.first_rows = MODULE_ZOLT436_D + 1}));

}  // namespace

TEST(ModuleRows, FactsOfRowsTreatedApartAndDefaultsForTheOthers)
{
    EXPECT_EQ(row_facts(ROWS, SHAPE, MODULE_LOM416_C).width_code, 7);
    EXPECT_FALSE(row_facts(ROWS, SHAPE, MODULE_LOM416_C).special);
    EXPECT_TRUE(row_facts(ROWS, SHAPE, 13).special);  // the own row, found by its data
    for (int row : {-1, 0, 12, 14, 99}) {
        EXPECT_EQ(row_facts(ROWS, SHAPE, row).width_code, 1) << row;
        EXPECT_FALSE(row_facts(ROWS, SHAPE, row).special) << row;
    }
    static_assert(rows_where(ROWS, SHAPE, [](const TestRow& r) { return r.special; }) ==
                  row_bit(13));
    static_assert(rows_where(ROWS, SHAPE, [](const TestRow& r) { return r.width_code > 1; }) ==
                  row_bit(MODULE_LOM416_C));
}
