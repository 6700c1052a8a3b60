// The Zolt compiler's keyword table: prefixes, models, values and their messages.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "frontend/compile_driver.h"
#include "golden.h"
#include "frontend/line_dispatch.h"
#include "zolt/zolt_profile.h"

namespace {

// The keyword row a word selects for a model, "-" when none.
std::string row_for(std::string_view word, int model)
{
    // Returns the row's own word and not the one looked up, so a test sees which row a shortened
    // or lengthened word fell on. Model -1 stands for no module chosen yet.
    const KeywordEntry* e = keyword_find(zolt_profile().keywords, word, word, model);
    return e ? std::string(e->word) : std::string("-");
}

// What one compile leaves for the checks. exit has no starting value; compile sets it before it
// returns the run.
struct ZoltRun {
    int exit;
    std::string log;
    std::unique_ptr<CompileContext> ctx;
};

// Compiles source as main.zmc in a directory of its own. The log is read before the return,
// because the directory object ends with this function.
ZoltRun compile(const std::string& source)
{
    TempDir dir;
    golden_write_file(dir.path + "/main.zmc", source);
    CapturedHost host;
    ZoltRun run;
    run.ctx = std::make_unique<CompileContext>(zolt_profile(), host.io(dir.path));
    FakeClock clock;
    run.exit = compiler_run(*run.ctx, {"main.zmc"});
    run.log = golden_read_file(dir.path + "/main.log");
    return run;
}

}  // namespace

