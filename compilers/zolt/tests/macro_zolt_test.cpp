// Macro headers of the Zolt compiler, the macro directory, counters and exports.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "frontend/compile_driver.h"
#include "golden.h"
#include "frontend/macro_directory.h"
#include "frontend/macro_export.h"
#include "zolt/zolt_commands.h"
#include "zolt/zolt_profile.h"

namespace {

// What a compile leaves for the checks. The context is kept so that a test can look into the
// image's macro table and counters after the run has ended.
struct MacroRun {
    std::string log;
    std::unique_ptr<CompileContext> ctx;
    std::vector<std::string> messages;  // of every error block, in order
};

// Compiles source as main.zmc in dir and collects the messages from main.log. Tests that read
// exported files call this with a directory they hold themselves; compile() has its own only for
// the length of the call.
MacroRun compile_in(const std::string& dir, const std::string& source)
{
    golden_write_file(dir + "/main.zmc", source);
    CapturedHost host;
    MacroRun run;
    run.ctx = std::make_unique<CompileContext>(zolt_profile(), host.io(dir));
    FakeClock clock;
    compiler_run(*run.ctx, {"main.zmc"});
    run.log = golden_read_file(dir + "/main.log");
    // A message is the text between the first ": " after the marker and the end of that line. The
    // next search starts at the message just taken, so no block is counted twice. The loop relies
    // on a ": " following every marker.
    for (size_t pos = run.log.find("--->LINE "); pos != std::string::npos;
         pos = run.log.find("--->LINE ", pos)) {
        pos = run.log.find(": ", pos) + 2;
        run.messages.push_back(run.log.substr(pos, run.log.find("\r\n", pos) - pos));
    }
    return run;
}

MacroRun compile(const std::string& source)
{
    TempDir dir;
    return compile_in(dir.path, source);
}

}  // namespace

TEST(MacroZolt, HeadersFillTheirEntries)
{
    // entry is the index in image.macros. The four system macros come first, so MACRO n is entry 4
    // + n and MACRO 255 is 259. By the same count TOUCHMAKRO starts at 260, MENUMAKRO at 516,
    // PORTMAKRO at 776 and BITMAKRO at 1032, with the wake-up macros from 772 on. The number may
    // be an expression: 2*3+1 is 7, entry 11.
    struct Case {
        std::string header;
        int entry;
    } cases[] = {
        {"POWERONMAKRO", 0},     {"RESETMAKRO", 1},       {"WATCHDOGMAKRO", 2},
        {"BROWNOUTMAKRO", 3},    {"MACRO 0", 4},          {"makros 255", 259},
        {"TOUCHMAKRO 5", 265},   {"MENUMAKRO 0", 516},    {"PORTMAKRO 5", 781},
        {"BITMAKRO 255", 1287},  {"WAKEUPPINMAKRO", 772}, {"WAKEUPTOUCHMAKRO", 773},
        {"WAKEUPI2CMAKRO", 774}, {"MACRO 2*3+1", 11},
    };
    for (const Case& c : cases) {
        MacroRun run = compile("ZOLT418-C\n" + c.header + "\n#X 1\n");
        EXPECT_TRUE(run.messages.empty()) << c.header << "\n" << run.log;
        // Counting the whole table shows that the header filled no second entry besides its own.
        int defined = 0;
        for (const MacroEntry& e : run.ctx->image.macros)
            defined += e.defined();
        EXPECT_EQ(defined, 1) << c.header;
        const MacroEntry& e = run.ctx->image.macros[size_t(c.entry)];
        // The first body lies at 0x1700 for this module, and "#X 1" is three bytes: ESC, 'X' and
        // 1.
        EXPECT_EQ(e.start, 0x1700) << c.header;
        EXPECT_EQ(e.length, 3) << c.header;
    }
}

