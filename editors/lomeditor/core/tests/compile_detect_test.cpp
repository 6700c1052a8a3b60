#include "lomeditor/core/compile_detect.h"

#include <gtest/gtest.h>

namespace {
std::vector<CompilerFamily> table()
{
    return {{},
            {"ZOLTTFT", "ZoltTFTcompiler", ""},
            {"ZOLT", "Zoltcompiler", ""},
            {"LOM", "LOMcompiler", ""}};
}
}  // namespace

TEST(CompileDetect, FamilyFromTheFirstLines)
{
    using L = std::vector<std::string>;
    struct Case {
        L lines;
        int family;
    };
    const Case cases[] = {
        {{"; comment", "", "  zolt436-D <title>"}, 2},  // any case, after comments and blanks
        {{"WIDTH = 5", "ZOLT436-D"}, 2},  // after a letter-initial line of another kind
        {{"#TA", "\tZoltTFT72-R"}, 1},    // the first name of the table that matches
        {{"1 ZOLT"}, 0},                  // not a letter
        {{"LOM436-D"}, 3},
        {{std::string(16, ' ') + "LOM"}, 3},  // the name ends at character 19
        {{std::string(17, ' ') + "LOM"}, 0},  // past the 19 characters read
        {{}, 0},
        {{"\xC4ZOLT"}, 0},  // a byte above 127 is no letter
    };
    for (const Case& c : cases)
        EXPECT_EQ(ide_detect_family(c.lines, table()), c.family)
            << (c.lines.empty() ? "" : c.lines.back());
}

TEST(CompileDetect, DownloadPort)
{
    std::vector<std::string> asked;
    auto lookup = [&](const std::string& name) {
        asked.push_back(name);
        return name == "FT232R" ? 7 : name == "Zolt450-E Programmer" ? 9 : 0;
    };
    auto none = [&](const std::string& name) {
        asked.push_back(name);
        return 0;
    };
    using L = std::vector<std::string>;
    EXPECT_EQ(ide_detect_download_port(L{"ZOLT436-D", "COM3"}, lookup), 3);
    EXPECT_EQ(ide_detect_download_port(L{"com  7 ; port"}, lookup), 7);
    EXPECT_EQ(ide_detect_download_port(L{"COM3", "COM", "COM x"}, lookup), 3);  // no number: kept
    EXPECT_EQ(ide_detect_download_port(L{"COM3", "COM4"}, lookup), 4);          // the later line
    EXPECT_EQ(ide_detect_download_port(L{"USB \"QV 5512-xUSB\"", "COM3"}, lookup),
              5512);  // USB wins
    EXPECT_EQ(ide_detect_download_port(L{"COM2", "USB \"FT232R\""}, lookup), 7);
    EXPECT_EQ(ide_detect_download_port(L{"USB FT232R", "COM2"}, lookup),
              2);  // no quotes: passed over
    asked.clear();
    EXPECT_EQ(ide_detect_download_port(L{"USB \"gone\""}, lookup),
              9);  // falls back to the programmers
    EXPECT_EQ(asked, (std::vector<std::string>{"gone", "Zolt Programmer", "Zolt450-E Programmer"}));
    EXPECT_EQ(ide_detect_download_port(L{"USB \"gone\""}, none), 0);
    EXPECT_EQ(ide_detect_download_port(L{"; COM3", "#COM3", " COM 5"}, lookup), 5);
    L late(30, "; filler");
    late.push_back("COM3");  // line 31 is not read
    EXPECT_EQ(ide_detect_download_port(late, lookup), 0);
    late[29] = "COM4";
    EXPECT_EQ(ide_detect_download_port(late, lookup), 4);
}
