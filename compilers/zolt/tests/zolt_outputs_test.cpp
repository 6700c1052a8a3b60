// The Zolt compiler's outputs from real compiles: empty images per model, the upload
// header and records, the I2C EEPROM header and size check, the overview, and no files
// after errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "frontend/compile_driver.h"
#include "platform/crc16.h"
#include "golden.h"
#include "frontend/handoff_sim.h"
#include "frontend/report.h"
#include "zolt/zolt_outputs.h"
#include "zolt/zolt_profile.h"

namespace {

// One finished compile together with its directory, so that output files can still be read by the
// test. ctx is built from host and dir and declared after them, so it is destroyed before them.
struct Compile {
    TempDir dir;
    CapturedHost host;
    std::unique_ptr<CompileContext> ctx;
    int code = -1;

    // Compiles main.zmc holding source; no simulator is reached.
    explicit Compile(const std::string& source)
    {
        golden_write_file(dir.path + "/main.zmc", source);
        ctx = std::make_unique<CompileContext>(zolt_profile(), host.io(dir.path));
        // A reference into the context, so the replacement below counts for this run; it has to be
        // in place before compiler_run.
        HandoffHost& h = ctx->io.handoff;
        h.open_in_window = [](const std::string&, const std::string&, const HandoffSaid&) {
            return HandoffOpen::NO_WINDOW;
        };
        FakeClock clock;
        code = compiler_run(*ctx, {"main.zmc"});
    }
    std::string file(const std::string& name) const
    {
        return golden_read_file(dir.path + "/" + name);
    }
};

// Reads two bytes, low byte first; at + 1 must lie inside b. The casts to uint8_t keep bytes from
// 0x80 up from turning negative: 0x00 0x17 gives 0x1700.
uint16_t le16(const std::string& b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

}  // namespace

// Checks every byte of an image without content: the length in slot 0, unused slots at 0xFF, the
// title where the model has one, and the CRC at the end.
TEST(ZoltImage, EmptyImagePerModel)
{
    // The ZOLT436-D source names a title as well, but its image has no place for one, so there the
    // 0xFF runs up to the CRC.
    struct Case {
        const char* module_line;
        size_t length;
        bool title;
    } cases[] = {
        {"ZOLT418-C 'Empty'", 5890, true},
        {"ZOLT422-D 'Empty'", 5890, true},
        {"GRYFON34-R 'Empty'", 5890, true},
        {"ZOLT436-D 'Empty'", 3634, false},
    };
    for (const Case& c : cases) {
        Compile run(std::string(c.module_line) + "\r\nOBJECTFILE\r\n");
        ASSERT_EQ(run.code, 0) << c.module_line << "\n" << run.host.console;
        std::string obj = run.file("main.EEO");
        ASSERT_EQ(obj.size(), c.length) << c.module_line;
        EXPECT_EQ(le16(obj, 0), c.length - 2) << "slot 0: the length without the CRC";
        const size_t data = c.length - 2;
        // The title field is the last 32 bytes ahead of the data: 0x16E0 + 32 = 0x1700.
        const size_t title_at = 0x16E0;
        for (size_t i = 2; i < (c.title ? title_at : data); ++i)
            ASSERT_EQ(uint8_t(obj[i]), 0xFF) << c.module_line << " at " << i;
        if (c.title) {
            // Five letters and 27 zeros fill the field of 32 bytes.
            EXPECT_EQ(obj.substr(title_at, 32), "Empty" + std::string(27, '\0'));
        }
        // The CRC covers everything ahead of it, slot 0 included, and is stored low byte first.
        uint16_t reg = CRC16_XMODEM_START;
        crc16_feed(reg, std::vector<uint8_t>(obj.begin(), obj.begin() + ptrdiff_t(data)));
        EXPECT_EQ(le16(obj, data), reg) << c.module_line;
    }
}

TEST(ZoltUpload, EmptyZolt418ImageInTwentyFourRecords)
{
    Compile run("ZOLT418-C 'Empty'\r\nOBJECTFILE\r\n");
    ASSERT_EQ(run.code, 0) << run.host.console;
    const std::string obj = run.file("main.EEO");
    const std::string eep = run.file("main.EEP");
    ASSERT_EQ(obj.size(), 5890u);
    // This check runs over the whole object file with its CRC, unlike the CRC inside the image,
    // which stops two bytes earlier.
    uint16_t check = CRC16_XMODEM_START;
    crc16_feed(check, std::vector<uint8_t>(obj.begin(), obj.end()));

    // The header carries the model name cut before its dash, the title, the full size of 5890
    // bytes and the check as four hex digits.
    const std::string header =
        text_format("#MS0;#DO0;#DL#TE#TC0;\fprogram Zolt418\r\n\033ZTEmpty#TP5890,$%04X;"
                    "#BR1,0,26,127,39,0,23,1,4;#BR2,0,26,127,39,0,23,1,4;",
                    unsigned(check));
    ASSERT_EQ(eep.substr(0, header.size()), header);
    EXPECT_EQ(run.ctx->finished.check, check);

    size_t at = header.size();
    uint32_t address = 0;
    // 5890 bytes are 23 records of 256 and one of 2, which holds just the CRC.
    for (int n = 0; n < 24; ++n) {
        const uint32_t len = n < 23 ? 256 : 2;
        // A record opens with 13 bytes. The record number is the fifth; address and length follow
        // later, low byte first, so record 1 has address bytes 0 and 1 for 256. The list form
        // keeps the zero bytes, which a plain literal would end at.
        const std::string head = {'\x1B',
                                  'B',
                                  'A',
                                  '\x01',
                                  char(n),
                                  '\x1B',
                                  '&',
                                  'E',
                                  char(address),
                                  char(address >> 8),
                                  char(len),
                                  char(len >> 8),
                                  'W'};
        // Stops at the first wrong head, because each later position is counted on from this one.
        ASSERT_EQ(eep.substr(at, 13), head) << "record " << n;
        EXPECT_EQ(eep.substr(at + 13, len), obj.substr(address, len)) << "record " << n;
        at += 13 + len;
        address += len;
    }
    // The length 11 is given because the text contains zeros. Comparing up to the end of the file
    // also shows that nothing follows.
    EXPECT_EQ(eep.substr(at), std::string("\x1BX\x02\x1B&E\0\0\0\0J", 11));
    // The model's name stays cut for the rest of the run; the module table keeps its rows.
    EXPECT_EQ(run.ctx->model_name, "Zolt418");
    EXPECT_EQ(module_name(run.ctx->modules[MODULE_ZOLT418_C]), "Zolt418-C");
}

TEST(ZoltUpload, I2cEepromSecondHeader)
{
    // The second header holds the address twice, as a raw byte and as two hex digits, so a decimal
    // 2 shows up as $02. Address 0 means no I2C EEPROM and gives no second header. The literals
    // are split after the raw byte so that the A behind it is not read as part of the hex number.
    struct Case {
        const char* line;
        std::string second;  // after the first header
    } cases[] = {
        {"EEP64KADR $A0", "\x1B&EI2C\xA0"
                          "A#TP1,6;\x1BZTto 64k EEP I2C-address: $A0"},
        {"EEP32KADR 2", "\x1B&EI2C\x02"
                        "A#TP1,6;\x1BZTto 32k EEP I2C-address: $02"},
        {"EEP32KADR 0", ""},
    };
    for (const Case& c : cases) {
        Compile run(std::string("ZOLT436-D 'I2C'\r\n") + c.line + "\r\n");
        ASSERT_EQ(run.code, 0) << c.line << run.host.console;
        const std::string eep = run.file("main.EEP");
        const size_t first_end = eep.find(",1,4;#BR2,");
        ASSERT_NE(first_end, std::string::npos);
        // The searched text is 10 characters long; the next semicolon after it ends the first
        // header.
        const size_t second = eep.find(";", first_end + 10) + 1;
        // Three bytes more than the second header are compared, the opening of the first record,
        // so nothing may stand between them. For address 0 that record must follow the first
        // header directly.
        EXPECT_EQ(eep.substr(second, c.second.size() + 3), c.second + "\x1B"
                                                                      "BA")
            << c.line;
    }
}

TEST(ZoltImage, I2cEepromMustHoldImageAndCrc)
{
    // length is without the CRC, which needs two more bytes: 32766 + 2 fills 32 KB exactly, while
    // 32767 + 2 = 32769 is one too many.
    struct Case {
        int32_t size_kb, address, length;
        bool fits;
    } cases[] = {
        {32, 0xA0, 32766, true},
        {32, 0xA0, 32767, false},
        {64, 0xA0, 65534, true},
        {32, 0, 40000, true},  // no I2C EEPROM: the module's own memory
    };
    for (const Case& c : cases) {
        TempDir dir;
        CapturedHost host;
        CompileContext ctx(zolt_profile(), host.io(dir.path));
        // The context is filled by hand and only the end check is called, so no source of that
        // size is needed.
        ctx.module_row = MODULE_ZOLT436_D;
        ctx.options.eeprom_size_kb = c.size_kb;
        ctx.options.eeprom_address = c.address;
        ctx.image.length = c.length;
        zolt_end_checks(ctx);
        EXPECT_EQ(ctx.error_count, c.fits ? 0 : 1) << c.length;
        if (!c.fits) {
            EXPECT_NE(host.console.find(text_format(
                          "ERROR: not enough EEPROM Memory (%d Byte) %d bytes are needed!",
                          c.size_kb * 1024, c.length + 2)),
                      std::string::npos)
                << host.console;
        }
    }
}

TEST(ZoltImage, NoModuleLineNoOutputs)
{
    // INFO is not a module line, so the run ends without a model; an empty read of main.EEP is
    // taken as no upload file.
    Compile run("INFO 'nothing'\r\n");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.host.console.find("No Zolt defined !"), std::string::npos);
    EXPECT_EQ(run.file("main.EEP"), "");
}

