// Error messages of the Zolt450, LOM and LOM450 compilers as their users see them: the text,
// the line it stands at, and no second message for the same fault; a line longer than the
// reader takes is refused at its line, not compiled in pieces. Names with a drive letter are
// refused with the same clear word by every compiler, wherever a line names a file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "golden.h"
#include "lom450/lom450_profile.h"
#include "lom/lom_profile.h"
#include "wexo/wexo_profile.h"
#include "zolt/zolt_profile.h"
#include "zolt450/zolt450_profile.h"
#include "zolttft/tft_profile.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A 24-bit BMP of width x height grey dots (no colour table).
std::string bmp24(int width, int height)
{
    const int stride = (width * 3 + 3) / 4 * 4;
    const uint32_t size = 54 + uint32_t(stride * height);
    std::string b(size, '\x80');
    auto put = [&b](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + size_t(i)] = char(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(30, 0, 4);
    put(34, uint32_t(stride * height), 4);
    put(38, 2835, 4);
    put(42, 2835, 4);
    put(46, 0, 4);
    put(50, 0, 4);
    return b;
}

struct MessageCase {
    const char* name;
    const CompilerProfile& (*profile)();
    std::string source;
    const char* block;  // the error block's line: "--->LINE n: message"
    int errors;         // errors counted in the whole run
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompilerMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(CompilerMessages, StandAtTheirLineAlone)
{
    const MessageCase& c = GetParam();
    CompileRun run = golden_compile(c.profile(), c.source, {{"rgb.bmp", bmp24(8, 4)}});
    EXPECT_EQ(run.exit, 1);
    EXPECT_THAT(run.console, HasSubstr(std::string(c.block) + "\r\n"));
    EXPECT_EQ(run.ctx->error_count, c.errors) << run.console;
}

const std::string LONG_TEXT(256, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, CompilerMessages,
    testing::Values(
        // A 24-bit picture has no colour table to refuse it: its depth is what is wrong.
        MessageCase{"Zolt450TrueColourPicture", zolt450_profile, "Zolt450-E\nPICTURE 1 <rgb.bmp>\n",
                    "--->LINE 2: Picture with 16777216 colors are not supported!", 1},
        MessageCase{"Lom450TrueColourPicture", lom450_profile, "LOM450-E\nPICTURE 1 <rgb.bmp>\n",
                    "--->LINE 2: Picture with 16777216 colors are not supported!", 1},
        MessageCase{"Lom450KTrueColourPicture", lom450_profile, "LOM450K-E\nPICTURE 1 <rgb.bmp>\n",
                    "--->LINE 2: Picture with 16777216 colors are not supported!", 1},
        // A USB line without a name lacks only the name.
        MessageCase{"LomBareUsb", lom_profile, "LOM436-D\nUSB\n",
                    "--->LINE 2: Cannot found a USB/COM name !", 1},
        MessageCase{"Lom450BareUsb", lom450_profile, "USB\n",
                    "--->LINE 1: Cannot found a USB/COM name !", 1},
        MessageCase{"Zolt450BareUsb", zolt450_profile, "\nUSB\n",
                    "--->LINE 2: Cannot found a USB/COM name !", 1},
        MessageCase{"LomUsbWithARate", lom_profile, "USB 9600\n",
                    "--->LINE 1: Cannot found a USB/COM name !", 1},
        MessageCase{"LomCodeLine", lom_profile, "'ab'=65\n",
                    "--->LINE 1:   valid syntax to define new character codes write e.g. "
                    "'a'=65  or  'abc'=$41,'BC'",
                    1},
        MessageCase{"Lom450CodeLine", lom450_profile, "\n'a'=\n",
                    "--->LINE 2:   valid syntax to define new character codes write e.g. "
                    "'a'=65  or  'abc'=$41,'BC'",
                    1},
        MessageCase{"LomPathWithoutBrackets", lom_profile, "PATH lib\n",
                    "--->LINE 1: Cannot found a Filename !", 1},
        // The rest of an over-long line is not read as a line of its own; the lines after
        // it keep their numbers.
        MessageCase{"LomLongLine", lom_profile, "LOM436-D\nMAKRO 0\n#ZL 0,0,'" + LONG_TEXT + "'\n",
                    "--->LINE 3: Line too long (at most 254 characters) !", 1},
        MessageCase{"LomLineAfterALongLine", lom_profile,
                    "MAKRO 0\n#ZL 0,0,'" + LONG_TEXT + "'\r\nWRONG\r\n",
                    "--->LINE 3: Unknown Command !", 2},
        MessageCase{"Lom450LongLine", lom450_profile, "MAKRO 0\n#ZL 0,0,'" + LONG_TEXT + "'\n",
                    "--->LINE 2: Line too long (at most 254 characters) !", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A line of exactly as many characters as the reader takes is compiled whole.
TEST(LongLines, LineOfTheLimitIsCompiled)
{
    const std::string text(254 - 3 - 10, 'x');
    const std::string line = "#ZL 0,0,'" + text + "'";
    ASSERT_EQ(line.size() + 3, 254u);  // behind three blanks
    CompileRun run = golden_compile(lom450_profile(), "MAKRO 0\n   " + line + "\r\n", {}, {"-o"});
    EXPECT_EQ(run.exit, 0) << run.console;
    EXPECT_NE(run.files["main.DFO"].find(text + '\0'), std::string::npos);
}

struct DriveCase {
    const char* name;
    const CompilerProfile& (*profile)();
    std::string source;  // every line that names C:... is refused for it
};

void PrintTo(const DriveCase& c, std::ostream* os)
{
    *os << c.name;
}

class DriveLetters : public testing::TestWithParam<DriveCase> {};

TEST_P(DriveLetters, AreRefusedWithAClearWord)
{
    const DriveCase& c = GetParam();
    CompileRun run = golden_compile(c.profile(), c.source);
    // One error a line: a line stops at its first refused name.
    int named = 0, refused = 0;
    std::istringstream lines(c.source);
    for (std::string line; std::getline(lines, line);)
        named += line.find("<C:") != std::string::npos;
    const std::string word =
        ">: drive letters do not exist on Linux, name it relative to the source !";
    for (size_t at = 0; (at = run.console.find(word, at)) != std::string::npos; ++at)
        ++refused;
    EXPECT_EQ(refused, named) << run.console;
    EXPECT_EQ(run.ctx->error_count, named) << run.console;
    EXPECT_THAT(run.console, HasSubstr("Cannot use <C:\\pics\\a.bmp>: drive letters"));
    EXPECT_THAT(run.console, Not(HasSubstr("annot Open"))) << run.console;
    EXPECT_THAT(run.console, Not(HasSubstr("annot load"))) << run.console;
}

// The lines every compiler has, after its module line; then its own.
std::string drive_lines(const std::string& module, const std::string& own)
{
    return module + "\nINCLUDE <C:\\a\\x.lmi>\nPATH <C:\\lib>\nDESTINATION <C:\\out\\x.bin>\n" +
           "PICTURE 1 <C:\\pics\\a.bmp>\n" + own;
}

INSTANTIATE_TEST_SUITE_P(
    Compilers, DriveLetters,
    testing::Values(
        DriveCase{"Zolt", zolt_profile,
                  drive_lines("ZOLT436-D", "FONT 1 <C:\\f.fxt>\nSIMULATOR <C:\\sim\\s.exe>\n"
                                           "EXPORTMACRO 1 <C:x>\nMAKRO 1\n#UL 0,0 <C:\\u.bmp>\n")},
        DriveCase{"Zolt450", zolt450_profile,
                  drive_lines("ZOLT450-E", "FONT 1 <C:\\f.fxt>\nSIMULATOR <C:\\s>\n"
                                           "MAKRO 1\n#UL 0,0 <C:\\u.bmp>\n")},
        DriveCase{"Lom", lom_profile,
                  drive_lines("LOM436-D", "FONT 1 <C:\\f.fxt>\nFONT 2,32,127 <C:\\f.fnt>\n"
                                          "SIMULATOR <C:\\s>\nMAKRO 0\n#UL 0,0 <C:\\u.bmp>\n")},
        DriveCase{"Lom450", lom450_profile,
                  drive_lines("LOM450K-E", "FONT 7 <C:\\f.fxt>\nBUTTON 1 <C:\\a.bmp> <C:\\b.bmp>\n"
                                           "BORDER 21 <C:\\r.bmp>\nPATTERN <C:\\p.fxt>\n"
                                           "SIMULATOR <C:\\s>\nMAKRO 0\n#UL 0,0 <C:\\u.bmp>\n")},
        DriveCase{"ZoltTft", zolttft_profile,
                  drive_lines("ZoltTFT61-R", "FONT 1 <C:\\f.fxt>\nINSTRUMENT 1 <C:\\i.I16>\n"
                                             "SIMULATION <C:\\s>\n")},
        DriveCase{"Wexo", wexo_profile,
                  drive_lines("WEXO418-C", "FONT 1 <C:\\f.fxt>\nPCAP <C:\\t.bin>\n"
                                           "SIMULATOR <C:\\s>\nMAKRO 1\n#UL 0,0 <C:\\u.bmp>\n")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
