#include "seriallink/module_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<std::string> names(const std::vector<ModuleInfo>& t)
{
    std::vector<std::string> out;
    for (const ModuleInfo& r : t)
        out.emplace_back(module_name(r));
    return out;
}

TEST(ModuleTable, EachProgramCarriesItsRows)
{
    struct Case {
        ModuleTableBuild build;
        size_t rows;
        const char* last;
    };
    const Case cases[] = {
        {ModuleTableBuild::HARDCOPY, 22, "Marvex"}, {ModuleTableBuild::WEXO, 21, "Wexo418-C"},
        {ModuleTableBuild::ZOLT, 19, "Gryfon34-R"}, {ModuleTableBuild::ZOLTTFT, 18, "ZoltTFT72-R"},
        {ModuleTableBuild::LOM, 18, "ZoltTFT72-R"}, {ModuleTableBuild::LOM450, 16, "ZoltTFT63-R"},
    };
    for (const Case& c : cases) {
        std::vector<ModuleInfo> t = module_table(c.build);
        ASSERT_EQ(t.size(), c.rows) << c.last;
        EXPECT_EQ(module_name(t.back()), c.last);
        EXPECT_EQ(module_name(t[0]), "LOM412-B");
    }
    const std::vector<std::string> lom450 = {
        "LOM412-B",  "LOM414-B",    "RY418-CQ",    "LOM416-C",   "LOM422-C",  "LOM422-D",
        "LOM436-C",  "LOM436-D",    "LOM450-E",    "LOM450K-E",  "Zolt418-C", "Zolt436-D",
        "Zolt450-E", "ZoltTFT66-R", "ZoltTFT68-R", "ZoltTFT63-R"};
    EXPECT_EQ(names(module_table(ModuleTableBuild::LOM450)), lom450);
    // The LOM compiler's own TFT rows.
    std::vector<ModuleInfo> lom = module_table(ModuleTableBuild::LOM);
    EXPECT_EQ(module_name(lom[14]), "ZoltTFT66-R");
    EXPECT_EQ(lom[15].width, 320);
    EXPECT_EQ(lom[15].family, 'B');
    EXPECT_EQ(module_name(lom[16]), "ZoltTFT63-R");
    EXPECT_EQ(lom[16].family, 'C');
}

// Every full-table row a program carries is found at its own index with the same data; a row
// it does not carry (or carries a differing row of its own for) gives -1.
TEST(ModuleTable, FullRowsInEachProgramsTable)
{
    const ModuleTableBuild builds[] = {ModuleTableBuild::HARDCOPY, ModuleTableBuild::WEXO,
                                       ModuleTableBuild::ZOLT,     ModuleTableBuild::ZOLTTFT,
                                       ModuleTableBuild::LOM,      ModuleTableBuild::LOM450};
    const auto full = module_table_full();
    for (ModuleTableBuild build : builds) {
        const std::vector<ModuleInfo> own = module_table(build);
        for (int row = 0; row < MODULE_ROW_COUNT; ++row) {
            const int at = module_build_row(build, ModuleRow(row));
            const ModuleInfo& want = full[size_t(row)];
            int same = -1;
            for (size_t i = 0; i < own.size(); ++i)
                if (module_name(own[i]) == module_name(want) && own[i].width == want.width &&
                    own[i].height == want.height && own[i].orientation == want.orientation &&
                    own[i].colours == want.colours && own[i].family == want.family &&
                    own[i].text_limit == want.text_limit)
                    same = int(i);
            EXPECT_EQ(at, same) << int(build) << " " << module_name(want);
        }
    }
    EXPECT_EQ(module_build_row(ModuleTableBuild::LOM450, MODULE_ZOLT450_E), 12);
    EXPECT_EQ(module_build_row(ModuleTableBuild::ZOLT, MODULE_WEXO406_C), -1);
    EXPECT_EQ(module_build_row(ModuleTableBuild::ZOLT, MODULE_ROW_COUNT), -1);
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
    std::vector<ModuleInfo> t = module_table(ModuleTableBuild::HARDCOPY);
    struct Case {
        ModuleDisplay shown;
        ModuleMatch match;
        int row;
    };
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
    std::vector<ModuleInfo> zolt = module_table(ModuleTableBuild::ZOLT);
    std::vector<ModuleInfo> lom = module_table(ModuleTableBuild::LOM);
    struct Case {
        const std::vector<ModuleInfo>* table;
        const char* text;
        int len;
        int row;
    };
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
        {&lom, "ZoltTFT63-R", 8, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(module_find_by_name(*c.table, c.text, c.len), c.row) << c.text;
}

TEST(ModuleTable, NamesAreBounded)
{
    ModuleInfo r = module_table_full()[0];
    module_set_name(r, "A-name-much-longer-than-fifteen");
    EXPECT_EQ(module_name(r).size(), size_t(MODULE_NAME_MAX));
    module_set_name(r, "Zolt418");
    EXPECT_EQ(module_name(r), "Zolt418");
}

TEST(ModuleTable, PowerOfTwo)
{
    const std::pair<int, int> cases[] = {{0, 1},      {-5, 1},       {1, 2},  {2, 4},      {4, 16},
                                         {16, 65536}, {30, 1 << 30}, {40, 0}, {1 << 30, 0}};
    for (auto [n, v] : cases)
        EXPECT_EQ(power_of_two(n), v) << n;
}

}  // namespace
