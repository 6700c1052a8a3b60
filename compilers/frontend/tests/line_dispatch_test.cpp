// Line kinds and keyword dispatch: prefixes, availability per model, closing keywords,
// values and their messages.
#include <gtest/gtest.h>

#include "frontend/line_dispatch.h"
#include "support/test_profile.h"

namespace {

// What a compile run left behind, reduced to what the case tables compare. The message is empty
// when the log has no LINE entry.
struct Outcome {
    int errors;
    std::string first_message;  // the text of the first error's LINE line
};

// Compiles the text as main.src in the caller's FrontTest. The caller keeps that object, so it can
// still look at the context afterwards.
Outcome compile_lines_of(FrontTest& t, const std::string& source)
{
    t.write("main.src", source);
    t.run({"main.src"});
    std::string log = t.log();
    Outcome out{t.ctx->error_count, ""};
    size_t pos = log.find("--->LINE ");
    if (pos != std::string::npos) {
        pos = log.find(": ", pos) + 2;
        out.first_message = log.substr(pos, log.find("\r\n", pos) - pos);
    }
    return out;
}

}  // namespace

TEST(LineDispatch, LineKinds)
{
    // Each source gives the number of errors and the text of the first one. An empty message means
    // that nothing was reported for any of its lines.
    struct Case {
        std::string source;
        int errors;
        std::string message;
    } cases[] = {
        {"1 ignored\n; comment\n/ slash\n\t\n*x\n", 0, ""},
        {"#AB 1\n", 1, "No Macronumber defined !"},
        {"   #AB 1\n", 1, "No Macronumber defined !"},
        {"FOO\n", 1, "Unknown Command !"},
        {"FOO=3\nFOO++\n--FOO\n_X = 2 ; c\n", 0, ""},
        {"FOO ; =3\n", 1, "Unknown Command !"},  // the '=' stands in the comment
        {"!S!='x'\n", 0, ""},
        {"!S='x'\n", 1, "Wrong string-constant name (!NAME!)"},
        {"!S-T!='x'\n", 1, "Wrong string-constant name (!NAME!)"},
        {"!S! 'x'\n", 1, "Wrong string-constant definition !"},
        {"info 1\nINFO\n", 0, ""},
        {"MAKRO 1\n", 1, "Unknown Command !"},  // in the table, not built here
        {"LEVEL 3\n", 1, "Unknown Command !"},  // no model selected: not available
        {"ZOLT418-C\nLEVEL 3\n", 1, "Unknown Command !"},
        {"GRYFONX\nZOLT418-C\nGRYFON34-R\n", 0, ""},
    };
    // A new FrontTest for each case keeps constants and the selected model from leaking into the
    // next one.
    for (const Case& c : cases) {
        FrontTest t;
        Outcome out = compile_lines_of(t, c.source);
        EXPECT_EQ(out.errors, c.errors) << c.source;
        EXPECT_EQ(out.first_message, c.message) << c.source;
    }
}

TEST(LineDispatch, KeywordPrefixAndAvailability)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    auto table = ctx.profile.keywords;
    // Turns a failed lookup (null) into "-", so that hits and misses compare as plain strings. Row
    // -1 stands for no model selected.
    auto find = [&](std::string_view word, int row) {
        const KeywordEntry* e = keyword_find(table, word, word, row);
        return e ? std::string(e->word) : std::string("-");
    };
    EXPECT_EQ(find("MAKROS", -1), "MAKRO");
    // Four letters in lower case are enough to find MAKRO, three are not. Above, extra letters
    // after the full keyword are accepted too.
    EXPECT_EQ(find("makr", -1), "MAKRO");
    EXPECT_EQ(find("MAK", -1), "-");
    // The word must resolve to TOUCHMAKRO, although it also contains MAKRO.
    EXPECT_EQ(find("TOUCHMAKROXYZ", MODULE_ZOLT418_C), "TOUCHMAKRO");
    EXPECT_EQ(find("TOUCHMAKRO", MODULE_GRYFON34_R), "-");
    // Without a model the answer depends on the entry: TOUCHMAKRO is found, yet LEVEL below is
    // not, although each is missing on some row.
    EXPECT_EQ(find("TOUCHMAKRO", -1), "TOUCHMAKRO");
    EXPECT_EQ(find("LEVEL", MODULE_GRYFON34_R), "LEVEL");
    EXPECT_EQ(find("LEVEL", -1), "-");
    EXPECT_EQ(find("EEP32KADR", MODULE_ZOLT436_D), "EEP32KADR");
    EXPECT_EQ(find("EEP32KADR", MODULE_ZOLT418_C), "-");
}

TEST(LineDispatch, ClosingKeywordsCloseFirst)
{
    FrontTest t;
    // PATH stands between the two closing keywords and must not add a close of its own; a count of
    // 4 would mean that it does.
    compile_lines_of(t, "ZOLT418-C\nTOUCHMAKRO 1\nPATH <x>\nTOUCHMAKRO 2\n");
    EXPECT_EQ(test_closes, 3);  // two closing keywords and the end of the source
}

