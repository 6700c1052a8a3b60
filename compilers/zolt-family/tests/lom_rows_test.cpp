/*
 * Checks how a table shape expands into a module table: the leading rows of the full table come
 * first and the compiler's own rows follow. It also checks name lookup over 8 characters and, at
 * compile time, the mapping from a full-table row to its place in the shorter table.
 */
#include "zolt-family/lom_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> lom_names(const std::vector<ModuleInfo>& t)
{
    std::vector<std::string> out;
    for (const ModuleInfo& r : t)
        out.emplace_back(module_name(r));
    return out;
}

TEST(LomRows, TablesOfTheLomCompilers)
{
    const std::vector<std::string> lom450 = {
        "LOM412-B",  "LOM414-B",    "RY418-CQ",    "LOM416-C",   "LOM422-C",  "LOM422-D",
        "LOM436-C",  "LOM436-D",    "LOM450-E",    "LOM450K-E",  "Zolt418-C", "Zolt436-D",
        "Zolt450-E", "ZoltTFT66-R", "ZoltTFT68-R", "ZoltTFT63-R"};
    EXPECT_EQ(lom_names(module_table(LOM450_TABLE)), lom450);
    const std::vector<ModuleInfo> lom = module_table(LOM_TABLE);
    // 14 leading rows and 4 own rows make 18, so the own rows start at index 14. ASSERT stops the
    // test here, before the indexing below could run past a shorter table.
    ASSERT_EQ(lom.size(), 18u);
    EXPECT_EQ(module_name(lom[13]), "Zolt450-E");
    EXPECT_EQ(module_name(lom[14]), "ZoltTFT66-R");
    EXPECT_EQ(lom[15].width, 320);
    EXPECT_EQ(lom[15].family, 'B');
    EXPECT_EQ(module_name(lom[16]), "ZoltTFT63-R");
    EXPECT_EQ(lom[16].family, 'C');
    EXPECT_EQ(module_find_by_name(lom, "RY418-CQN", 8), MODULE_RY418_CQ);
    // Only "ZoltTFT6" is compared, which rows 14, 15 and 16 all share; the expected 16 shows that
    // the last match wins.
    EXPECT_EQ(module_find_by_name(lom, "ZoltTFT63-R", 8), 16);
    // Own rows equal to full rows stand for them; the differing TFT68 row does not.
    static_assert(module_shape_row(LOM_TABLE, MODULE_ZOLTTFT66_R) == 14);
    static_assert(module_shape_row(LOM_TABLE, MODULE_ZOLTTFT72_R) == 17);
    static_assert(module_shape_row(LOM_TABLE, MODULE_ZOLTTFT68_R) == -1);
    static_assert(module_shape_row(LOM450_TABLE, MODULE_ZOLT436_D) == 11);
    static_assert(module_shape_row(LOM450_TABLE, MODULE_ZOLT450_E) == 12);
    static_assert(module_shape_row(LOM450_TABLE, MODULE_ZOLTTFT66_R) == 13);
    // This row lies beyond the 11 leading rows and has no equal among the own rows, hence -1.
    static_assert(module_shape_row(LOM450_TABLE, MODULE_ZOLT422_D) == -1);
}

}  // namespace
