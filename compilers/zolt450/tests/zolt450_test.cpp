// The Zolt450 compiler's display commands (checked through the raw export of the macro that
// holds them), its macros on pages and its keyword rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frontend/compile_context.h"
#include "golden.h"
#include "zolt450/zolt450_commands.h"
#include "zolt450/zolt450_profile.h"

namespace {

// Compiles short Zolt450 sources with golden_compile and checks what the run leaves behind. The
// encoder tests compare a macro's raw export and the first error, the page tests look into the
// macro directory through entry(), and the keyword tests read the module row, the options and the
// messages. A display command needs a macro header before it in the source, because its bytes go
// into the open macro.
CompileRun z450_compile(const std::string& source,
                        const std::map<std::string, std::string>& files = {})
{
    return golden_compile(zolt450_profile(), source, files);
}

struct EncCase {
    std::string lines;    // the body of macro 1 (no module line: the Zolt450-E row)
    std::string bytes;    // its export, "" when nothing was appended
    const char* message;  // the first error, "" for none
};

// GoogleTest finds this overload by the parameter's type, so it must stay in the namespace of
// EncCase. The cut at 40 characters keeps the 254-character texts out of the test output.
void PrintTo(const EncCase& c, std::ostream* os)
{
    *os << c.lines.substr(0, 40);
}

class Z450Encoder : public testing::TestWithParam<EncCase> {};

TEST_P(Z450Encoder, BytesAndMessages)
{
    const EncCase& c = GetParam();
    CompileRun run = z450_compile("EXPORTMACRO 2\nMACRO 1\n" + c.lines + "\n");
    // Indexing files with a missing name yields an empty string, so a refused command matches ""
    // whether or not an export was written.
    EXPECT_EQ(golden_hex(run.files["Macro_1.bin"]), c.bytes) << run.log;
    EXPECT_EQ(golden_first_error(run.log), c.message) << run.log;
}

const std::string TEXT_254(254, 'x');
// 'x' is 0x78, and the space in front of each byte lets the string follow directly on the hex
// before it.
const std::string HEX_254 = [] {
    std::string out;
    for (int i = 0; i < 254; ++i)
        out += " 78";
    return out;
}();

// Words go out low byte first: 1000 is 0x03E8 and becomes E8 03. The first letter of a command is
// raised to upper case and the second kept as written, so #ab gives 41 62. Texts end in 00; the
// codes 13 and 10 after 'A' leave no bytes, and 7C and 5C get a 5C in front while 7E, 40 and 26
// pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Examples, Z450Encoder,
    testing::Values(
        EncCase{"#ab 1", "1B 41 62 01", ""},
        EncCase{"#AD 1,2,3,4,5", "1B 41 44 01 00 02 00 03 00 04 00 05", ""},
        EncCase{"#BL 1,2,3,4,5,6,7,8,9", "1B 42 4C 01 02 00 03 00 04 00 05 00 06 07 08 09", ""},
        EncCase{"#YF 1000", "1B 59 46 E8 03", ""},
        EncCase{"#ZL 1,2,'" + TEXT_254 + "'", "1B 5A 4C 01 00 02 00" + HEX_254 + " 00", ""},
        EncCase{"#ZL 0,0,'A',13,10", "1B 5A 4C 00 00 00 00 41 00", ""},
        EncCase{"#ZL 0,0,{7C5C7E4026}", "1B 5A 4C 00 00 00 00 5C 7C 5C 5C 7E 40 26 00", ""},
        EncCase{"#X 3", "1B 58 03", ""}, EncCase{"#=", "1B 3D", ""}, EncCase{"#ZT", "1B 5A 54", ""},
        EncCase{"#ZT 1,2,3", "1B 5A 54 01 02 03", ""},
        EncCase{"#&D 1,2,3,4,5,6,7,8", "1B 26 44 01 02 03 04 05 06 07 08", ""},
        EncCase{"#SB 1,2", "1B 53 42 02 01 02", ""}));

INSTANTIATE_TEST_SUITE_P(Refused, Z450Encoder,
                         testing::Values(EncCase{"#AC 1", "", "not a valid command !"},
                                         EncCase{"#E 1", "", "not a valid command !"},
                                         EncCase{"#$A 1", "", "not a valid command !"},
                                         EncCase{"#&C 1,2,3,4,5", "", "not a valid command !"},
                                         EncCase{"#ZL 1,2,'" + TEXT_254 + "x'", "",
                                                 "wrong number of parameters"},
                                         EncCase{"#AD 1,2,3,4", "", "wrong number of parameters"},
                                         EncCase{"#&I 1,2,3,4", "", "wrong number of parameters"},
                                         EncCase{"#SB", "", "wrong number of parameters"}));

// A file behind #SB goes in pieces of at most 255 bytes, each its own command.
TEST(Z450Encoder, SendBytesOfAFileInPieces)
{
    CompileRun run = z450_compile("EXPORTMACRO 2\nMACRO 1\n#SB <blob.bin>\n",
                                  {{"blob.bin", std::string(600, 'b')}});
    const std::string& out = run.files["Macro_1.bin"];
    // 600 bytes split into 255 + 255 + 90, with four bytes of command before each piece. The
    // commands therefore start at 0, 259 and 518, and the last length byte is 90, or 5A.
    ASSERT_EQ(out.size(), 600u + 3 * 4) << run.log;
    EXPECT_EQ(golden_hex(out.substr(0, 4)), "1B 53 42 FF");
    EXPECT_EQ(golden_hex(out.substr(259, 4)), "1B 53 42 FF");
    EXPECT_EQ(golden_hex(out.substr(518, 4)), "1B 53 42 5A");
    EXPECT_EQ(golden_first_error(run.log), "");
}