TEST(LineDispatch, ValuesAndTheirMessages)
{
    // The last four fields are the settings expected after the line, also after an error. An
    // untouched RS485 address is -1, the others are 0. A refused value is not handled alike
    // everywhere: RS485ADR 300 stays in the options, while LEVEL 10 leaves 0. EEP32KADR sets the
    // size to 32 KB even when its address is refused or missing.
    struct Case {
        std::string line;
        int errors;
        std::string message;
        int32_t level, rs485, eeprom, eeprom_kb;
    } cases[] = {
        {"LEVEL 5", 0, "", 5, -1, 0, 0},
        {"LEVEL,7", 0, "", 7, -1, 0, 0},
        {"LEVEL 10", 1, "wrong parameter (allowed 0..9) !", 0, -1, 0, 0},
        {"LEVEL", 1, "missing parameter", 0, -1, 0, 0},
        {"RS485ADR 17", 0, "", 0, 17, 0, 0},
        {"RS485ADR 300", 1, "wrong RS485 address (allowed 0..255) !", 0, 300, 0, 0},
        {"RS485ADR", 1, "there is no RS485 address !", 0, -1, 0, 0},
        {"EEP32KADR $A0", 0, "", 0, -1, 0xA0, 32},
        {"EEP32KADR 3", 1, "wrong EEP-I2C address (allowed only even addreses $00..$FE) !", 0, -1,
         0, 32},
        {"EEP32KADR 256", 1, "wrong EEP-I2C address (allowed only even addreses $00..$FE) !", 0, -1,
         0, 32},
        {"EEP32KADR", 1, "there is no EEP-I2C address !", 0, -1, 0, 32},
    };
    for (const Case& c : cases) {
        FrontTest t;
        // rfind with position 0 is a "starts with" test. LEVEL needs a model that offers it,
        // GRYFON34-R, and EEP32KADR is looked up on ZOLT436-D; with the wrong model the line would
        // end as an unknown command.
        std::string model = c.line.rfind("LEVEL", 0) == 0 ? "GRYFON34-R\n" : "ZOLT436-D\n";
        Outcome out = compile_lines_of(t, model + c.line + "\n");
        EXPECT_EQ(out.errors, c.errors) << c.line;
        EXPECT_EQ(out.first_message, c.message) << c.line;
        EXPECT_EQ(t.ctx->settings.transparency, c.level) << c.line;
        EXPECT_EQ(t.ctx->options.rs485_address, c.rs485) << c.line;
        EXPECT_EQ(t.ctx->options.eeprom_address, c.eeprom) << c.line;
        EXPECT_EQ(t.ctx->options.eeprom_size_kb, c.eeprom_kb) << c.line;
    }
}

TEST(LineDispatch, PortKeywords)
{
    // Options given in args win over the source line: -c7 and -b1200 stand against COM3 9600. An
    // unsupported rate is reported and leaves the value as if none were given, 0 for COM and
    // 115200 for USB. A USB name that is too long is dropped, not cut.
    struct Case {
        std::vector<std::string> args;
        std::string lines;
        int32_t port, baud;
        std::string device;
        std::string message;
    } cases[] = {
        {{}, "COM3", 3, 0, "", ""},
        {{}, "COM3 9600", 3, 9600, "", ""},
        {{}, "COM3,1000", 3, 0, "", "baudrate 1000 is not supported !"},
        {{"-c7", "-b1200"}, "COM3 9600", 7, 1200, "", ""},
        {{}, "COM", 0, 0, "", ""},
        {{}, "USB \"Zolt Programmer\"", 0, 115200, "Zolt Programmer", ""},
        {{}, "USB 57600 \"dev\"", 0, 57600, "dev", ""},
        {{}, "USB 5 \"dev\"", 0, 115200, "dev", "baudrate 5 is not supported !"},
        {{}, "USB 9600", 0, 9600, "", "Cannot found a USB/COM name !"},
        {{},
         "USB \"" + std::string(100, 'd') + "\"",
         0,
         115200,
         "",
         "USB name too long (at most 79 characters) !"},
    };
    for (const Case& c : cases) {
        FrontTest t;
        t.write("main.src", c.lines + "\n");
        std::vector<std::string> args = c.args;
        // The source name goes after the options of the case.
        args.push_back("main.src");
        t.run(args);
        EXPECT_EQ(t.ctx->options.port, c.port) << c.lines;
        EXPECT_EQ(t.ctx->options.baud_rate, c.baud) << c.lines;
        EXPECT_EQ(t.ctx->options.device_name, c.device) << c.lines;
        // A case expects at most one error, so the count follows from whether a message is given.
        EXPECT_EQ(t.ctx->error_count, c.message.empty() ? 0 : 1) << c.lines;
        if (!c.message.empty()) {
            EXPECT_NE(t.log().find(c.message), std::string::npos) << c.lines;
        }
    }
}

