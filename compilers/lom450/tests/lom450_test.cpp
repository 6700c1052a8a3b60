// The LOM450 compiler: the data-flash image (system area, entries of every macro kind, records
// from 0), the two upload headers, display commands by row, the count forms, the errors of
// the macro headers and the late module line, the overview and the size limit.
#include <gtest/gtest.h>

#include "support/lom450_compile.h"
#include "lom450/lom450_outputs.h"

namespace {

using Files = std::map<std::string, std::string>;

// Offset of the macro table in the image. An entry takes six bytes, a 24-bit start and then a
// 24-bit length. The monochrome table has 1283 entries and ends at 816 + 7698 = 8514, where macro
// data begins; 256 process entries more bring the colour model to 10050.
constexpr size_t MACRO_TABLE = 816;

// Compiles lines in macro 0 on a module row: the hex of the macro, or "error: <message>".
std::string macro_of(const std::string& module, const std::string& lines, const Files& files = {})
{
    // The module line goes ahead of the macro header because a change of module is refused once a
    // macro has begun.
    CompileRun run = lom450_compile(module + "\nMAKRO 0\n" + lines + "\n", files);
    // A failed compile that still left main.DF gets a prefix of its own, so it cannot match a case
    // that expects a plain "error: ...".
    if (run.exit != 0)
        return (run.files.count("main.DF") ? "error with output: " : "error: ") +
               lom450_first_error(run);
    const std::string& image = run.files["main.DFO"];
    // Macro 0 owns the first entry: its start is read at 816, its length at 819.
    const uint32_t start = lom450_u24(image, MACRO_TABLE);
    return golden_hex(image.substr(start, lom450_u24(image, MACRO_TABLE + 3)));
}

// Address and length of an upload record without its other fields, so that a test can list the
// expected records briefly.
struct Record {
    uint32_t address;
    uint32_t length;
    // Comparing whole vectors of records with EXPECT_EQ needs this operator.
    bool operator==(const Record&) const = default;
};

std::vector<Record> records_of(const CompileRun& run)
{
    std::vector<Record> out;
    for (const UploadRecord& r : run.ctx->upload.records)
        out.push_back({r.address, r.length});
    return out;
}

// Without a module line the compiler takes the LOM450-E row. With no macros the image is the
// system area alone, and its unused entries read as FF.
TEST(Lom450Image, EmptySourceOnEitherRow)
{
    CompileRun mono = lom450_compile("");
    ASSERT_EQ(mono.exit, 0) << mono.console;
    const std::string& image = mono.files["main.DFO"];
    EXPECT_EQ(image.size(), 8514u);
    EXPECT_EQ(image, std::string(8514, '\xFF'));
    EXPECT_EQ(mono.ctx->upload.block_size, 256);
    // No record crosses a multiple of 256, and there are further cuts at 48 and 816. The piece
    // from 816 is thus 1024 - 816 = 208 bytes long.
    const std::vector<Record> head = {{0, 48},    {48, 208}, {256, 256},
                                      {512, 256}, {768, 48}, {816, 208}};
    std::vector<Record> records = records_of(mono);
    // Stops the test before begin() + 6 could run past the end of a shorter list.
    ASSERT_GE(records.size(), head.size());
    EXPECT_EQ(std::vector<Record>(records.begin(), records.begin() + 6), head);
    // The last block starts at 33 * 256 = 8448, which leaves 8514 - 8448 = 66 bytes.
    EXPECT_EQ(records.back(), (Record{8448, 66}));
    EXPECT_EQ(mono.ctx->upload.records.front().number, 0);
    const std::string& up = mono.files["main.DF"];
    const std::string mono_head =
        "#DL#TI#TE#TW0,0,319,239,0;#TF6;#TC0;\fprogram LOM450-E\r\n\33ZTmain.DF#TP8514,$";
    EXPECT_EQ(up.substr(0, mono_head.size()), mono_head);
    EXPECT_NE(up.find(";#BR1,0,35,319,55,0,34,1,4;#BR2,0,35,319,55,0,34,1,4;"), std::string::npos);
    // The first record: bar 1 to block 0, 48 bytes of the font table at 0.
    const std::string first = {'\x1B', 'B', 'A', 1, 0, '\x1B', '&', 'D', 0, 0, 0, 48, 0, 0, 'W'};
    EXPECT_NE(up.find(first + std::string(48, '\xFF')), std::string::npos);
    // The length 13 is given because the literal contains zero bytes, at which the string would
    // otherwise end.
    EXPECT_EQ(up.substr(up.size() - 13), std::string("\x1BX\x02\x1B&D\0\0\0\0\0\0J", 13));

    // The text after the module name becomes the title in #ZT; without one, as above, the upload
    // file's name stands there.
    CompileRun colour = lom450_compile("LOM450K-E <Colour>\n");
    ASSERT_EQ(colour.exit, 0) << colour.console;
    EXPECT_EQ(colour.files["main.DFO"].size(), 10050u);
    const std::string colour_head = "#MS0;#TI#TE#TW0,0,319,239,0;#TF6;#TC0;#FT6,0;\fprogram "
                                    "LOM450K-E\r\n\33ZTColour#TP10050,$";
    EXPECT_EQ(colour.files["main.DF"].substr(0, colour_head.size()), colour_head);
    EXPECT_NE(colour.files["main.DF"].find(";#FB3,2,7;#BR1,0,35,319,55,0,40,1,0;"),
              std::string::npos);
}

struct EntryCase {
    const char* header;
    size_t entry;
};

// All kinds share one table, each from a base of its own: TOUCHMAKRO 5 is entry 256 + 5 = 261.
// Every header is compiled on both rows, except the process macros, which the monochrome row
// refuses.
TEST(Lom450Image, EveryKindFillsItsEntryWithSystemAreaAddresses)
{
    const EntryCase cases[] = {
        {"MAKRO 0", 0},        {"MACRO 255", 255},       {"TOUCHMAKRO 5", 261},
        {"PORTMAKRO 5", 517},  {"MENUMAKRO 1", 769},     {"MATRIXMAKRO 64", 1088},
        {"BITMAKRO 16", 1105}, {"ANALOGMAKRO 19", 1125}, {"POWERONMAKRO", 1280},
        {"RESETMAKRO", 1281},  {"WATCHDOGMAKRO", 1282},  {"PROCESS 0", 1283},
        {"PROZESS 255", 1538},
    };
    for (const EntryCase& c : cases) {
        for (const char* module : {"LOM450-E", "LOM450K-E"}) {
            const bool process = c.entry >= 1283;
            if (process && std::string(module) == "LOM450-E")
                continue;
            // Macro 9, which no case uses, stores the three bytes of #TA first. The macro under
            // test must then start at system + 3, which shows that entries hold image addresses
            // and not offsets into the macro data.
            CompileRun run = lom450_compile(std::string(module) + "\nMAKRO 9\n#TA\n" + c.header +
                                            "\n#X 7\n#DL\n");
            ASSERT_EQ(run.exit, 0) << c.header << run.console;
            const std::string& image = run.files["main.DFO"];
            const uint32_t system = std::string(module) == "LOM450-E" ? 8514 : 10050;
            const size_t at = MACRO_TABLE + 6 * c.entry;
            EXPECT_EQ(lom450_u24(image, at), system + 3) << c.header << " on " << module;
            EXPECT_EQ(lom450_u24(image, at + 3), 6u) << c.header;
            // The literal is split because D is a hex digit and would otherwise be read as part of
            // the \x1B escape.
            EXPECT_EQ(image.substr(system + 3, 6), "\x1BX\x07\x1B"
                                                   "DL");
        }
    }
}

// Each source must fail with exactly this first error and leave no upload file. The numbers 65 and
// 17 lie one above the highest that the entry test accepts, and MACRO 3 clashes with MAKRO 3
// because both spell the same kind.
TEST(Lom450Image, HeaderAndModuleLineErrors)
{
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"MATRIXMAKRO 65\n#DL", "Macronumber 65 is wrong, (allowed: 0..64) !"},
        {"BITMAKRO 17\n#DL", "Macronumber 17 is wrong, (allowed: 0..16) !"},
        {"PROCESS 1\n#DL", "PROCESS macros only allowed for Color LOM450K-E !"},
        {"MAKRO\n#DL", "there is no Macronumber !"},
        {"MACRO 3\n#DL\nMAKRO 3\n#DL", "Macronumber 3 already exists !"},
        {"MAKRO 1\n#DL\nBAUD 9600", "Unknown Command !"},
        {"MAKRO 1\n#DL\nLOM450K-E", "LOM450K-E must be selected before the first macro, picture "
                                    "or font !"},
        {"LOM450K-E\nMAKRO 1\n#DL\nLOM450-E", "LOM450-E must be selected before the first "
                                              "macro, picture or font !"},
        {"MAKRO 1\n#O 1", "not a valid command !"},
    };
    for (const Case& c : cases) {
        CompileRun run = lom450_compile(std::string(c.source) + "\n");
        EXPECT_EQ(run.exit, 1) << c.source;
        EXPECT_EQ(lom450_first_error(run), c.message) << c.source;
        EXPECT_EQ(run.files.count("main.DF"), 0u) << c.source;
    }
    // The same module line again, or one before any data, changes nothing that was stored.
    CompileRun ok = lom450_compile("LOM450-E\nLOM450K-E 'T'\nMAKRO 1\n#DL\nLOM450K-E 'T2'\n");
    ASSERT_EQ(ok.exit, 0) << ok.console;
    // Entry 1 lies six bytes into the table. Its start of 10050 shows that the second module line
    // replaced the first and that the late repeat moved nothing.
    EXPECT_EQ(lom450_u24(ok.files["main.DFO"], MACRO_TABLE + 6), 10050u);
}

