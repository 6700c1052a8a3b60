// The display-command encoder with the Zolt command table: bytes of '#' lines, parameter
// lists, texts, send-bytes files, availability per model and the image limit.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "frontend/compile_driver.h"
#include "frontend/enc_command.h"
#include "golden.h"
#include "zolt/zolt_profile.h"

namespace {

// Compiles small sources in a temporary directory and compares the bytes stored for macro 1, the
// error count and the first message in the log with expected values. Each test passes its '#'
// lines to encode(), which writes the project, runs the whole compiler and returns the results in
// an EncRun. Most tests walk a table of cases, with bytes() building the expected commands. The
// expected bytes include the leading 0x1B and any count byte or closing zero that the encoder
// adds.
struct EncRun {
    int errors = 0;
    std::string log;
    std::vector<uint8_t> body;  // the bytes of macro 1 (entry 5)
    std::unique_ptr<CompileContext> ctx;
};

// Compiles "<module>\nMACRO 1\n<lines>" (extra files written beside it first).
EncRun encode(const std::string& lines, const char* module = "ZOLT418-C",
              const std::vector<std::pair<std::string, std::string>>& files = {})
{
    // The directory lasts only as long as this call, so the log and the macro's bytes are copied
    // into the result before it returns.
    TempDir dir;
    for (const auto& [name, data] : files)
        golden_write_file(dir.path + "/" + name, data);
    golden_write_file(dir.path + "/main.zmc", std::string(module) + "\nMACRO 1\n" + lines + "\n");
    CapturedHost host;
    EncRun run;
    run.ctx = std::make_unique<CompileContext>(zolt_profile(), host.io(dir.path));
    FakeClock clock;
    compiler_run(*run.ctx, {"main.zmc"});
    run.errors = run.ctx->error_count;
    run.log = golden_read_file(dir.path + "/main.log");
    // An undefined macro leaves body empty, which the tests read as nothing stored.
    const MacroEntry& e = run.ctx->image.macros[5];
    if (e.defined())
        run.body.assign(run.ctx->image.bytes.begin() + e.start,
                        run.ctx->image.bytes.begin() + e.start + e.length);
    return run;
}

// Takes ints so that character literals and values up to 0xFF can stand in one braced list without
// narrowing errors; each is cut to its low eight bits.
std::vector<uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

}  // namespace