// The overview lists a macro kind only if the model has it, so each line is checked for being
// there or being absent according to the flags.
TEST(ZoltOverview, LinesFollowTheModelsMacroKinds)
{
    struct Case {
        const char* module_line;
        bool touch_menu, port_bit;
    } cases[] = {
        {"ZOLT422-D", true, true},
        {"ZOLT436-D", true, false},
        {"GRYFON34-R", false, false},
    };
    for (const Case& c : cases) {
        // Each #DL is stored as three bytes, 0x1B and its two letters, so the two lines make the 6
        // bytes expected below.
        Compile run(std::string(c.module_line) + "\r\nMACRO 7\r\n#DL\r\n#DL\r\n");
        ASSERT_EQ(run.code, 0) << run.host.console;
        const std::string& out = run.host.console;
        EXPECT_NE(out.find("   1 Macros:          6 bytes\r\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("Touchmacros:") != std::string::npos, c.touch_menu) << c.module_line;
        EXPECT_EQ(out.find("Menumacros:") != std::string::npos, c.touch_menu) << c.module_line;
        EXPECT_EQ(out.find("Portmacros:") != std::string::npos, c.port_bit) << c.module_line;
        EXPECT_EQ(out.find("Bitmacros:") != std::string::npos, c.port_bit) << c.module_line;
    }
}