// "1,1,...,1" with n values, and its bytes as hex (" 01" each).
std::string ones(int n)
{
    // The list starts with one value, so n below 1 still gives "1"; the callers pass 20 and 21.
    std::string out = "1";
    for (int i = 1; i < n; ++i)
        out += ",1";
    return out;
}
// The leading space of each byte lets the result be appended directly to a hex prefix.
std::string hex_ones(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " 01";
    return out;
}

// The same line can be valid on one row and refused on the other. Where a count byte is sent, its
// place depends on the command: #EW 5,1,2,3 sends 5 and then the count 3 of the rest, while #KC
// 7,8,9 counts all its values. Words go low byte first, so $203 becomes 03 02.
TEST(Lom450Commands, EncodesByRow)
{
    // The 9 characters before the text and the closing quote make 9 + 244 + 1 = 254.
    const std::string t244(244, 'a');
    const struct {
        const char* module;
        std::string line;
        std::string expected;
    } cases[] = {
        {"LOM450-E", "#FA 1,2", "error: not a valid command !"},
        {"LOM450K-E", "#FA 1,2", "1B 46 41 01 02"},
        {"LOM450-E", "#H", "1B 48"},
        {"LOM450K-E", "#H", "error: not a valid command !"},
        {"LOM450-E", "#P?", "error: not a valid command !"},
        {"LOM450K-E", "#p?", "1B 50 3F"},
        {"LOM450-E", "#EW 5,1,2,3", "1B 45 57 05 03 01 02 03"},
        {"LOM450-E", "#iw 9,8", "1B 49 77 09 01 08"},
        {"LOM450-E", "#KD 1,2", "1B 4B 44 01 01 02"},
        {"LOM450-E", "#EW 5", "error: wrong number of parameters"},
        {"LOM450-E", "#KC 7,8,9", "1B 4B 43 03 07 08 09"},
        {"LOM450-E", "#KC", "error: wrong number of parameters"},
        {"LOM450-E", "#LB", "1B 4C 42 00"},
        {"LOM450-E", "#SH " + ones(20), "1B 53 48 14" + hex_ones(20)},
        {"LOM450-E", "#SH " + ones(21), "error: wrong number of parameters"},
        {"LOM450-E", "#SB 1,2", "1B 53 42 02 01 02"},
        {"LOM450-E", "#AD 1,$203,3,4,5", "1B 41 44 01 00 03 02 03 00 04 00 05"},
        {"LOM450K-E", "#V@ 1,2,3,4,5,6", "1B 56 40 01 02 03 04 05 06 00"},
        // The longest text a line of 254 characters can hold.
        {"LOM450-E", "#ZL 0,0,'" + t244 + "'", ""},
        {"LOM450-E", "#ZL 1,2,'ab'", "1B 5A 4C 01 00 02 00 61 62 00"},
        {"LOM450-E", "#X 1[", "error: Unknown Character '['"},
    };
    for (const auto& c : cases) {
        const std::string got = macro_of(c.module, c.line);
        // An empty expectation marks the long text, where only the size is checked: 3 command
        // bytes, 4 of coordinates and 244 characters with their closing zero are 252 bytes, or 252
        // * 3 - 1 = 755 characters of hex.
        if (c.expected.empty())
            EXPECT_EQ(got.size(), (3 + 4 + 245) * 3 - 1) << c.line;
        else
            EXPECT_EQ(got, c.expected) << c.module << ": " << c.line;
    }
}