TEST(EncZolt, LinesEncodeToTheirBytes)
{
    // The less obvious rules among these cases: the first command letter is raised to upper case
    // while the second stays as written. In #ZL 10,'Hi' the H serves as the second number, the i
    // is lost and the text is empty. Trailing 13,10,0 after a text is dropped, leaving one closing
    // zero. In #ZT a backslash (0x5C) goes before the codes 7E, 26, 40, 7C and 5C, so {417E} gives
    // 41 5C 7E. A space inside braces ends the list, and a lone hex digit adds nothing.
    struct Case {
        const char* line;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"#AB 5", bytes({0x1B, 'A', 'B', 5})},
        {"#ab 5", bytes({0x1B, 'A', 'b', 5})},
        {"# a B 5", bytes({0x1B, 'A', 'B', 5})},
        {"#X 7", bytes({0x1B, 'X', 7})},
        {"#ZL 10,20,'Hi'", bytes({0x1B, 'Z', 'L', 10, 20, 'H', 'i', 0})},
        {"#ZL 10,'Hi'", bytes({0x1B, 'Z', 'L', 10, 'H', 0})},
        {"#ZL 1,2,\"A'B\"", bytes({0x1B, 'Z', 'L', 1, 2, 'A', '\'', 'B', 0})},
        {"#ZL 1,2,'x',13,10,0", bytes({0x1B, 'Z', 'L', 1, 2, 'x', 0})},
        {"#ZL 1,2", bytes({0x1B, 'Z', 'L', 1, 2, 0})},
        {"#GD A B 'c'{64}", bytes({0x1B, 'G', 'D', 65, 66, 'c', 0x64})},
        {"#GD $10,2*3,LO(258),HI(258)", bytes({0x1B, 'G', 'D', 16, 6, 2, 1})},
        {"#ZT {417E}", bytes({0x1B, 'Z', 'T', 0x41, 0x5C, 0x7E})},
        {"#ZT {41 7E}", bytes({0x1B, 'Z', 'T', 0x41})},
        {"#ZT {4}", bytes({0x1B, 'Z', 'T'})},
        {"#ZT {7e26407C5C00ff}", bytes({0x1B, 'Z', 'T', 0x5C, 0x7E, 0x5C, 0x26, 0x5C, 0x40, 0x5C,
                                        0x7C, 0x5C, 0x5C, 0x00, 0xFF})},
        {"#ZT", bytes({0x1B, 'Z', 'T'})},
        {"#CB", bytes({0x1B, 'C', 'B'})},
        {"#@", bytes({0x1B, '@'})},
        {"#D@", bytes({0x1B, 'D', '@'})},
        {"#&C 1,2,3,4,5,6,7", bytes({0x1B, '&', 'C', 1, 2, 3, 4, 5, 6, 7})},
        {"#SB 1,2,3", bytes({0x1B, 'S', 'B', 3, 1, 2, 3})},
        {"#AB 5\n#X 7", bytes({0x1B, 'A', 'B', 5, 0x1B, 'X', 7})},
    };
    for (const Case& c : cases) {
        EncRun run = encode(c.line);
        EXPECT_EQ(run.errors, 0) << c.line << "\n" << run.log;
        EXPECT_EQ(run.body, c.bytes) << c.line;
    }
}

TEST(EncZolt, RefusedLinesStoreNothing)
{
    // 300 parameters, far more than the accepted cases use, to reach the length limit of a
    // command.
    std::string long_list = "#ZT ";
    for (int i = 0; i < 300; ++i)
        long_list += "1,";
    // 256 values are one more than the single count byte of #SB can express.
    std::string long_sb = "#SB ";
    for (int i = 0; i < 256; ++i)
        long_sb += "7,";
    struct Case {
        std::string line;
        std::string message;
    } cases[] = {
        {"#X", "wrong number of parameters"},
        {"#X 1,2", "wrong number of parameters"},
        {"#E 1", "not a valid command !"},
        {"#AO 1", "not a valid command !"},
        {"#", "not a valid command !"},
        {"#A", "not a valid command !"},
        {"#ZL 10", "wrong number of parameters"},
        {"#GD 1,2;3,4", "wrong number of parameters"},   // the list ends at ';'
        {"#GD 1,2<3,4>", "wrong number of parameters"},  // and at '<'

        {"#AJ 1,2,3,4", "wrong number of parameters"},
        {"#SB", "wrong number of parameters"},
        {long_sb, "wrong number of parameters"},
        {long_list, "wrong number of parameters"},  // longer than one command may be
        {"!S!='" + std::string(600, 's') + "'\n#ZT !S!", "wrong number of parameters"},
        {"#=", "not a valid command !"},     // Zolt436-D only
        {"#DG 1", "not a valid command !"},  // Zolt422-D only
    };
    // One error and an empty body together show that a refused line leaves no partial command
    // behind, not even its 0x1B.
    for (const Case& c : cases) {
        EncRun run = encode(c.line);
        EXPECT_EQ(run.errors, 1) << c.line << "\n" << run.log;
        EXPECT_EQ(golden_first_error(run.log), c.message) << c.line;
        EXPECT_TRUE(run.body.empty()) << c.line;
    }
}