TEST(LineDispatch, DestinationAndPath)
{
    FrontTest t;
    t.write("main.src", "PATH <out\\dir>\nDESTINATION <Up.eep>\nPATH\nPATH <>\n");
    t.run({"main.src"});
    EXPECT_EQ(t.ctx->upload_path, t.work + "/out/dir/Up.eep");
    EXPECT_EQ(t.ctx->error_count, 1);
    EXPECT_NE(t.log().find("--->LINE 3: Cannot found a Path !"), std::string::npos);
}

namespace {

TEST(LineDispatch, WholeWordLiteralAndDigitRows)
{
    // A record is the row's keyword, a colon and the line as the row received it. TEXT gets its
    // line whole, with the comment, whereas GAUGEPARAM gets it cut at the semicolon, with the
    // blank before it kept. PORT needs a digit right after the word.
    struct Case {
        std::string line;
        std::string seen;  // the recording row's record, "" for none
        std::string message;
    } cases[] = {
        {"TEXT 1 'a;b' = 2 ; all of it", "TEXT:TEXT 1 'a;b' = 2 ; all of it", ""},
        {"text", "TEXT:text", ""},
        {"TEXTS 1", "", "Unknown Command !"},  // whole word only
        {"TEXTS = 1", "", ""},                 // any other word with '=' is an assignment
        {"TEXT--", "", "Constant \"TEXT\" not defined !"},  // a step of the constant TEXT
        {"GAUGE 1", "GAUGE:GAUGE 1", ""},
        {"GAUGEPARAM 1 ; x", "GAUGEPARAM:GAUGEPARAM 1 ", ""},  // not GAUGE's
        {"GAUGEP 1", "", "Unknown Command !"},
        {"PORT7 1", "PORT:PORT7 1", ""},
        {"PORTX 1", "", "Unknown Command !"},
        {"PORT", "", "Unknown Command !"},
    };
    for (const Case& c : cases) {
        FrontTest t;
        Outcome out = compile_lines_of(t, c.line + "\n");
        EXPECT_EQ(out.first_message, c.message) << c.line;
        // An empty list means that no recording row ran. It is tested first because test_rows[0]
        // does not exist then.
        EXPECT_EQ(test_rows.empty() ? "" : test_rows[0], c.seen) << c.line;
    }
}

// A selection hook that leaves the chosen row in a setting, where the test can see that it was
// called and with which row.
void note_selection(CompileContext& ctx)
{
    ctx.settings.transparency = ctx.module_row;
}

TEST(LineDispatch, ModuleLineSelectsOnceOrEveryTime)
{
    // Two different models show whether the second one takes over. The byte E9 in the second title
    // shows whether a high character ends the title.
    const std::string source = "ZOLT418-C 'A'\nZOLT436-D <B\xE9>\nZOLT999\n";
    FrontTest once;
    compile_lines_of(once, source);
    // Under the plain test profile the first model line wins, while the title still comes from the
    // second one, cut before E9.
    EXPECT_EQ(once.ctx->module_row, MODULE_ZOLT418_C);
    EXPECT_EQ(once.ctx->title, "B");  // every module line reads its title

    // FrontTest holds only a pointer to the profile, so this copy must outlive the tests that use
    // it and be set up before they compile.
    CompilerProfile again = test_profile();
    again.module_reselect = true;
    again.module_selected = note_selection;
    again.title_stops_high = false;
    FrontTest every;
    every.profile = &again;
    compile_lines_of(every, source);
    EXPECT_EQ(every.ctx->module_row, MODULE_ZOLT436_D);  // a line that matches nothing keeps it
    EXPECT_EQ(every.ctx->settings.transparency, MODULE_ZOLT436_D);
    EXPECT_EQ(every.ctx->title, "B\xE9");

    // The source has no model line, so the row can come only from the profile's default.
    again.default_module_row = MODULE_ZOLT450_E;
    FrontTest preset;
    preset.profile = &again;
    compile_lines_of(preset, "INFO 1\n");
    EXPECT_EQ(preset.ctx->module_row, MODULE_ZOLT450_E);
}

TEST(LineDispatch, UsbRateFollowsAutoscan)
{
    CompilerProfile p = test_profile();
    // This rate differs from the plain 115200, so the result tells which of the two was used when
    // the line names no rate.
    p.usb_autoscan_rate = 57600;
    FrontTest t;
    t.profile = &p;
    compile_lines_of(t, "USB \"dev\"\n");
    EXPECT_EQ(t.ctx->options.baud_rate, 57600);
    // The line is compiled directly in a new context, without a source file, so AUTOSCAN can be
    // turned off by hand first. Both the option and the line text must be set before compile_line.
    CompileContext& ctx = t.fresh();  // AUTOSCAN off: the plain USB rate
    ctx.options.autoscan = 0;
    ctx.line = "USB \"dev\"";
    compile_line(ctx);
    EXPECT_EQ(ctx.options.baud_rate, 115200);
}

}  // namespace
