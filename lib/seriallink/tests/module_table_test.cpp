/*
 * Checks the table of module types and the look-ups made in it. A ModuleTableShape takes a number
 * of rows from the front of the full table and puts a program's own rows behind them, so the same
 * module can sit at a different index in another shape. The searches by display, by name and by
 * full-table row answer with an index into the list at hand, or -1 when nothing fits.
 */
#include "seriallink/module_table.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

std::vector<std::string> names(const std::vector<ModuleInfo>& t)
{
    std::vector<std::string> out;
    for (const ModuleInfo& r : t)
        out.emplace_back(module_name(r));
    return out;
}

// A shape of a few full rows plus rows of a program's own: one own row equal to a full row
// (it stands for it), one differing from the full row of the same name (it does not).
constexpr ModuleInfo OWN_SAME = MODULE_ROWS[MODULE_ZOLT450_E];
constexpr ModuleInfo OWN_OTHER = module_row(320, 240, 'H', 65536, 'B', "ZoltTFT68-R", 255);
// The order counts: behind the 11 leading rows of SHAPE, OWN_OTHER lands at index 11 and OWN_SAME
// at index 12, and the tests below rely on both numbers.
constexpr std::array<ModuleInfo, 2> OWN_ROWS{OWN_OTHER, OWN_SAME};
// first_rows is a count, so the + 1 turns the index of the last wanted row into a count that
// includes it.
constexpr ModuleTableShape SHAPE{.first_rows = MODULE_ZOLT418_C + 1, .own_rows = OWN_ROWS};

TEST(ModuleTable, ShapesGiveTheirRows)
{
    EXPECT_EQ(module_table().size(), size_t(MODULE_ROW_COUNT));
    EXPECT_EQ(module_name(module_table().back()), "Marvex");
    EXPECT_EQ(names(module_table({.first_rows = MODULE_GRYFON34_R + 1})).back(), "Gryfon34-R");
    const std::vector<std::string> want = {
        "LOM412-B", "LOM414-B", "RY418-CQ",  "LOM416-C",  "LOM422-C",    "LOM422-D", "LOM436-C",
        "LOM436-D", "LOM450-E", "LOM450K-E", "Zolt418-C", "ZoltTFT68-R", "Zolt450-E"};
    EXPECT_EQ(names(module_table(SHAPE)), want);
    // The name alone does not tell the own row from the full row of that name; the family shows
    // that the data came from OWN_OTHER.
    EXPECT_EQ(module_table(SHAPE)[11].family, 'B');
    // Counts outside the full table are kept within it.
    EXPECT_TRUE(module_table({.first_rows = -3}).empty());
    EXPECT_EQ(module_table({.first_rows = 1000}).size(), size_t(MODULE_ROW_COUNT));
}

// Every full-table row a shape carries is found at its own index with the same data; a row it
// does not carry (or carries a differing row of its own for) gives -1.
TEST(ModuleTable, FullRowsInEachShape)
{
    const ModuleTableShape shapes[] = {
        {}, {.first_rows = MODULE_WEXO418_C + 1}, SHAPE, {.first_rows = 0, .own_rows = OWN_ROWS}};
    for (const ModuleTableShape& shape : shapes) {
        const std::vector<ModuleInfo> own = module_table(shape);
        for (int row = 0; row < MODULE_ROW_COUNT; ++row) {
            // The expected index comes from a plain search by content, independent of
            // module_shape_row. With SHAPE, Zolt450-E is met at 12, while ZoltTFT68-R meets just
            // the differing own row and stays at -1.
            int same = -1;
            for (size_t i = 0; i < own.size(); ++i)
                if (module_same_model(own[i], MODULE_ROWS[size_t(row)]))
                    same = int(i);
            EXPECT_EQ(module_shape_row(shape, ModuleRow(row)), same)
                << shape.first_rows << " " << module_name(MODULE_ROWS[size_t(row)]);
        }
    }
    // Being static_asserts, these also require module_shape_row to work in constant expressions.
    // The last one passes the index one past the full table.
    static_assert(module_shape_row(SHAPE, MODULE_ZOLT450_E) == 12);
    static_assert(module_shape_row(SHAPE, MODULE_ZOLTTFT68_R) == -1);
    static_assert(module_shape_row({}, MODULE_ROW_COUNT) == -1);
}

