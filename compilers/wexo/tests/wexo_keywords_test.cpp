// The Wexo compiler's keyword rows and driver settings: prefixes and whole words, the module
// line that selects once, titles, TIMEOUT, PCAP, COM and USB lines, ';' cutting.
#include <gtest/gtest.h>

#include <string>

#include "frontend/line_dispatch.h"
#include "golden.h"
#include "wexo_support.h"
#include "wexo/wexo_profile.h"

namespace {

// Gives the name of the row that a word selects, or "-" for none, so that the tests can compare
// abbreviations and longer spellings with the row's own word.
std::string wexo_row(std::string_view word)
{
    const KeywordEntry* e = keyword_find(wexo_profile().keywords, word, word, 20);
    return e ? std::string(e->word) : std::string("-");
}

// 239 values "0xhh" separated by commas: the firmware file.
std::string firmware_text()
{
    // Value i is i itself, which lets a test check a byte by its position. The first digit is a
    // capital and the second a small letter, so that both spellings are read. The length is 239 *
    // 4 digits and prefixes plus 238 commas = 1194.
    std::string text;
    for (int i = 0; i < 239; ++i)
        text += (i ? ",0x" : "0x") + std::string(1, "0123456789ABCDEF"[i / 16 % 16]) +
                std::string(1, "0123456789abcdef"[i % 16]);
    return text;
}

}  // namespace