TEST(EncZolt, ByteRangeIsReportedAndTheLowByteKept)
{
    for (const char* line : {"#X 300", "#X -1"}) {
        EncRun run = encode(line);
        EXPECT_EQ(run.errors, 1) << line;
        EXPECT_EQ(golden_first_error(run.log), "parameter exceeds bytesize (0..255)") << line;
        // 300 is 0x12C, so 0x2C is stored; -1 becomes 0xFF. Unlike a wrong parameter count, a
        // value out of range counts as an error but the command still goes into the image.
        EXPECT_EQ(run.body, bytes({0x1B, 'X', std::string(line) == "#X 300" ? 0x2C : 0xFF}))
            << line;
    }
}

TEST(EncZolt, TextUpToTheModelLimit)
{
    for (size_t n : {size_t(0), size_t(1), size_t(254), size_t(255), size_t(400)}) {
        std::string line = "#ZL 1,2,'" + std::string(n, 'a') + "'";
        EncRun run = encode(line);
        // The longest accepted text has 254 characters. Its command takes 5 bytes for 0x1B, Z, L
        // and the two coordinates, then 254 for the text and 1 for the zero, 260 in all. With 255
        // characters the whole command is refused instead of being shortened.
        bool fits = n <= 254;
        EXPECT_EQ(run.errors, fits ? 0 : 1) << n;
        EXPECT_EQ(run.body.size(), fits ? 5 + n + 1 : 0u) << n;
        EXPECT_EQ(golden_first_error(run.log), fits ? "" : "wrong number of parameters") << n;
    }
}

TEST(EncZolt, AvailabilityPerModel)
{
    // The model decides the number of parameters as well as the availability: #PD takes two on
    // ZOLT422-D and one on GRYFON34-R.
    struct Case {
        const char* module;
        const char* line;
        std::vector<uint8_t> bytes;  // empty: "not a valid command !"
    } cases[] = {
        {"ZOLT422-D", "#DG 1", bytes({0x1B, 'D', 'G', 1})},
        {"ZOLT418-C", "#DG 1", {}},
        {"ZOLT418-C", "#DK 1", bytes({0x1B, 'D', 'K', 1})},
        {"ZOLT436-D", "#DK 1", {}},
        {"ZOLT422-D", "#PD 1,2", bytes({0x1B, 'P', 'D', 1, 2})},
        {"GRYFON34-R", "#PD 1", bytes({0x1B, 'P', 'D', 1})},
        {"ZOLT436-D", "#PD 1,2", {}},
        {"ZOLT436-D", "#=", bytes({0x1B, '='})},
        {"ZOLT436-D", "#DO 1", {}},
        {"GRYFON34-R", "#DO 1", bytes({0x1B, 'D', 'O', 1})},
        {"GRYFON34-R", "#@", {}},
        {"GRYFON34-R", "#FZ 1,2", bytes({0x1B, 'F', 'Z', 1, 2})},
        {"ZOLTTFT72-R", "#FZ 1,2", {}},
        {"ZOLTTFT72-R", "#YD 1,2,3", bytes({0x1B, 'Y', 'D', 1, 2, 3})},
        {"ZOLT436-D", "#YD 1,2,3", {}},
        {"ZOLT436-D", "#TC 1", bytes({0x1B, 'T', 'C', 1})},
        {"GRYFON34-R", "#TC 1", {}},
    };
    for (const Case& c : cases) {
        EncRun run = encode(c.line, c.module);
        EXPECT_EQ(run.body, c.bytes) << c.module << " " << c.line;
        // An empty byte list selects the expected message, so a case for a command that is
        // available must list its bytes.
        EXPECT_EQ(golden_first_error(run.log), c.bytes.empty() ? "not a valid command !" : "")
            << c.module << " " << c.line;
    }
}