TEST(Lom450Image, OverviewShowsTheColourModelsKindsOnly)
{
    const std::string body = "ANALOGMAKRO 2\n#DL\nMAKRO 1\n#X 1\n";
    CompileRun mono = lom450_compile("LOM450-E\n" + body);
    ASSERT_EQ(mono.exit, 0);
    EXPECT_NE(
        mono.console.find("DATA-FLASH Memory overview:\r\n     System:         8514 bytes\r\n"),
        std::string::npos)
        << mono.console;
    EXPECT_NE(mono.console.find("   1 Macros:            3 bytes\r\n"), std::string::npos);
    // The analog macro is stored but not listed; its 3 bytes still count in the total, 8514 + 3 +
    // 3 = 8520.
    EXPECT_EQ(mono.console.find("Analogmacros"), std::string::npos);
    EXPECT_NE(mono.console.find(" 8520 bytes used\r\n"), std::string::npos);
    CompileRun colour = lom450_compile("LOM450K-E\nPOWERONMAKRO\n#DL\n" + body);
    ASSERT_EQ(colour.exit, 0);
    // The power-on macro has no line of its own: its 3 bytes are added to the system's 10050.
    EXPECT_NE(colour.console.find("     System:        10053 bytes\r\n"), std::string::npos)
        << colour.console;
    EXPECT_NE(colour.console.find("   1 Analogmacros:      3 bytes\r\n   0 Processmacros:     0 "
                                  "bytes\r\n"),
              std::string::npos);
}

TEST(Lom450Image, DataAreaEndsAtOneMegabyte)
{
    // Pieces of 255 bytes, each behind ESC 'S' 'B' and its count.
    CompileRun fits =
        lom450_compile("MAKRO 0\n#SB <a.bin>\n", {{"a.bin", std::string(1000000, 'x')}});
    ASSERT_EQ(fits.exit, 0) << fits.console;
    // 1000000 bytes make 3921 full pieces of 255 + 4 bytes and a last one of 145 + 4 = 149.
    EXPECT_EQ(fits.files["main.DFO"].size(), 8514u + 3921 * 259 + 149);
    // With their heads the pieces take 4039 * 259 + 59 = 1046160 bytes, still below 1048576; only
    // the 8514 bytes of the system area push the image over the limit.
    CompileRun over =
        lom450_compile("MAKRO 0\n#SB <a.bin>\n", {{"a.bin", std::string(1030000, 'x')}});
    EXPECT_EQ(lom450_first_error(over), "DATA-FLASH memory overflow !");
    EXPECT_EQ(over.files.count("main.DF"), 0u);
}

}  // namespace