// Some rows take abbreviations ("BIT", "TOUC", "INCL"), and PCAP and COM also take longer words
// that begin with them, so COMPRESS lands on COM. TIMEOUT has to match as a whole word: "TIMEOUT5"
// finds no row.
TEST(WexoKeywords, WordsSelectTheirRows)
{
    struct Case {
        const char* word;
        const char* row;
    } cases[] = {
        {"BITMACRO", "BITMAKRO"},
        {"BIT", "BITMAKRO"},
        {"TOUC", "TOUCHMAKRO"},
        {"MENUMACRO", "MENUMAKRO"},
        {"TIMEOUT", "TIMEOUT"},
        {"TIMEOUT5", "-"},
        {"TIMEOUTS", "-"},
        {"PCAPFILE", "PCAP"},
        {"COMPRESS", "COM"},
        {"COMX", "COM"},
        {"INCL", "INCLUDE"},
        {"PICT", "PICTURE"},
        {"STRING", "-"},
        {"MATRIXMAKRO", "-"},
        {"DISABLEBIGIMAGES", "-"},
        {"PROCESSMACRO", "-"},
        {"ANALOGMACRO", "ANALOGMAKRO"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wexo_row(c.word), c.row) << c.word;
}

// Each case runs behind a valid module line, so the first error comes from the tested line. A
// timeout of 30 means that no TIMEOUT line took effect, while 0 and 300 are out of range and give
// 100. "COMPRESS 5" goes to the COM row, which reads the 5 as a baud rate. USB without a rate sets
// 115200.
TEST(WexoKeywords, SettingsAndMessages)
{
    struct Case {
        std::string lines;
        const char* message;  // the first error
        int32_t timeout;
        int32_t rate;
        int32_t port;
    } cases[] = {
        {"TIMEOUT 50", "", 50, 0, 0},
        {"TIMEOUT 0", "", 100, 0, 0},
        {"TIMEOUT 300", "", 100, 0, 0},
        {"TIMEOUT5", "Unknown Command !", 30, 0, 0},
        {"COMPRESS 5", "baudrate 5 is not supported !", 30, 0, 0},
        {"COM5,9600", "", 30, 9600, 5},
        {"COMX", "", 30, 0, 0},
        {"USB \"dev\"", "", 30, 115200, 0},
        {"USB 9600,\"dev\"", "", 30, 9600, 0},
        {"PATH", "Cannot find a Path !", 30, 0, 0},
        {"INCLUDE part.wmi", "Cannot find a Filename !", 30, 0, 0},
        {"PCAP", "file not found", 30, 0, 0},
        {"PCAP <none.txt>", "Could not open file or file corrupt", 30, 0, 0},
        {"MACRO 1 ; a comment ; more\n#AA 1", "", 30, 0, 0},
    };
    for (const Case& c : cases) {
        TftRun run = wexo_compile("WEXO418-C\n" + c.lines + "\n");
        EXPECT_EQ(golden_first_error(run.log), c.message) << c.lines;
        EXPECT_EQ(run.ctx->options.reply_timeout, c.timeout) << c.lines;
        EXPECT_EQ(run.ctx->options.baud_rate, c.rate) << c.lines;
        EXPECT_EQ(run.ctx->options.port, c.port) << c.lines;
    }
}

TEST(WexoKeywords, ModuleLineSelectsOnceAndTitles)
{
    // WEXO406-C selects row 19; a later line keeps it and only reads its title; an unknown
    // model selects nothing.
    TftRun run = wexo_compile("WEXO406-C 'first'\nWEXO418-C 'A#B'\nMACRO 0\n#AA 1\n");
    EXPECT_EQ(run.ctx->module_row, 19);
    // The title is kept with its '#' doubled, because it is put into the head text of the upload
    // file, where a '#' starts a command.
    EXPECT_EQ(run.ctx->title, "A##B");
    EXPECT_NE(run.files["main.EEP"].find("program\r\nWexo406-C\r\n"), std::string::npos);

    // A title is cut to 30 characters.
    run = wexo_compile("WEXO418-C '" + std::string(40, 't') + "'\n");
    EXPECT_EQ(run.ctx->title, std::string(30, 't'));

    run = wexo_compile("WEXO999\nMACRO 0\n");
    EXPECT_EQ(golden_first_error(run.log), "No Wexo defined !");
}

TEST(WexoKeywords, TouchFirmwareGoesInFrontOfTheHead)
{
    const std::string good = firmware_text();
    ASSERT_EQ(good.size(), 1194u);
    TftRun run = wexo_compile("WEXO418-C\nPCAP <fw.txt>\n", {{"fw.txt", good}});
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::string& eep = run.files["main.EEP"];
    // The clearing commands come first, then the firmware block, and only then the usual head.
    const std::string lead = "#MS0;#DO0;#DL#TE#TC0;UPDATE Touch Firmware\r\n#&CF";
    ASSERT_EQ(eep.substr(0, lead.size()), lead);
    EXPECT_EQ(uint8_t(eep[lead.size()]), 0x00);
    EXPECT_EQ(uint8_t(eep[lead.size() + 238]), 0xEE);
    // "Ready" ends the firmware block; the two bytes behind it are the first ones of the head.
    EXPECT_EQ(eep.substr(lead.size() + 239, 7), "Ready\x12\x0C");
    EXPECT_NE(run.console.find("Capcitive Touchpanel: fw.txt\r\n"), std::string::npos);

    // One character more or a value not written as "0x" and two digits (a capital X
    // included, which the line refuses like the firmware's own reader): corrupt, no firmware.
    std::string bad_digit = good, capital_x = good;
    // Index 7 is the first digit of the second value, and 5 * 100 + 1 is the 'x' of value 100, as
    // each value takes 5 characters with its comma.
    bad_digit[7] = 'g';
    capital_x[5 * 100 + 1] = 'X';
    // Only the first text has a wrong length. The other three keep 1194 characters, so they are
    // refused for their content.
    for (const std::string& text : {good + ",", bad_digit, good.substr(0, 1193) + " ", capital_x}) {
        run = wexo_compile("WEXO418-C\nPCAP <fw.txt>\n", {{"fw.txt", text}});
        EXPECT_EQ(golden_first_error(run.log), "File corrupt");
        EXPECT_TRUE(run.ctx->options.touch_firmware.empty());
    }
}
