// The LOM compiler: display commands per module row, pictures from 1-bit bitmaps made here,
// fonts from font texts, font images and the built-in fonts, the image's size limit and the
// header's width limit.
#include <gtest/gtest.h>

#include "golden.h"
#include "lom/lom_outputs.h"
#include "lom/lom_profile.h"
#include "lom/lom_resources.h"
#include "imaging/codecs/bmp.h"
#include "imaging/picture/dib.h"

namespace {

using Files = std::map<std::string, std::string>;

constexpr size_t MACRO_TABLE = 560;
constexpr size_t FONT_TABLE = 16;
constexpr size_t PICTURE_TABLE = 48;

uint32_t u16_at(const std::string& image, size_t at)
{
    return uint8_t(image[at]) | uint32_t(uint8_t(image[at + 1])) << 8;
}

// The bytes a table slot points at in the object file, n bytes of them.
std::string slot_bytes(const std::string& image, size_t slot_at, size_t n)
{
    const uint32_t address = u16_at(image, slot_at);
    return address + n <= image.size() ? image.substr(address, n) : std::string();
}

// Compiles lines on a module row; the hex of macro 0, or "error: <message>" for the first
// error (then no output file may be there).
std::string macro_of(const std::string& module, const std::string& lines, const Files& files = {})
{
    CompileRun run =
        golden_compile(lom_profile(), module + "\nMAKRO 0\n" + lines + "\n", files, {"-o"});
    if (run.exit != 0) {
        if (run.files.count("main.EEP") || run.files.count("main.EEO"))
            return "error with output files";
        return "error: " + golden_first_error(run.files["ERRORS.TXT"]);
    }
    const std::string& image = run.files["main.EEO"];
    const uint32_t length = u16_at(image, MACRO_TABLE + 2);
    return golden_hex(slot_bytes(image, MACRO_TABLE, length));
}

struct CommandCase {
    const char* module;
    const char* line;
    const char* expected;  // hex, or "error: message"
};

TEST(LomCommands, EncodesByRow)
{
    const std::string thirty(30, 'a');
    const CommandCase cases[] = {
        {"LOM436-D", "#B 10,20", "1B 42 0A 14"},
        {"LOM436-D", "#BR 1,2,3,4,5,6,7,8", "1B 42 52 01 02 03 04 05 06 07 08"},
        {"LOM436-D", "#bu 1,2,3,4,5,6,7,8", "1B 42 75 01 02 03 04 05 06 07 08"},
        {"LOM436-D", "#B 1", "error: wrong number of parameters"},
        {"LOM436-D", "#FT 2", "1B 46 54 02"},
        {"LOM436-D", "#F 1,2,3", "1B 46 01 02 03"},
        {"LOM436-D", "#NA", "1B 4E 41"},
        {"LOM412-B", "#NA", "error: not a valid command !"},
        {"LOM416-C", "#DC", "error: not a valid command !"},
        {"RY418-CQN", "#DC", "1B 44 43"},
        {"RY418-CQN", "#AL 1", "1B 41 4C 01"},
        {"LOM436-D", "#AL 1", "error: not a valid command !"},
        {"LOM416-C", "#YM 3", "1B 59 4D 03"},
        {"LOM436-D", "#YM 3", "error: not a valid command !"},
        {"RY418-CQN", "#J 1", "error: not a valid command !"},
        {"RY418-CQN", "#TP", "error: not a valid command !"},
        {"LOM436-D", "#E 1,2", "1B 45 01 02"},
        {"LOM436-D", "#E", "error: wrong number of parameters"},
        {"RY418-CQN", "#E 1", "error: wrong number of parameters"},
        {"LOM416-C", "#E 1", "error: wrong number of parameters"},
        {"LOM436-D", "#IW 5,1,2,3", "1B 49 57 05 03 01 02 03"},
        {"LOM436-D", "#IW 5", "error: wrong number of parameters"},
        {"LOM436-C", "#IR 1,2", "1B 49 52 01 02"},
        {"LOM422-C", "#IR 1,2", "error: not a valid command !"},
        {"LOM436-D", "#S 1,2", "1B 53 02 01 02"},
        {"LOM436-D", "#S", "error: wrong number of parameters"},
        {"LOM436-D", "#UL 1,2,8,2,$FF,$81", "1B 55 4C 01 02 08 02 FF 81"},
        {"LOM436-D", "#UL 1,2,9,1,$FF", "error: wrong number of parameters"},
        {"LOM436-D", "#UL 1,2,3", "error: wrong number of parameters"},
        {"LOM436-D", "#ZL 1,2,'ab'", "1B 5A 4C 01 02 61 62 00"},
        {"LOM436-D", "#ZL 1,2,'ab',0", "1B 5A 4C 01 02 61 62 00"},
        {"LOM436-D", "#ZL 1,2,'ab',13", "1B 5A 4C 01 02 61 62 0D 00"},
        {"LOM436-D", "#ZT 7", "1B 5A 54 07"},
        {"LOM436-D", "#X 300", "error: parameter exceeds bytesize (0..255)"},
        {"LOM436-D", "#Q", "error: not a valid command !"},
        {"LOM436-D", "#H 1,2,3,4", "1B 48 01 02 03 04"},
        {"LOM436-D", "#? ", "1B 3F"},
    };
    for (const CommandCase& c : cases)
        EXPECT_EQ(macro_of(c.module, c.line), c.expected) << c.module << ": " << c.line;
    // Texts up to the row's limit with their closing zero: 31 bytes on the RY418-CQ.
    EXPECT_EQ(macro_of("RY418-CQN", "#ZL 0,0,'" + thirty + "'").size(), 3 * (5 + 31) - 1);
    EXPECT_EQ(macro_of("RY418-CQN", "#ZL 0,0,'" + thirty + "a'"),
              "error: wrong number of parameters");
}

TEST(LomCommands, SendBytesFromFileInPiecesOf256)
{
    const std::string data(300, '\x5A');
    const std::string hex = macro_of("LOM436-D", "#S <d.bin>", {{"d.bin", data}});
    const std::string first = "1B 53 00 " + golden_hex(data.substr(0, 256));
    const std::string rest = "1B 53 2C " + golden_hex(data.substr(0, 44));
    EXPECT_EQ(hex, first + " " + rest);
}

// The stored record of PICTURE 1 on a module row, or the first error.
std::string picture_of(const std::string& module, const std::string& file)
{
    CompileRun run =
        golden_compile(lom_profile(), module + "\nPICTURE 1 <p.bmp>\n", {{"p.bmp", file}}, {"-o"});
    if (run.exit != 0)
        return "error: " + golden_first_error(run.files["ERRORS.TXT"]);
    const std::string& image = run.files["main.EEO"];
    return golden_hex(image.substr(u16_at(image, PICTURE_TABLE + 2)));
}

TEST(LomPictures, RecordsInTheRowsByteOrder)
{
    // 10 x 9 dots: the corners, the top row and the left column.
    const std::vector<std::string> rows = {
        "##########", "#.........", "#.........", "#.........", "#.........",
        "#.........", "#.........", "#.........", "#........#",
    };
    struct Case {
        const char* module;
        const char* record;
    } cases[] = {
        // 'V': two bands of 10 columns, bit 0 the top row of a band.
        {"LOM412-B", "0A 09 FF 01 01 01 01 01 01 01 01 01 01 00 00 00 00 00 00 00 00 01"},
        // 'H': two bytes per row, bit 7 the leftmost dot.
        {"LOM436-D", "0A 09 FF C0 80 00 80 00 80 00 80 00 80 00 80 00 80 00 80 40"},
        // 'h': the same bytes with bit 0 the leftmost dot.
        {"LOM422-C", "0A 09 FF 03 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 02"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picture_of(c.module, golden_bmp1(rows)), c.record) << c.module;
        EXPECT_EQ(picture_of(c.module, golden_bmp1(rows, true)), c.record) << c.module << " turned";
    }
}

TEST(LomPictures, RefusedFiles)
{
    const std::string wide = golden_bmp1(std::vector<std::string>(64, std::string(129, '.')));
    EXPECT_EQ(picture_of("RY418-CQN", wide), "error: The Picture is to big (max. 128x64 dots) !");
    std::string damaged = golden_bmp1({"#."});
    damaged[2] ^= 1;  // the size field no longer agrees with the file: the reader says why
    EXPECT_EQ(picture_of("LOM436-D", damaged),
              "error: This is not a monochrome Windows Bitmap file (the file ends before the "
              "picture is complete) !");
    // 60 bytes of an 8-bit picture of 32767 x 2048 dots in run-length codes (only the end code).
    std::string huge(60, '\0');
    const uint32_t fields[][2] = {{2, 60},           {10, 58}, {14, 40}, {18, 32767}, {22, 2048},
                                  {26, 1 | 8 << 16}, {30, 1},  {46, 1},  {58, 0x0100}};
    for (const auto& [at, value] : fields)
        for (size_t i = 0; i < 4 && at + i < huge.size(); ++i)
            huge[at + i] = char(value >> (8 * i));
    huge[0] = 'B';
    huge[1] = 'M';
    EXPECT_EQ(picture_of("LOM436-D", huge),
              "error: This is not a monochrome Windows Bitmap file !");
    EXPECT_EQ(picture_of("LOM412-B", "xyz"), "error: This is not a Picturefile (*.BMP, *.BLV) !");
    EXPECT_EQ(picture_of("LOM436-D", ""), "error: This is not a Picturefile (*.BMP, *.BLH) !");
    EXPECT_EQ(picture_of("LOM436-D", std::string(4201, 'B')), "error: Picturefile is to big !");
    // A module bitmap of the row's byte order is taken as it is.
    EXPECT_EQ(picture_of("LOM412-B", std::string("\x03\x09\x01\x02\x03\x04\x05\x06", 8)),
              "03 09 01 02 03 04 05 06");
}

// The record of FONT n (the line as given) and the font table slot it landed in.
std::string font_of(const std::string& module, const std::string& line, size_t slot,
                    const Files& files = {})
{
    CompileRun run = golden_compile(lom_profile(), module + "\n" + line + "\n", files, {"-o"});
    if (run.exit != 0)
        return "error: " + golden_first_error(run.files["ERRORS.TXT"]);
    const std::string& image = run.files["main.EEO"];
    return golden_hex(image.substr(u16_at(image, FONT_TABLE + 2 * slot)));
}

TEST(LomFonts, FontTextToRecord)
{
    const std::string text = "; digits\n'1'\n.#.\n##.\n.#.\n\n50 $32 '2'\n##.\n..#\n.#.\n";
    EXPECT_EQ(font_of("LOM436-D", "FONT 2 <d.fxt>", 1, {{"d.fxt", text}}),
              "46 48 31 32 03 03 01 03 40 C0 40 C0 20 40");
    EXPECT_EQ(font_of("LOM412-B", "FONT 2 <d.fxt>", 1, {{"d.fxt", text}}),
              "46 56 31 32 03 03 01 03 02 07 00 01 05 02");
    const std::string ragged = "'1'\n.#.\n'2'\n##\n";
    EXPECT_EQ(font_of("LOM436-D", "FONT 2 <d.fxt>", 1, {{"d.fxt", ragged}}),
              "error: This is not a monospaced Font !");
}

// A font image of 10 x 2 dots whose code 'A' has dots 0 and 9 in its first row.
std::string wide_fnt(size_t cut = 0)
{
    std::string fnt = {char(0xAA), 0x55, 10, 0, 2, 0, 4, 0};
    fnt.resize(8 + 256 * 4, 0);
    fnt[8 + 'A' * 4 + 0] = 0x40;        // dots 8..15: dot 9
    fnt[8 + 'A' * 4 + 1] = char(0x80);  // dots 0..7: dot 0
    fnt.resize(fnt.size() - cut);
    return fnt;
}

TEST(LomFonts, FontImagesAndBuiltins)
{
    EXPECT_EQ(font_of("LOM436-D", "FONT 1,65,65 <w.fnt>", 0, {{"w.fnt", wide_fnt()}}),
              "46 48 41 41 0A 02 02 04 80 40 00 00");
    // A font image cut short is no font image.
    EXPECT_EQ(font_of("LOM436-D", "FONT 1,65,65 <w.fnt>", 0, {{"w.fnt", wide_fnt(1)}}),
              "error: This is not a Fontfile (*.FNT) !");
    EXPECT_EQ(font_of("LOM436-D", "FONT 1,66,65 <w.fnt>", 0, {{"w.fnt", wide_fnt()}}),
              "error: no/wrong first/last Character-Nr !");
    const std::string builtin = font_of("LOM436-D", "FONT 3,32,127,INTERN8x8", 2);
    EXPECT_EQ(builtin.size(), (8 + 96 * 8) * 3 - 1);
    EXPECT_EQ(builtin.substr(0, 23), "46 48 20 7F 08 08 01 08");
    for (int n = 1; n <= LOM_BUILTIN_FONTS; ++n)
        EXPECT_EQ(lom_fnt_check(lom_builtin_font(n)), nullptr) << n;
    EXPECT_EQ(lom_builtin_font(5).size(), 4104u);
    EXPECT_EQ(lom_builtin_font(1).size(), 1544u);
    struct Bad {
        const char* line;
        const char* message;
    } bad[] = {
        {"FONT 17,0,1,INTERN4x6", "Fontnumber 17 is wrong, (allowed: 1..16) !"},
        {"FONT 2,0,255,9", "Internal Fontnumber is wrong !"},
        {"FONT 2,0", "wrong number of parameters, no Fontnumber !"},
        {"FONT 2,1,2,INTERN4x6\nFONT 2,1,2,INTERN5x6", "Fontnumber 2 already exists !"},
        {"FONT 2 <none.fxt>", "Cannot Open Fontfile $WORK/none.fxt !"},
    };
    for (const Bad& b : bad) {
        std::string got = font_of("LOM436-D", b.line, 1);
        const size_t work = got.find('/');
        if (work != std::string::npos && got.find("none.fxt") != std::string::npos)
            got = got.substr(0, work) + "$WORK" + got.substr(got.rfind('/'));
        EXPECT_EQ(got, std::string("error: ") + b.message) << b.line;
    }
}

TEST(LomImage, LengthFitsTheHeadersSixteenBits)
{
    // 239 pieces of 256 bytes and their commands: 61901 bytes behind the 3632 of the tables.
    const Files files = {{"d.bin", std::string(239 * 256, '\x11')}};
    CompileRun fits = golden_compile(lom_profile(), "MAKRO 0\n#S <d.bin>\n#?\n", files);
    ASSERT_EQ(fits.exit, 0) << fits.console;
    const std::string& upload = fits.files["main.EEP"];
    const size_t at = upload.find("\x1bQC0\x1bO");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(golden_hex(upload.substr(at + 6, 2)), "FF FF");  // 65535 bytes

    CompileRun full = golden_compile(lom_profile(), "MAKRO 0\n#S <d.bin>\n#X 1\n", files);
    EXPECT_EQ(full.exit, 1);
    EXPECT_EQ(golden_first_error(full.files["ERRORS.TXT"]), "EEPROM-memory overflow !");
    EXPECT_EQ(full.files.count("main.EEP"), 0u);
}

TEST(LomImage, RowsWiderThanTheHeaderAreRefused)
{
    CompileRun run = golden_compile(lom_profile(), "LOM450-E\nMAKRO 0\n#DL\n");
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.files["ERRORS.TXT"].find(
                  "LOM450-E is 320 dots wide: the upload file's header takes at most 256 dots !"),
              std::string::npos);
    EXPECT_EQ(run.files.count("main.EEP"), 0u);
}

}  // namespace
