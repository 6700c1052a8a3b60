// The Wexo compiler's display commands, checked through the raw export of the macro that
// holds them.
#include <gtest/gtest.h>

#include <string>

#include "golden.h"
#include "wexo_support.h"

namespace {

// One command line with what it must produce. Bytes and message are checked independently, since a
// command can be reported and still be stored.
struct WexoCase {
    std::string lines;    // the body of macro 1
    std::string bytes;    // its export, "" when nothing was appended
    const char* message;  // the first error, "" for none
};

// GoogleTest finds this by the argument's type and uses it to show a failing case; the cut at 40
// characters keeps the long lists readable.
void PrintTo(const WexoCase& c, std::ostream* os)
{
    *os << c.lines.substr(0, 40);
}

// n values 1, separated by commas.
std::string list_of_ones(int n)
{
    // Only values after the first bring a comma, so n = 0 gives an empty list.
    std::string list;
    for (int i = 0; i < n; ++i)
        list += i ? ",1" : "1";
    return list;
}

// " hh" n times, as golden_hex() writes bytes.
std::string hex_repeat(const char* hh, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += std::string(" ") + hh;
    return out;
}

class WexoEncoder : public testing::TestWithParam<WexoCase> {};

TEST_P(WexoEncoder, BytesAndMessages)
{
    const WexoCase& c = GetParam();
    // EXPORTMACRO 2 makes the compiler write macro 1 to Macro_1.bin, where the bytes can be read
    // without an image around them.
    TftRun run = wexo_compile("WEXO418-C\nEXPORTMACRO 2\nMACRO 1\n" + c.lines + "\n",
                              {{"600.bin", std::string(600, 'a')}});
    EXPECT_EQ(golden_hex(run.files["Macro_1.bin"]), c.bytes) << run.log;
    EXPECT_EQ(golden_first_error(run.log), c.message) << run.log;
}

// Values go low byte first in the width the command sets: 100000 is sent as A0 86 01 00, and 258
// as 02 01. #AA 300 gives its message but still stores the low byte, 300 - 256 = 44 = 2C. The
// characters ~, & and @ given as hex codes each get a backslash (5C) in front.
INSTANTIATE_TEST_SUITE_P(
    Examples, WexoEncoder,
    testing::Values(WexoCase{"#?", "1B 3F", ""}, WexoCase{"#X 3", "1B 58 03", ""},
                    WexoCase{"#aa 5", "1B 41 61 05", ""}, WexoCase{"# A A 1", "1B 41 41 01", ""},
                    WexoCase{"#AA 300", "1B 41 41 2C", "parameter exceeds bytesize (0..255)"},
                    WexoCase{"#DV 1000,2000", "1B 44 56 E8 03 D0 07", ""},
                    WexoCase{"#+R 100000,1,2", "1B 2B 52 A0 86 01 00 01 02", ""},
                    WexoCase{"#DW 1,2,3,4", "1B 44 57 01 00 02 03 00 04", ""},
                    WexoCase{"#YO 1,2,3,4", "1B 59 4F 01 02 00 03 04", ""},
                    WexoCase{"#V@ 7,258", "1B 56 40 07 02 01", ""},
                    WexoCase{"#ZL 10,20,\"Hello\"", "1B 5A 4C 0A 14 48 65 6C 6C 6F 00", ""},
                    WexoCase{"#ZL 0,0,{7E2640}", "1B 5A 4C 00 00 5C 7E 5C 26 5C 40 00", ""},
                    WexoCase{"#ZT", "1B 5A 54", ""}, WexoCase{"#ZT \"ab\"", "1B 5A 54 61 62", ""},
                    WexoCase{"#SB 1,2,3", "1B 53 42 03 01 02 03", ""},
                    WexoCase{"#VU " + list_of_ones(101), "1B 56 55" + hex_repeat("01", 101), ""},
                    WexoCase{"#VE 1,\"" + std::string(25, 'x') + "\"",
                             "1B 56 45 01" + hex_repeat("78", 25) + " 00", ""}));

// A refused line appends nothing. The lists of 100 and 102 values enclose the 101 that #VU takes,
// and 26 characters are one more than #VE accepts above.
INSTANTIATE_TEST_SUITE_P(
    Refused, WexoEncoder,
    testing::Values(
        WexoCase{"#? 1", "", "wrong number of parameters"},
        WexoCase{"#X", "", "wrong number of parameters"},
        WexoCase{"#+A 1", "", "not a valid command !"},
        WexoCase{"#QA 1", "", "not a valid command !"}, WexoCase{"#E", "", "not a valid command !"},
        WexoCase{"#$A 1", "", "not a valid command !"},
        WexoCase{"#SB", "", "wrong number of parameters"},
        WexoCase{"#VU " + list_of_ones(100), "", "wrong number of parameters"},
        WexoCase{"#VU " + list_of_ones(102), "", "wrong number of parameters"},
        WexoCase{"#VE 1,\"" + std::string(26, 'x') + "\"", "", "wrong number of parameters"},
        WexoCase{"#ZL 0,0,\"" + std::string(255, 'x') + "\"", "", "wrong number of parameters"}));

// 600 bytes split into 255 + 255 + 90, each piece behind ESC, S, B and its count. The counts
// therefore stand at 3, 259 + 3 = 262 and 518 + 3 = 521.
TEST(WexoEncoderFile, SendBytesFromAFileInPiecesOf255)
{
    TftRun run = wexo_compile("WEXO418-C\nEXPORTMACRO 2\nMACRO 1\n#SB <600.bin>\n",
                              {{"600.bin", std::string(600, 'a')}});
    const std::string& body = run.files["Macro_1.bin"];
    // The size is asserted first because the checks below index into the body.
    ASSERT_EQ(body.size(), 3u * 4u + 600u) << run.log;
    // The cast matters where char is signed: a count of 255 would otherwise compare as -1.
    EXPECT_EQ(uint8_t(body[3]), 255);
    EXPECT_EQ(uint8_t(body[4 + 255 + 3]), 255);
    EXPECT_EQ(uint8_t(body[2 * 259 + 3]), 90);
}

}  // namespace