TEST(ModuleTable, FullTableRowsAsListed)
{
    auto full = module_table_full();
    ASSERT_EQ(full.size(), 22u);
    const ModuleInfo& r4 = full[MODULE_LOM422_C];
    EXPECT_EQ(r4.width, 160);
    EXPECT_EQ(r4.height, 80);
    EXPECT_EQ(r4.orientation, 'h');
    EXPECT_EQ(r4.text_limit, 129);
    EXPECT_EQ(full[MODULE_GRYFON34_R].colours, 4);
    EXPECT_EQ(full[MODULE_MARVEX].colours, MODULE_COLOURS_ANY);
    EXPECT_EQ(full[MODULE_WEXO406_C].family, 'C');
}

TEST(ModuleTable, DisplayLookUp)
{
    std::vector<ModuleInfo> t = module_table();
    struct Case {
        ModuleDisplay shown;
        ModuleMatch match;
        int row;
    };
    // The table is the full one, so the MODULE_ constants are the expected indexes. TURNED also
    // takes width and height swapped: 320x240 and 240x320 both give Zolt450-E. The colours must
    // fit too: for 320x240 in family 'A', 2 gives LOM450-E, 16 gives LOM450K-E and 4 gives
    // nothing.
    const Case cases[] = {
        {{128, 240, 'H', 2, 'B'}, ModuleMatch::TURNED, MODULE_ZOLT436_D},
        {{128, 240, 'H', 2, 'B'}, ModuleMatch::EXACT, -1},
        {{320, 240, 'H', 2, 'A'}, ModuleMatch::TURNED, MODULE_LOM450_E},
        {{320, 240, 'H', 16, 'A'}, ModuleMatch::TURNED, MODULE_LOM450K_E},
        {{320, 240, 'H', 2, 'B'}, ModuleMatch::TURNED, MODULE_ZOLT450_E},
        {{240, 320, 'H', 2, 'B'}, ModuleMatch::TURNED, MODULE_ZOLT450_E},
        {{128, 64, 'V', 2, 'A'}, ModuleMatch::EXACT, MODULE_LOM416_C},  // last of two
        {{160, 80, 'H', 2, 'A'}, ModuleMatch::TURNED, -1},              // 'h' differs from 'H'
        {{320, 240, 'H', 4, 'A'}, ModuleMatch::TURNED, -1},
        {{0, 0, 0, 0, 0}, ModuleMatch::TURNED, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(module_find_display(t, c.shown, c.match), c.row)
            << c.shown.width << "x" << c.shown.height << " " << char(c.shown.family);
}

TEST(ModuleTable, NameLookUp)
{
    std::vector<ModuleInfo> zolt = module_table({.first_rows = MODULE_GRYFON34_R + 1});
    std::vector<ModuleInfo> lom = module_table(SHAPE);
    struct Case {
        const std::vector<ModuleInfo>* table;
        const char* text;
        int len;
        int row;
    };
    // With len 0 the text must begin with the whole table name, in either case, and may go on
    // after it. With len 8 the first 8 characters decide: "RY418-CQN" still finds RY418-CQ, and
    // "ZoltTFT68-R" is found by "ZoltTFT6".
    const Case cases[] = {
        {&zolt, "Zolt436-D <Title>", 0, MODULE_ZOLT436_D},
        {&zolt, "zolt436-d", 0, MODULE_ZOLT436_D},
        {&zolt, "ZOLTTFT66-R", 0, MODULE_ZOLTTFT66_R},
        {&zolt, "Zolt436", 0, -1},  // shorter than the name
        {&zolt, "", 0, -1},
        {&lom, "RY418-CQN", 8, MODULE_RY418_CQ},
        {&lom, "lom450k-e", 8, MODULE_LOM450K_E},
        {&lom, "LOM450-E", 8, MODULE_LOM450_E},
        {&lom, "LOM45", 8, -1},
        {&lom, "ZoltTFT68-R", 8, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(module_find_by_name(*c.table, c.text, c.len), c.row) << c.text;
}

TEST(ModuleTable, PowerOfTwo)
{
    // Exponents of zero and below give 1. Those too large for an int result give 0 instead of
    // overflowing: 30 still gives 1 << 30, 40 gives 0.
    const std::pair<int, int> cases[] = {{0, 1},      {-5, 1},       {1, 2},  {2, 4},      {4, 16},
                                         {16, 65536}, {30, 1 << 30}, {40, 0}, {1 << 30, 0}};
    for (auto [n, v] : cases)
        EXPECT_EQ(power_of_two(n), v) << n;
}

}  // namespace