TEST(EncZolt, SendBytesFromAFileInPieces)
{
    std::string data(600, '\0');
    // The pattern runs through all 256 byte values, so codes that #ZT would escape must come
    // through unchanged here. The second piece starts at offset 255 with the value 249, not 0, so
    // a piece read from the wrong offset shows up.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    // The inline 9 becomes a command of its own with count 1; it is not merged with the first
    // piece of the file.
    EncRun run = encode("#SB 9 <data.bin>\n#SB <empty.bin>\n#Sb<data.bin>", "ZOLT418-C",
                        {{"data.bin", data}, {"empty.bin", ""}});
    ASSERT_EQ(run.errors, 0) << run.log;
    // inline byte, then 255, 255, 90 file bytes; the empty file adds nothing; then again
    // with the second letter as written.
    std::vector<uint8_t> want = bytes({0x1B, 'S', 'B', 1, 9});
    // The pass with B covers the file on the first line and the pass with b the third line. Each
    // adds 600 data bytes and three heads of 4 bytes, so want ends at 5 + 2 * 612 = 1229 bytes.
    for (char second : {'B', 'b'}) {
        size_t at = 0;
        for (size_t piece : {255, 255, 90}) {
            std::vector<uint8_t> head = bytes({0x1B, 'S', second, int(piece)});
            want.insert(want.end(), head.begin(), head.end());
            want.insert(want.end(), data.begin() + long(at), data.begin() + long(at + piece));
            at += piece;
        }
    }
    EXPECT_EQ(run.body, want);
}

TEST(EncZolt, SendBytesFileErrors)
{
    EncRun missing = encode("#SB <nothere.bin>");
    EXPECT_EQ(missing.errors, 1);
    // Only the start of the message is compared; the file name behind it is left open.
    EXPECT_NE(golden_first_error(missing.log).find("Cannot Open File <"), std::string::npos)
        << missing.log;
    EXPECT_TRUE(missing.body.empty());
}

TEST(EncZolt, ImageOverflowRefusesTheCommand)
{
    // Send-bytes lines of 259 bytes each from 0x1700 on: 230 fit below 65534 (the last two
    // bytes stay free for the CRC), the 231st does not; a short command still fits behind.
    std::string lines;
    // 255 values, the most one count byte allows, make a command of 4 + 255 = 259 bytes.
    std::string one = "#SB {";
    for (int i = 0; i < 255; ++i)
        one += "01";
    one += "}\n";
    for (int i = 0; i < 231; ++i)
        lines += one;
    lines += "#X 1";
    EncRun run = encode(lines);
    // The room is 65534 - 5888 = 59646 bytes. 230 commands take 59570 of them and leave 76, too
    // few for another 259 but enough for the 3 bytes of #X 1. The expected error count is
    // therefore 231 - 230 = 1.
    int32_t room = 65534 - 0x1700;
    int32_t stored = room / 259 * 259;
    EXPECT_EQ(int32_t(run.body.size()), stored + 3);
    EXPECT_EQ(run.errors, 231 - room / 259);
    EXPECT_EQ(golden_first_error(run.log), "EEPROM memory overflow !");
}

TEST(EncZolt, StringConstantsAndCodeTable)
{
    // A constant is expanded before the parameters are read: !T! with 1,2 supplies both
    // coordinates of #ZL, and its {7E} is escaped in #ZT just as if written in the line.
    // !STR(42,4)! pads with zeros to 0042, and the undefined !NONE! adds no byte.
    struct Case {
        const char* lines;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"!T!='ab',{7E},13,10\n#ZT !T!", bytes({0x1B, 'Z', 'T', 'a', 'b', 0x5C, 0x7E})},
        {"!T!=1,2\n#ZL !T!,'c'", bytes({0x1B, 'Z', 'L', 1, 2, 'c', 0})},
        {"#ZT !STR(42,4)!", bytes({0x1B, 'Z', 'T', '0', '0', '4', '2'})},
        {"#ZT !NONE!,5", bytes({0x1B, 'Z', 'T', 5})},
    };
    for (const Case& c : cases) {
        EncRun run = encode(c.lines);
        // Only the bytes are compared here; the log is printed on a mismatch, but the error count
        // is not checked.
        EXPECT_EQ(run.body, c.bytes) << c.lines << "\n" << run.log;
    }
}
