// Programming a LOM450 module over a pseudo-terminal with a fake module at the far end: the
// status code that gives the data flash's size, the image from address 0, the verify and its
// report of a mismatch, and the direct programming of an upload file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/text_format.h"
#include "support/prog_run.h"
#include "lom450/lom450_prog.h"
#include "lom450/lom450_profile.h"
#include "frontend/upload_file.h"
#include "lom450/lom450_outputs.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

FakeEepromConfig lom450_module(uint8_t status)
{
    FakeEepromConfig cfg;
    cfg.areas = {{.letter = 'D', .address_bytes = 3}};
    cfg.size_answer = {status};
    cfg.memory = 0x100000;
    cfg.ident = ident_of(MODULE_LOM450_E);
    return cfg;
}

struct Lom450ProgRun : ProgRun {
    Lom450ProgRun()
    {
        profile = &lom450_profile();
        programmer = &lom450_programmer();
    }
};

const std::string BODY = "MAKRO 1\n#DL\n#ZL 1,2,'Hello, module'\nMAKRO 2\n#SB <data.bin>\n";

TEST(ProgLom450, StatusCodeGivesTheFlashSize)
{
    const struct {
        uint8_t status;
        int32_t size;
    } cases[] = {
        {0xA4, 0xFFFFF},       // bit 7: the code in bits 3..5 (4: 1 MB)
        {0x03, 0x7FFFF},       // without bit 7 the byte is the code
        {0x09, 9 * 8192 - 1},  // codes beyond the table count 8 kB
        {0x00, 0xFFFFFF},     {0x80, 0xFFFFFF},
        {0xBF, 0x7FFFFF},     {0x8F, 8192 - 1},  // code 1; the low status bits are not read
    };
    for (const auto& c : cases)
        EXPECT_EQ(lom450_flash_size(c.status), c.size) << int(c.status);
}

