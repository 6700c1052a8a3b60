// The ZoltTFT compiler's display commands, checked through the raw export of the macro that
// holds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "frontend/compiler_profile.h"
#include "frontend/enc_command.h"
#include "golden.h"
#include "tft_support.h"
#include "zolttft/tft_profile.h"

namespace {

struct Case {
    const char* model;
    std::string lines;    // the body of macro 1
    std::string bytes;    // its export, "" when nothing was appended
    const char* message;  // the first error, "" for none
};

// n values 1, separated by commas.
std::string ones(int n)
{
    std::string list;
    for (int i = 0; i < n; ++i)
        list += i ? ",1" : "1";
    return list;
}

// The bytes "01" n times, as golden_hex() writes them.
std::string hex_ones(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " 01";
    return out;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.model << ": " << c.lines;
}

class TftEncoder : public testing::TestWithParam<Case> {};

TEST_P(TftEncoder, BytesAndMessages)
{
    const Case& c = GetParam();
    TftRun run = tft_compile(std::string(c.model) + "\nEXPORTMACRO 2\nMACRO 1\n" + c.lines + "\n");
    EXPECT_EQ(golden_hex(run.files["Macro_1.bin"]), c.bytes) << run.log;
    EXPECT_EQ(golden_first_error(run.log), c.message) << run.log;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, TftEncoder,
    testing::Values(
        Case{"ZoltTFT72-R", "#ZL 10,20,'Hello'", "1B 5A 4C 0A 00 14 00 48 65 6C 6C 6F 00", ""},
        Case{"ZoltTFT72-R", "#aa 1", "1B 41 61 01", ""},
        Case{"ZoltTFT72-R", "# A A 1", "1B 41 41 01", ""},
        Case{"ZoltTFT72-R", "#GX 3,1000,2000", "1B 47 58 03 02 E8 03 D0 07", ""},
        Case{"ZoltTFT72-R", "#VG 1,2,3,4", "1B 56 47 01 02 00 03 00", ""},
        Case{"ZoltTFT72-R", "#AS 256", "1B 41 53 FF", "parameter exceeds bytesize (0..255)"},
        Case{"ZoltTFT72-R", "#AS 1 2", "1B 41 53 0C", ""},
        Case{"ZoltTFT72-R", "#AS 1 ; comment", "1B 41 53 01", ""},
        Case{"ZoltTFT72-R", "#$A 1,2,3", "1B 24 41 03 01 02 03", ""},
        Case{"ZoltTFT72-R", "#%b", "1B 25 62", ""},
        Case{"ZoltTFT72-R", "#YQ 1,2", "1B 59 51 01 02 00", ""},
        Case{"ZoltTFT72-R", "#YQ 1,2,0", "1B 59 51 01 02 00", ""},
        Case{"ZoltTFT72-R", "#YQ " + ones(42) + ",0", "1B 59 51" + hex_ones(42) + " 00", ""},
        Case{"ZoltTFT72-R", "#ZL 0,0,{7C}", "1B 5A 4C 00 00 00 00 5C 7C 00", ""},
        Case{"ZoltTFT72-R", "#ZL 0,0,{41 7}", "1B 5A 4C 00 00 00 00 41 00", ""},
        Case{"ZoltTFT72-R", "#ZL 0,0,'A',13,10", "1B 5A 4C 00 00 00 00 41 00", ""},
        Case{"ZoltTFT72-R", "#ZL 10,20", "1B 5A 4C 0A 00 14 00 00", ""},
        Case{"ZoltTFT72-R", "#AK 1,2,3,4,5,6,'OK'",
             "1B 41 4B 01 00 02 00 03 00 04 00 05 06 4F 4B 00", ""},
        Case{"ZoltTFT72-R", "#&D 1,2,3,4,5,6,7", "1B 26 44 01 02 03 04 05 06 07", ""},
        Case{"ZoltTFT72-R", "#ZT", "1B 5A 54", ""},
        Case{"ZoltTFT72-R", "#CS 1,2,3,4", "1B 43 53 01 00 02 00 03 00 04 00", ""},
        Case{"ZoltTFT66-R", "#DO 1", "1B 44 4F 01", ""},
        Case{"ZoltTFT72-R", "#SB 1,2", "1B 53 42 02 01 02", ""},
        Case{"ZoltTFT72-R", "#VE 1,'" + std::string(25, 'x') + "'",
             "1B 56 45 01 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 "
             "78 00",
             ""}));

INSTANTIATE_TEST_SUITE_P(
    Refused, TftEncoder,
    testing::Values(Case{"ZoltTFT61-R", "#CS 1,2,3,4", "", "not a valid command !"},
                    Case{"ZoltTFT66-R", "#CS 1,2,3,4", "", "not a valid command !"},
                    Case{"ZoltTFT72-R", "#DO 1", "", "not a valid command !"},
                    Case{"ZoltTFT72-R", "#ZL 10", "", "wrong number of parameters"},
                    Case{"ZoltTFT72-R", "#ZL 0,0,'" + std::string(255, 'x') + "'", "",
                         "wrong number of parameters"},
                    Case{"ZoltTFT72-R", "#VE 1,'" + std::string(26, 'x') + "'", "",
                         "wrong number of parameters"},
                    Case{"ZoltTFT72-R", "#AS 1,2", "", "wrong number of parameters"},
                    Case{"ZoltTFT72-R", "#AS", "", "wrong number of parameters"},
                    Case{"ZoltTFT72-R", "#YQ " + ones(43), "", "not a valid command !"},
                    Case{"ZoltTFT61-R", "#YQ 1", "", "not a valid command !"},
                    Case{"ZoltTFT72-R", "#HA 1", "", "not a valid command !"},
                    Case{"ZoltTFT72-R", "#&X 1,2,3,4,5,6,7", "", "not a valid command !"},
                    Case{"ZoltTFT72-R", "#&I 1,2,3,4", "", "wrong number of parameters"},
                    Case{"ZoltTFT72-R", "#$A", "", "wrong number of parameters"},
                    Case{"ZoltTFT72-R", "#GX 3", "", "wrong number of parameters"},
                    Case{"ZoltTFT72-R", "#SB", "", "wrong number of parameters"},
                    Case{"ZoltTFT72-R", "#$", "", "wrong number of parameters"}));

// Every command of the table, by group: the second letters that exist on the largest model.
TEST(TftCommands, TableHoldsEveryCommand)
{
    const std::map<char, std::string> seconds = {
        {'A', "+-*@ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {'B', "ABDEFLMNORSUWXYZ"},
        {'C', "ABCFIKLPRSTUW"},
        {'D', "FILORST"},
        {'E', "ABCDEFGHLOPRST"},
        {'F', "ABCDEFGHIKMNPQRSTUVWXYZ"},
        {'G', "DMPRSWXYZ"},
        {'I', "ADFNPWXYZ"},
        {'K', "ABDEFHLMOPS"},
        {'M', "ABCDEGJKLMNPRSTUVWXZ"},
        {'N', "ADFMNPSTWYZ"},
        {'R', "CEFILMORS"},
        {'S', "BIJTV"},
        {'T', "ACEIJPQRSVW"},
        {'U', "HILRTWXZ"},
        {'V', "+@ABDEFGKMRSTWYZ"},
        {'W', "CDFILMNPTWXYZ"},
        {'Y', "+-@ABDEHILMNPQRSTVWXZ"},
        {'Z', "BCFJLRTWYZ"},
    };
    const auto table = zolttft_profile().commands;
    size_t count = 0;
    for (int group = 0x20; group < 0x7F; ++group) {
        for (int second = 0x20; second < 0x7F; ++second) {
            bool has_second = false;
            const CommandRule* any_model = nullptr;
            for (int row : {14, 15, 16, 17})
                if (const CommandRule* r =
                        enc_find_command(table, char(group), char(second), row, has_second))
                    any_model = r;
            const auto it = seconds.find(char(group));
            const bool listed =
                it != seconds.end() && it->second.find(char(second)) != std::string::npos;
            if (!has_second || it == seconds.end())
                continue;
            EXPECT_EQ(any_model != nullptr, listed) << char(group) << char(second);
            count += listed;
        }
    }
    EXPECT_EQ(count, 256u);
    // The one-letter commands and the groups $, % and &.
    for (char one : std::string("!+=?@X")) {
        bool has_second = true;
        EXPECT_NE(enc_find_command(table, one, 'Q', 17, has_second), nullptr) << one;
        EXPECT_FALSE(has_second) << one;
    }
    bool has_second = false;
    EXPECT_NE(enc_find_command(table, '$', 'q', 17, has_second), nullptr);
    EXPECT_NE(enc_find_command(table, '%', '7', 17, has_second), nullptr);
    EXPECT_NE(enc_find_command(table, '&', 'D', 17, has_second), nullptr);
    EXPECT_NE(enc_find_command(table, '&', 'I', 17, has_second), nullptr);
    EXPECT_EQ(enc_find_command(table, '&', 'C', 17, has_second), nullptr);
    for (char none : std::string("HJLOPQ0"))
        EXPECT_EQ(enc_find_command(table, none, 'A', 17, has_second), nullptr) << none;
}

}  // namespace