// MACRO 0 takes 15 bytes: 7 for #GD with its four parameters and 4 for each #AB. The bodies follow
// without gaps in source order, not in table order, so POWERONMAKRO, entry 0, comes last at 15 + 3
// + 3 = 21 bytes past the start.
TEST(MacroZolt, BodiesBackToBackWithCounters)
{
    MacroRun run = compile("ZOLT418-C\nMACRO 0\n#GD 1,2,3,4\n\n#AB 1\n#AB 2\n"
                           "MACRO 3\nTOUCHMAKRO 5\n#X 1\nMACRO 3\n#X 2\nPOWERONMAKRO\n#X 3\n"
                           "MACRO 9\n");
    ASSERT_TRUE(run.messages.empty()) << run.log;
    const auto& m = run.ctx->image.macros;
    EXPECT_EQ(m[4].start, 0x1700);
    EXPECT_EQ(m[4].length, 15);
    EXPECT_EQ(m[265].start, 0x1700 + 15);
    EXPECT_EQ(m[265].length, 3);
    EXPECT_EQ(m[7].start, 0x1700 + 18);  // the empty MACRO 3 stayed free and was taken later
    EXPECT_EQ(m[0].start, 0x1700 + 21);
    EXPECT_FALSE(m[8].defined());
    EXPECT_FALSE(m[13].defined());  // empty at the end of the source
    CompileContext& ctx = *run.ctx;
    // Empty macros count for nothing: only MACRO 0 and the second MACRO 3 are in the group, with
    // 15 + 3 = 18 bytes.
    EXPECT_EQ(macro_group_count(ctx, ZOLT_GROUP_MACRO), 2);
    EXPECT_EQ(macro_group_bytes(ctx, ZOLT_GROUP_MACRO), 18);
    EXPECT_EQ(macro_group_count(ctx, ZOLT_GROUP_TOUCH), 1);
    EXPECT_EQ(macro_group_count(ctx, ZOLT_GROUP_SYSTEM), 1);
    EXPECT_EQ(macro_group_bytes(ctx, ZOLT_GROUP_SYSTEM), 3);
    EXPECT_EQ(macro_group_count(ctx, ZOLT_GROUP_PORT), 0);
}

// A refused header leaves no macro open, not even the one before it, so a command after it adds
// "No Macronumber defined !"; without such a command the header's message stands alone. Numbers
// are unique only within a group, which is why MACRO 1, TOUCHMAKRO 1 and MENUMAKRO 1 go together.
// A header the chosen module does not have is an unknown command.
TEST(MacroZolt, HeaderErrors)
{
    struct Case {
        std::string source;
        std::vector<std::string> messages;
    } cases[] = {
        {"ZOLT418-C\nMACRO 3\n#X 1\nMACRO 3\n#X 2\n",
         {"Macronumber 3 already exists !", "No Macronumber defined !"}},
        {"ZOLT418-C\nMACRO 256\n#X 1\n",
         {"Macronumber 256 is wrong, (allowed: 0..255) !", "No Macronumber defined !"}},
        {"ZOLT418-C\nMACRO -1\n", {"Macronumber -1 is wrong, (allowed: 0..255) !"}},
        {"ZOLT418-C\nMACRO\n#X 1\n", {"there is no Macronumber !", "No Macronumber defined !"}},
        {"MACRO 1\n#X 1\n", {"No Zolt defined !", "No Macronumber defined !"}},
        {"ZOLT418-C\nPOWERONMAKRO\n#X 1\nPOWERONMAKRO\n", {"Macronumber 0 already exists !"}},
        {"ZOLT418-C\nMACRO 1\n#X 1\nMACRO 300\n#X 1\n",
         {"Macronumber 300 is wrong, (allowed: 0..255) !", "No Macronumber defined !"}},
        {"ZOLT418-C\nMACRO 1\n#X 1\nTOUCHMAKRO 1\n#X 1\nMENUMAKRO 1\n#X 1\n", {}},
        {"GRYFON34-R\nTOUCHMAKRO 1\n", {"Unknown Command !"}},
        {"ZOLT436-D\nPORTMAKRO 1\n", {"Unknown Command !"}},
        {"ZOLT436-D\nWAKEUPI2CMAKRO\n", {"Unknown Command !"}},
    };
    for (const Case& c : cases) {
        MacroRun run = compile(c.source);
        EXPECT_EQ(run.messages, c.messages) << c.source;
    }
}

TEST(MacroZolt, EmptyMacroStaysOpenAndStartsAtItsFirstCommand)
{
    // CODETABLE closes the macro only as far as EXPORTMACRO does: take EXPORTMACRO 0, which
    // closes; the empty MACRO 2 stays open and keeps the lines that follow.
    MacroRun run = compile("ZOLT418-C\nMACRO 1\n#X 1\nMACRO 2\nEXPORTMACRO 0\n#X 2\n#X 3\n");
    ASSERT_TRUE(run.messages.empty()) << run.log;
    const auto& m = run.ctx->image.macros;
    // MACRO 1 fills 0x1700 to 0x1702, so MACRO 2 starts at 0x1703 and holds both later #X
    // commands, 3 bytes each.
    EXPECT_EQ(m[6].start, 0x1703);
    EXPECT_EQ(m[6].length, 6);

    // Data stored by another stage while the empty macro is open is not part of it.
    TempDir dir;
    golden_write_file(dir.path + "/main.zmc", "ZOLT418-C\nMACRO 2\n#X 2\n");
    CapturedHost host;
    CompileContext ctx(zolt_profile(), host.io(dir.path));
    ctx.module_row = MODULE_ZOLT418_C;
    ctx.image.length = 0x1700;
    // The macro is opened by hand at 0x1700, the image's end at this moment. The ten font bytes
    // then move that end to 0x170A, and the start has to follow to where the first command is
    // really stored; otherwise the macro would begin with font data.
    ctx.macro = OpenMacro{2, ZOLT_MACRO_NUMBERED, 0x1700, 0};
    uint8_t font[10] = {};
    ASSERT_TRUE(flash_append(ctx.image, font));  // a font stored meanwhile
    const uint8_t command[3] = {0x1B, 'X', 2};
    ASSERT_TRUE(macro_append(ctx, command));
    ASSERT_TRUE(macro_close(ctx));
    EXPECT_EQ(ctx.image.macros[6].start, 0x1700 + 10);
    EXPECT_EQ(ctx.image.macros[6].length, 3);
}

