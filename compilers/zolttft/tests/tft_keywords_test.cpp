// The ZoltTFT compiler's keyword table: prefixes, whole words, models, values and messages.
#include <gtest/gtest.h>

#include "frontend/line_dispatch.h"
#include "golden.h"
#include "tft_support.h"
#include "zolttft/tft_profile.h"
#include "zolttft/tft_rows.h"

namespace {

// Gives the word of the row found, or "-" when keyword_find returns null, so that the table below
// can state a refusal as plain text. The typed word goes in for both word arguments, and the model
// can decide whether a row counts.
std::string row_for(std::string_view word, int model)
{
    const KeywordEntry* e = keyword_find(zolttft_profile().keywords, word, word, model);
    return e ? std::string(e->word) : std::string("-");
}

// The row found need not be spelt like the word: MENUMACRO gives MENUMAKRO and MAXCOLOR gives
// MAXCOLORDEPTH. Some rows take further letters, as PICTURES finds PICTURE, while INSTRUMENTS, one
// letter beyond INSTRUMENT, finds nothing. COM needs its digit, so COM3 matches but COM and COMX
// do not, and COMPRESS must still reach its own row.
TEST(TftKeywords, WordsSelectTheirRows)
{
    struct Case {
        const char* word;
        int model;
        const char* row;
    } cases[] = {
        {"INSTRUMENT", 17, "INSTRUMENT"},
        {"INSTRUMENTPARAM", 17, "INSTRUMENTPARAM"},
        {"INSTRUMENTS", 17, "-"},
        {"DISABLEBIGIMAGES", 17, "DISABLEBIGIMAGES"},
        {"DISABLEBIG", 17, "-"},
        {"STRINGS", 17, "-"},
        {"PICTURES", 17, "PICTURE"},
        {"PICTUR", 17, "-"},
        {"MENUMAKRO", TFT_ROW_66, "-"},
        {"MENUMACRO", TFT_ROW_68, "MENUMAKRO"},
        {"PROZESSMACRO", 17, "PROZESSMAKRO"},
        {"PROCESS", 17, "PROCESSMACRO"},
        {"POWERONMACRO", 17, "POWERONMAKRO"},
        {"RESET", 17, "RESETMAKRO"},
        {"BIT", 17, "BITMAKRO"},
        {"COM3", 17, "COM"},
        {"COMX", 17, "-"},
        {"COM", 17, "-"},
        {"COMPRESS", 17, "COMPRESS"},
        {"MAXCOLOR", 17, "MAXCOLORDEPTH"},
        {"CHECKWRITEPROTECT", 17, "CHECKWRITEPROTECT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(row_for(c.word, c.model), c.row) << c.word << " on row " << c.model;
}

TEST(TftKeywords, SettingsAndMessages)
{
    struct Case {
        std::string lines;
        std::string message;  // "" = no error
        // A pointer to member, so that one table can check a different setting in each row.
        int32_t KeywordSettings::*field;
        int32_t value;
    } cases[] = {
        {"MAXSIZE 800,600", "", &KeywordSettings::max_height, 600},
        {"MAXSIZE 801,10", "wrong values (allowed 1..800) !", &KeywordSettings::max_width, 800},
        {"MAXSIZE 10,801", "wrong values (allowed 1..800) !", &KeywordSettings::max_height, 480},
        {"MAXSIZE 10,20,0", "", &KeywordSettings::max_keep_aspect, 0},
        {"MAXSIZE 10,20,5", "", &KeywordSettings::max_keep_aspect, 1},
        {"MAXSIZE", "missing maxX,maxY values", &KeywordSettings::max_width, 800},
        {"MAXSIZE 10", "missing maxY value", &KeywordSettings::max_width, 800},
        {"MAXCOLORDEPTH 8", "", &KeywordSettings::max_color_depth, 8},
        {"MAXCOLORDEPTH 2", "wrong parameter (allowed 1,4,8,16) !",
         &KeywordSettings::max_color_depth, 16},
        {"COMPRESS", "missing parameter", &KeywordSettings::compress, 0},
        {"COMPRESS -5", "", &KeywordSettings::compress, -5},
        {"DITHERING 3", "", &KeywordSettings::dithering, 3},
        {"DITHERING 4", "wrong parameter (allowed: 0..3) !", &KeywordSettings::dithering, 1},
        {"DORLE 3",
         "wrong parameter (allowed: 0=RLE off; 1=RLE always on; 2=RLE automatic if smaller) !",
         &KeywordSettings::rle_mode, 2},
        {"ALPHATHRESHOLD 0", "", &KeywordSettings::alpha_threshold, 0},
        {"REMOVEBORDER 5", "wrong parameter (allowed: 0..4) !", &KeywordSettings::remove_border, 4},
        {"DISABLEBIGIMAGES 3", "", &KeywordSettings::dummy_size_limit, 3072},
        {"DISABLEBIGIMAGES", "missing parameter", &KeywordSettings::dummy_size_limit, 0},
        {"PICTURE=5\nINFO PICTURE", "", &KeywordSettings::x_area_start, 0x4000},
    };
    for (const Case& c : cases) {
        // Each case is compiled on its own, so no value carries over from the row before. The
        // module line comes first because the model sets the starting size, 800 x 480 here, which
        // the refused MAXSIZE lines leave in place.
        TftRun run = tft_compile("ZoltTFT72-R\n" + c.lines + "\n");
        EXPECT_EQ(golden_first_error(run.log), c.message) << c.lines;
        EXPECT_EQ(run.ctx->settings.*(c.field), c.value) << c.lines;
    }
}

TEST(TftKeywords, DummiesInstrumentsAndPorts)
{
    TftRun run = tft_compile("ZoltTFT61-R\nDISABLEBIGIMAGES 1,\"PA\"\nINSTRUMENTPARAM -90, 90\n"
                             "COM5,9600\nRS485ADR 256\nCHECKWRITEPROTECT 0\n",
                             {}, {"-c3"});
    const CompileContext& ctx = *run.ctx;
    EXPECT_EQ(ctx.settings.dummy_kinds, "PA");
    // The line gives only two of the four values; the other two hold 5 and 123456.
    EXPECT_EQ(ctx.settings.instrument_params, (std::array<int32_t, 4>{-90, 90, 5, 123456}));
    EXPECT_EQ(ctx.options.port, 3);  // -c wins over the COM line
    // The -c option replaces only the port; the rate of the same COM line still counts.
    EXPECT_EQ(ctx.options.baud_rate, 9600);
    EXPECT_EQ(ctx.options.rs485_address, -1);  // refused, kept
    // This line stands after the refused RS485ADR, so an error does not stop the lines behind it
    // from being read.
    EXPECT_EQ(ctx.options.check_write_protect, 0);
    EXPECT_EQ(golden_first_error(run.log), "wrong RS485 address (allowed 0..255) !");

    // A USB line without a rate gives 230400, but 115200 once AUTOSCAN 0 stands before it.
    TftRun usb = tft_compile("ZoltTFT61-R\nUSB \"dev\"\n");
    EXPECT_EQ(usb.ctx->options.baud_rate, 230400);
    TftRun plain = tft_compile("ZoltTFT61-R\nAUTOSCAN 0\nUSB \"dev\"\n");
    EXPECT_EQ(plain.ctx->options.baud_rate, 115200);
    // Here the source line wins over the option, the reverse of -c above: 57600 stays although
    // -b115200 was given.
    TftRun given = tft_compile("ZoltTFT61-R\nUSB 57600 \"dev\"\n", {}, {"-b115200"});
    EXPECT_EQ(given.ctx->options.baud_rate, 57600);
    EXPECT_EQ(given.ctx->options.device_name, "dev");
}

TEST(TftKeywords, EveryModuleLineSelectsAgain)
{
    // The second module line must drop the 700 x 400 set under the first. The third names no known
    // model, so the sizes checked below are still those of ZoltTFT61-R.
    TftRun run = tft_compile("ZoltTFT72-R <First ##>\nMAXSIZE 700,400\nZoltTFT61-R 'Second'\n"
                             "ZoltTFT99 'Third \xE9'\n");
    const CompileContext& ctx = *run.ctx;
    EXPECT_EQ(ctx.modules[size_t(ctx.module_row)].width, 320);
    EXPECT_EQ(ctx.settings.max_width, 320);  // the new model's size
    EXPECT_EQ(ctx.settings.max_height, 240);
    EXPECT_EQ(ctx.settings.x_area_start, 0x8000);
    EXPECT_EQ(ctx.title, "Third \xE9");  // no row matched; the title is read all the same
    // A module line that matches no row is not an error.
    EXPECT_EQ(run.exit, 0) << run.log;

    const std::string long_title(50, 'T');
    // The title is cut after 40 characters, so the # in place 51 is lost with the last ten
    // letters.
    TftRun cut = tft_compile("ZoltTFT66-R '" + long_title + "#'\n");
    EXPECT_EQ(cut.ctx->title, std::string(40, 'T'));
}

TEST(TftKeywords, LineLongerThanTheLineLimitIsRefusedAtItsLine)
{
    // 2 500 characters, 501 more than a line may hold: refused whole, not read in pieces.
    const std::string line = "INFO '" + std::string(2500 - 6, 'x');
    TftRun run = tft_compile("ZoltTFT61-R\n" + line + "\nFOO\n");
    EXPECT_NE(run.log.find("--->LINE 2: Line too long (at most 1999 characters) !\r\n"),
              std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("--->LINE 3: Unknown Command !"), std::string::npos);
    // A remainder read as a line of its own could add a third error.
    EXPECT_EQ(run.ctx->error_count, 2);
    // 2500 - 1999 leaves 501 characters. Looking for that many before a line end finds the tail
    // printed alone as well as the whole text.
    EXPECT_EQ(run.console.find(std::string(501, 'x') + "\r\n"), std::string::npos);  // no INFO
}

}  // namespace