TEST(ProgLom450, ImageFromAddressZeroVerified)
{
    Lom450ProgRun run;
    run.source("main.lmc", "LOM450-E 'Prog'\nVERIFY\nCOM3\n" + BODY);
    run.source("data.bin", std::string(700, '\x1B'));
    FakeEeprom module(run.pty, lom450_module(0xA4));

    EXPECT_EQ(run.compile({"-o", "main.lmc"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    const std::string dfo = read_file(run.work.path + "/main.DFO");
    ASSERT_GT(dfo.size(), 8514u);
    EXPECT_EQ(module.memory_range(0, dfo.size()), bytes_of(dfo));
    EXPECT_TRUE(module.closed());
    const std::string& out = run.host.console;
    EXPECT_THAT(out, HasSubstr("\r\nconnecting LOM450-E on COM3:\r\n"));
    EXPECT_THAT(out,
                HasSubstr("found: LOM450-E 320x240, monochrome, 1024kB FLASH, 115200 baud\r\n"));
    EXPECT_THAT(out, HasSubstr(text_format("Ready: Lom is programed,  %zu bytes used, %zu bytes "
                                           "free\r\n",
                                           dfo.size(), 0x100000 - dfo.size())));
}

// The module reports its input port of its own accord (ESC 'P' 1 value) at every power-on;
// reports that come just ahead of the identification, twice in a row (the power-on of a
// running demonstration, then that of a restart), are not taken for it: the module is asked
// again and found.
TEST(ProgLom450, InputReportsAheadOfTheIdentificationAreNotTakenForIt)
{
    for (const int reports : {1, 2, 3}) {
        Lom450ProgRun run;
        run.source("main.lmc", "LOM450-E 'Prog'\nCOM3\n" + BODY);
        run.source("data.bin", std::string(70, 'x'));
        FakeEepromConfig cfg = lom450_module(0xA4);
        cfg.report = {0x1B, 'P', 1, 0};
        cfg.reports = reports;
        FakeEeprom module(run.pty, cfg);

        EXPECT_EQ(run.compile({"-o", "main.lmc"}), EXIT_COMPILED) << run.host.console;
        module.stop();
        EXPECT_TRUE(module.closed()) << reports;
        EXPECT_THAT(run.host.console,
                    HasSubstr(":\r\n.\r\nfound: LOM450-E 320x240, monochrome, 1024kB FLASH, "
                              "115200 baud\r\n"));
    }
}

TEST(ProgLom450, VerifyMismatchAndTooSmallFlash)
{
    Lom450ProgRun run;
    run.source("main.lmc", "LOM450-E\nVERIFY\nCOM3\n" + BODY);
    run.source("data.bin", std::string(300, 'x'));
    FakeEepromConfig cfg = lom450_module(0xA4);
    cfg.corrupt_at = 8600;
    {
        FakeEeprom module(run.pty, cfg);
        EXPECT_EQ(run.compile({"main.lmc"}), EXIT_RUN_FAILED);
        module.stop();
        EXPECT_FALSE(module.closed());
    }
    const std::string& out = run.host.console;
    const std::string size = std::to_string(run.ctx->finished.length);
    EXPECT_THAT(out, HasSubstr("\r\nlen:" + size + ","));
    EXPECT_THAT(out, HasSubstr(text_format(" soll:$%04X <> $", unsigned(run.ctx->finished.crc))));
    EXPECT_THAT(out, HasSubstr("\r\nERROR during verify at $2198\r\n"));
    EXPECT_THAT(out, Not(HasSubstr("Ready:")));

    // Status 9: 72 kB, less than the image needs.
    run.source("data.bin", std::string(70000, 'x'));
    FakeEeprom small(run.pty, lom450_module(0x09));
    EXPECT_EQ(run.compile({"main.lmc"}), EXIT_RUN_FAILED);
    small.stop();
    EXPECT_THAT(run.host.console, HasSubstr("72kB FLASH"));
    EXPECT_THAT(run.host.console,
                HasSubstr(text_format("ERROR: not enough DATA-FLASH Memory !  (%d bytes are "
                                      "needed)\r\n",
                                      int(run.ctx->finished.length))));
    EXPECT_EQ(small.written(), 0);
}

TEST(ProgLom450, UploadFileProgrammedAsItIs)
{
    Lom450ProgRun run;
    run.source("main.lmc", "LOM450-E\n" + BODY);
    run.source("data.bin", std::string(10, 'y'));
    ASSERT_EQ(run.compile({"-o", "main.lmc"}), EXIT_COMPILED) << run.host.console;
    run.source("bad.df", "#TP1,$0000;not an upload file");

    FakeEeprom module(run.pty, lom450_module(0xA4));
    EXPECT_EQ(run.compile({"-c3", "bad.df"}), EXIT_RUN_FAILED);
    EXPECT_THAT(run.host.console,
                HasSubstr("bad.df is not a valid Data-Flash File for a Zolt !\r\n"));
    EXPECT_EQ(run.compile({"-c3", "main.DF"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    const std::string dfo = read_file(run.work.path + "/main.DFO");
    EXPECT_EQ(module.memory_range(0, dfo.size()), bytes_of(dfo));
    EXPECT_THAT(run.host.console, HasSubstr("connecting LOM450-E on COM3:"));
}

// A module an earlier program was killed in the middle of a record at 9600 baud, on a line
// paced at that rate that loses what comes at any other: the next programming completes the
// record from the line's note, then finds the module at 9600 and programs it at the first run.
TEST(ProgLom450, AModuleLeftInARecordAt9600IsProgrammedAtTheFirstRun)
{
    Lom450ProgRun run;
    run.source("main.lmc", "LOM450-E\n" + BODY);
    run.source("data.bin", std::string(200, 'y'));
    ASSERT_EQ(run.compile({"-o", "main.lmc"}), EXIT_COMPILED) << run.host.console;
    const Bytes df = bytes_of(read_file(run.work.path + "/main.DF"));
    const size_t at = prog_first_record_middle(df, 3);
    ASSERT_GT(at, 0u);

    FakeEepromConfig cfg = lom450_module(0xA4);
    cfg.rate = cfg.pace_baud = 9600;
    FakeEeprom module(run.pty, cfg);
    ASSERT_TRUE(prog_feed_cut(run.pty, run.ports, module, df, at, 9600, false));
    EXPECT_EQ(run.compile({"-c3", "main.DF"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("FLASH, 9600 baud\r\n"));
    const std::string dfo = read_file(run.work.path + "/main.DFO");
    EXPECT_EQ(module.memory_range(0, dfo.size()), bytes_of(dfo));
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

// A module an earlier upload was cut in may wait for the rest of the longest record the
// family's upload files hold: that of the largest image, whose blocks are the largest.
TEST(ProgLom450, TheLongestRecordIsTheLargestImagesBlock)
{
    ASSERT_EQ(lom450_profile().image_size, LOM450_FLASH_SIZE);
    EXPECT_EQ(lom450_programmer().longest_record,
              upload_block_size(int64_t(LOM450_FLASH_SIZE), lom450_upload_format()));
}

}  // namespace