// A word may be longer than its row (COM12 finds COM) or shorter (BIT finds BITMAKRO), and case
// does not matter. How much must match depends on the row: DEST is enough for DESTINATION, but
// WINFON is not enough for WINFONT.
TEST(ZoltKeywords, WordsSelectTheirRows)
{
    // The same word can have a row for one model and none for another: PORTMAKRO is found for
    // ZOLT418-C but not for ZOLT436-D.
    struct Case {
        const char* word;
        int model;
        const char* row;
    } cases[] = {
        {"MAKROS", MODULE_ZOLT418_C, "MAKRO"},
        {"makro", MODULE_ZOLT418_C, "MAKRO"},
        {"MACRO", MODULE_ZOLT418_C, "MACRO"},
        {"MAKROXYZ", -1, "MAKRO"},
        {"BIT", MODULE_ZOLT418_C, "BITMAKRO"},
        {"TOUCHMAKRO", MODULE_GRYFON34_R, "-"},
        {"TOUCHMAKRO", MODULE_ZOLT436_D, "TOUCHMAKRO"},
        {"PORTMAKRO", MODULE_ZOLT436_D, "-"},
        {"PORTMAKRO", MODULE_ZOLT418_C, "PORTMAKRO"},
        {"WAKEUPI2CMAKRO", MODULE_GRYFON34_R, "WAKEUPI2CMAKRO"},
        {"WAKEUPI2CMAKRO", MODULE_ZOLT436_D, "-"},
        {"MAKETRANSPARENT", MODULE_ZOLT418_C, "-"},
        {"MAKETRANS", MODULE_GRYFON34_R, "MAKETRANSPARENT"},
        {"EEP64KADR", MODULE_ZOLT436_D, "EEP64KADR"},
        {"EEP64KADR", MODULE_ZOLT422_D, "-"},
        {"LOGFONTW", -1, "LOGFONTWIDTH"},
        {"DESTXYZ", -1, "DESTINATION"},
        {"COM12", -1, "COM"},
        {"WINFONT", -1, "WINFONT"},
        {"WINFON", -1, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(row_for(c.word, c.model), c.row) << c.word << " on row " << c.model;
}

TEST(ZoltKeywords, ModuleLinesAndDataStart)
{
    // start is where the data begins in an image without any content. 0x1700 is 5888, so with the
    // CRC such an image has 5890 bytes; for 0xE30 it is 3632 and 3634.
    struct Case {
        const char* line;
        int row;
        int32_t start;
    } cases[] = {
        {"Zolt418-C", MODULE_ZOLT418_C, 0x1700},
        {"ZOLT436-D <x>", MODULE_ZOLT436_D, 0xE30},
        {"Gryfon34-R", MODULE_GRYFON34_R, 0x1700},
        {"ZoltTFT72-R", MODULE_ZOLTTFT72_R, 0x1700},
        {"GRYFONX", -1, 0},
        {"ZOLT", -1, 0},
    };
    for (const Case& c : cases) {
        ZoltRun run = compile(std::string(c.line) + "\r\n");
        // Case does not matter in a module line and more text may follow the name, but a name that
        // is cut short or unknown selects no row.
        EXPECT_EQ(run.ctx->module_row, c.row) << c.line;
        // A finished image ends in its 2-byte CRC; without a module line there is no model
        // to lay an image out for ("No Zolt defined !" at the end).
        EXPECT_EQ(run.ctx->image.length, c.row >= 0 ? c.start + 2 : c.start) << c.line;
        EXPECT_EQ(run.exit, c.row >= 0 ? 0 : 1) << c.line;
    }
}

TEST(ZoltKeywords, SettingsAndMessages)
{
    // The member pointer lets one loop check different settings. Where a message is expected,
    // value is what the setting held before the line, so a refused parameter must leave it alone:
    // CODETABLE 256 keeps table 1.
    struct Case {
        std::string lines;
        std::string message;  // "" = no error
        int32_t KeywordSettings::*setting;
        int32_t value;
    } cases[] = {
        {"CODETABLE 7", "", &KeywordSettings::code_table, 7},
        {"CODETABLE 256", "wrong parameter (allowed 0..255) !", &KeywordSettings::code_table, 1},
        {"CODETABLE", "missing parameter", &KeywordSettings::code_table, 1},
        {"EXPORTWINFONT 1", "", &KeywordSettings::export_winfont, 1},
        {"EXPORTWINFONT 2", "wrong parameter (allowed 0 or 1) !", &KeywordSettings::export_winfont,
         0},
        {"EXPORTOVERVIEW -3", "", &KeywordSettings::export_overview, -3},
        {"LOGFONTWIDTH 12", "", &KeywordSettings::logfont_width, 12},
        {"LOGFONTWIDTH", "missing parameter", &KeywordSettings::logfont_width, 0},
        {"GRYFON34-R\nMAKETRANSPARENT 9", "", &KeywordSettings::transparency, 9},
        {"GRYFON34-R\nMAKETRANSPARENT 10", "wrong parameter (allowed 0..9) !",
         &KeywordSettings::transparency, 0},
        {"GRYFON34-R\nDITHERING 0", "", &KeywordSettings::dithering, 0},
        {"GRYFON34-R\nDITHERING 2", "wrong parameter (allowed: 0..1) !",
         &KeywordSettings::dithering, 1},
        {"GRYFON34-R\nEXPORTBLG 1", "", &KeywordSettings::export_blg, 1},
        {"ZOLT418-C\nEXPORTBLG 1", "Unknown Command !", &KeywordSettings::export_blg, 0},
    };
    for (const Case& c : cases) {
        // A source needs a module line to compile without errors.
        bool has_module = c.lines.rfind("GRYFON", 0) == 0 || c.lines.rfind("ZOLT", 0) == 0;
        // Lines that do not open with a module name get ZOLT422-D put in front; otherwise the
        // missing model would add an error of its own to the count below.
        ZoltRun run = compile((has_module ? "" : "ZOLT422-D\n") + c.lines + "\n");
        EXPECT_EQ(run.ctx->settings.*c.setting, c.value) << c.lines;
        EXPECT_EQ(run.ctx->error_count, c.message.empty() ? 0 : 1) << c.lines;
        if (!c.message.empty()) {
            // The colon before and the line end after pin the whole message, so a longer text that
            // merely contains it does not pass.
            EXPECT_NE(run.log.find(": " + c.message + "\r\n"), std::string::npos) << c.lines << "\n"
                                                                                  << run.log;
        }
    }
}

TEST(ZoltKeywords, FlagsAndProgrammingSettings)
{
    // EEP64KADR stands after the module line because its row depends on the model; the other
    // settings here come before any model is known.
    ZoltRun run =
        compile("OBJECTFILE\nVERIFY\nAUTOSCAN 0\nRS485ADR 12\nZOLT436-D\nEEP64KADR $A0\n");
    EXPECT_EQ(run.ctx->error_count, 0) << run.log;
    EXPECT_EQ(run.ctx->options.object_file, 1);
    EXPECT_EQ(run.ctx->options.verify, 1);
    EXPECT_EQ(run.ctx->options.autoscan, 0);
    EXPECT_EQ(run.ctx->options.rs485_address, 12);
    // One keyword sets both values: the size comes from the word itself and the address from its
    // parameter, $A0 being hexadecimal.
    EXPECT_EQ(run.ctx->options.eeprom_size_kb, 64);
    EXPECT_EQ(run.ctx->options.eeprom_address, 0xA0);
    // There is no module line here, which is an error too, so only the message and the unchanged
    // setting are checked and not the number of errors.
    ZoltRun bad = compile("AUTOSCAN 2\n");
    EXPECT_NE(bad.log.find("wrong parameter (allowed: 0=off; 1=on) !"), std::string::npos);
    EXPECT_EQ(bad.ctx->options.autoscan, 1);
}

// The source changes a table, an address and the title and then fails on BAD. If any of that
// outlived its context, or the second log were added to the first, the two logs would differ.
TEST(ZoltKeywords, CompilingTwiceLeavesNothingBehind)
{
    const std::string source = "ZOLT436-D 'T'\nCODETABLE 9\nRS485ADR 4\nBAD\n";
    TempDir dir;
    golden_write_file(dir.path + "/main.zmc", source);
    std::string logs[2];
    for (std::string& log : logs) {
        // Host and context are new in each round while the directory stays, so the second round
        // meets the files of the first.
        CapturedHost host;
        CompileContext ctx(zolt_profile(), host.io(dir.path));
        EXPECT_EQ(compiler_run(ctx, {"main.zmc"}), 1);
        EXPECT_EQ(ctx.error_count, 1);
        // Read inside the loop, since the next round writes to the same name.
        log = golden_read_file(dir.path + "/main.log");
    }
    EXPECT_EQ(logs[0], logs[1]);
}