TEST(MacroZolt, ExportHeaderText)
{
    // 25 bytes fill one row of 20 and begin a second. The values reach three digits to show the
    // column width, and the last one wraps: 24 * 11 = 264 is stored as 8.
    std::vector<uint8_t> body(25);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = uint8_t(i * 11);
    std::string want =
        "/* Macro 7 as include */\r\n"
        "\r\n"
        "#define MACRO_7_LEN  25\r\n"
        "\r\n"
        "unsigned char MACRO_7[MACRO_7_LEN] =\r\n"
        "{\r\n"
        "    0, 11, 22, 33, 44, 55, 66, 77, 88, 99,110,121,132,143,154,165,176,187,198,209,\r\n"
        "  220,231,242,253,  8\r\n"
        "};\r\n";
    EXPECT_EQ(macro_export_header_text("Macro", 7, "MACRO_7", "unsigned char", body), want);
}

TEST(MacroZolt, ExportFiles)
{
    // Setting 1 writes the .h file, 2 the .bin file and 3 both. A given name loses its extension,
    // so "my out.c" becomes "my out.h". With setting 3 the .bin file takes the C symbol's
    // spelling, MY_OUT.bin, while setting 2 alone keeps the name as written.
    struct Case {
        std::string settings;
        std::vector<std::pair<std::string, bool>> files;  // name, is the .h text
    } cases[] = {
        {"EXPORTMACRO 1", {{"Macro_7.h", true}}},
        {"EXPORTMACRO 2", {{"Macro_7.bin", false}}},
        {"EXPORTMACRO 3", {{"Macro_7.h", true}, {"MACRO_7.bin", false}}},
        {"EXPORTMACRO 3 \"const char\" <my out.c>", {{"my out.h", true}, {"MY_OUT.bin", false}}},
        {"EXPORTMACRO 2 <raw>", {{"raw.bin", false}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        MacroRun run = compile_in(dir.path, "ZOLT418-C\n" + c.settings + "\nMACRO 7\n#X 65\n");
        ASSERT_TRUE(run.messages.empty()) << c.settings << "\n" << run.log;
        for (const auto& [name, header] : c.files) {
            std::string text = golden_read_file(dir.path + "/" + name);
            if (header)
                EXPECT_NE(text.find("\r\n{\r\n   27, 88, 65\r\n};\r\n"), std::string::npos)
                    << c.settings << "\n"
                    << text;
            else
                EXPECT_EQ(text, "\x1bXA") << c.settings;
        }
    }
    // The quoted type replaces "unsigned char", and the array and its length are named after the
    // file, in capitals with the space turned into an underscore.
    TempDir dir;
    compile_in(dir.path, "ZOLT418-C\nEXPORTMACRO 1 \"const char\" <my out.c>\nMACRO 7\n#X 65\n");
    std::string text = golden_read_file(dir.path + "/my out.h");
    EXPECT_NE(text.find("#define MY_OUT_LEN  3\r\n\r\nconst char MY_OUT[MY_OUT_LEN] ="),
              std::string::npos)
        << text;
}

// A name with a folder in it, written with either slash, is refused and quoted in the message as
// it was written. The macro itself still compiles, so exactly one message is expected.
TEST(MacroZolt, ExportNamesStayInTheSourceFolder)
{
    struct Case {
        const char* line;
        std::vector<std::string> messages;
    } cases[] = {
        {"EXPORTMACRO 1 <../up>", {"Cannot write File ../up !"}},
        {"EXPORTMACRO 1 <sub/x>", {"Cannot write File sub/x !"}},
        {"EXPORTMACRO 1 <..\\x>", {"Cannot write File ..\\x !"}},
        {"EXPORTMACRO 4", {"wrong parameter (allowed 0..3) !"}},
        {"EXPORTMACRO", {"missing parameter"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        MacroRun run =
            compile_in(dir.path, std::string("ZOLT418-C\n") + c.line + "\nMACRO 7\n#X 65\n");
        EXPECT_EQ(run.messages, c.messages) << c.line;
        // A refused setting must not fall back to the default file name either.
        EXPECT_EQ(golden_read_file(dir.path + "/Macro_7.h"), "") << c.line;
    }
}