// Directory entry of number n on page p of a paged kind.
const MacroEntry& entry(const CompileRun& run, Zolt450MacroKind kind, int page, int n)
{
    const MacroKind& k = zolt450_macro_kinds()[kind];
    // Pages lie one after the other behind the kind's base: macro 5 on page 2 is 16 + 2 * 256 + 5
    // = 533. The reference points into run, which must outlive it.
    return run.ctx->image.macros[size_t(k.base + page * 256 + n)];
}

TEST(Z450Pages, NumbersOnPages)
{
    CompileRun run = z450_compile("MAKRO 5[2]\n#AA 1\n"
                                  "MAKRO 5\n#AA 2\n"
                                  "MAKRO 5[2]\n#AA 3\n"
                                  "MAKRO 5\n#AA 4\n"
                                  "TOUCHMAKRO 5[3]\n#AA 5\n"
                                  "MENUMAKRO 255[15]\n#AA 6\n"
                                  "POWERONMAKRO\n#AA 7\n");
    EXPECT_EQ(run.exit, 1);
    const std::string log = run.log;
    EXPECT_NE(log.find("--->LINE 5: Macronumber 5 in Page 2 already exists !"), std::string::npos)
        << log;
    EXPECT_NE(log.find("--->LINE 7: Macronumber 5 already exists !"), std::string::npos) << log;
    EXPECT_TRUE(entry(run, Z450_MACRO_NUMBERED, 2, 5).defined());
    EXPECT_TRUE(entry(run, Z450_MACRO_NUMBERED, 0, 5).defined());
    // Four bytes are one #AA command, so the refused second MAKRO 5[2] has added nothing to the
    // first.
    EXPECT_EQ(entry(run, Z450_MACRO_NUMBERED, 2, 5).length, 4);
    EXPECT_TRUE(entry(run, Z450_MACRO_TOUCH, 3, 5).defined());
    EXPECT_FALSE(entry(run, Z450_MACRO_TOUCH, 0, 5).defined());
    // This is the directory's last entry: 16 + 3 * 4096 - 1 = 12303.
    EXPECT_TRUE(entry(run, Z450_MACRO_MENU, 15, 255).defined());
    EXPECT_TRUE(entry(run, Z450_MACRO_POWER_ON, 0, 0).defined());
}

TEST(Z450Pages, PageErrorsOpenOnPageZero)
{
    struct Case {
        const char* header;
        const char* message;
    };
    for (const Case& c : {Case{"MAKRO 5[16]", "Pagenumber 16 is wrong, (allowed: 0..15) !"},
                          Case{"MAKRO 5[-1]", "Pagenumber -1 is wrong, (allowed: 0..15) !"},
                          Case{"MAKRO 5[3", "missing ']'!"}}) {
        CompileRun run = z450_compile(std::string(c.header) + "\n#AA 1\n");
        EXPECT_EQ(golden_first_error(run.log), c.message) << c.header;
        // The bad page is reported, yet the macro still opens, so the #AA behind the header has a
        // place to go.
        EXPECT_TRUE(entry(run, Z450_MACRO_NUMBERED, 0, 5).defined()) << c.header;
    }
    CompileRun wrong = z450_compile("MAKRO 256\n#AA 1\n");
    EXPECT_EQ(golden_first_error(wrong.log), "Macronumber 256 is wrong, (allowed: 0..255) !");
    // Unlike a bad page, a bad macro number opens no macro, so the #AA that follows reports an
    // error of its own.
    EXPECT_NE(wrong.log.find("No Macronumber defined !"), std::string::npos) << wrong.log;
}

TEST(Z450Keywords, RowsAndMessages)
{
    // Without a module line the row is Zolt450-E; every module line selects again.
    CompileRun none = z450_compile("MACRO 1\n#AA 1\n");
    EXPECT_EQ(none.exit, 0) << none.log;
    EXPECT_EQ(none.ctx->modules[size_t(none.ctx->module_row)].name, std::string("Zolt450-E"));
    CompileRun again = z450_compile("Zolt436-D\nZolt450-E <T>\n");
    EXPECT_EQ(again.ctx->modules[size_t(again.ctx->module_row)].name, std::string("Zolt450-E"));

    struct Case {
        const char* line;
        const char* message;
    };
    for (const Case& c : {Case{"RS485ADR 256", "worng RS485 address (allowed 0..255) !"},
                          Case{"RS485ADR", "there is no RS485 address !"},
                          Case{"AUTOSCAN 2", "wrong parameter (allowed: 0=off; 1=on) !"},
                          Case{"CODETABLE 256", "wrong parameter (allowed 0..255) !"},
                          Case{"EXPORTWINFONT 2", "wrong parameter (allowed 0 or 1) !"},
                          Case{"EEP32KADR 2", "Unknown Command !"},
                          Case{"USB 1234 \"dev\"", "baudrate 1234 is not supported !"}}) {
        CompileRun run = z450_compile(std::string(c.line) + "\n");
        EXPECT_EQ(golden_first_error(run.log), c.message) << c.line;
    }
    CompileRun fast = z450_compile("USB 460800 \"dev\"\n");
    EXPECT_EQ(fast.ctx->options.baud_rate, 460800) << fast.log;
}

}  // namespace
