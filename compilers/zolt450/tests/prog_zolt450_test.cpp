// Programming a Zolt450-E over a pseudo-terminal: its data flash, the size query, the rate
// limit without the small protocol, verify by read-back, and the upload-file check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/text_format.h"
#include "support/prog_run.h"
#include "zolt450/zolt450_prog.h"
#include "zolt450/zolt450_profile.h"
#include "frontend/upload_file.h"
#include "zolt-family/zolt450_upload.h"

using ::testing::HasSubstr;

namespace {

const std::string SOURCE = "Zolt450-E <Prog>\r\nOBJECTFILE\r\n"
                           "MACRO 1\r\n#DL\r\n#ZL 10,10,'Hello, module'\r\n"
                           "MACRO 2[5]\r\n#ZL 1,2,'0123456789012345678901234567890123456789'\r\n";

struct Z450Run : ProgRun {
    Z450Run()
    {
        profile = &zolt450_profile();
        programmer = &zolt450_programmer();
    }
};

FakeEepromConfig flash_module(bool small, int rate)
{
    FakeEepromConfig cfg;
    cfg.areas = {{.letter = 'D', .address_bytes = 3}};
    cfg.size_in_kb = true;
    cfg.memory = 1 << 20;
    cfg.small = small;
    cfg.rate = rate;
    cfg.ident = ident_of(MODULE_ZOLT450_E);
    return cfg;
}

struct LinkCase {
    const char* name;
    bool small;
    int module_rate;
    const char* lines;
    const char* message;  // expected in the console
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgZ450 : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ProgZ450, FlashEqualsTheObjectFileAndTheVerifyPasses)
{
    const LinkCase& c = GetParam();
    Z450Run run;
    run.source("p.zmc", SOURCE + c.lines);
    FakeEeprom module(run.pty, flash_module(c.small, c.module_rate));
    EXPECT_EQ(run.compile({"p.zmc"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    const std::string dfo = read_file(run.work.path + "/p.DFO");
    ASSERT_GT(dfo.size(), 578u);
    EXPECT_EQ(module.memory_range(0, dfo.size()), bytes_of(dfo));
    EXPECT_TRUE(module.closed());
    EXPECT_THAT(run.host.console, HasSubstr("Verify:"));
    EXPECT_THAT(run.host.console, HasSubstr(c.message));
    // The verify's last line is followed by the ready line, nothing between.
    EXPECT_THAT(run.host.console,
                HasSubstr(text_format("100%% Ok\r\nReady: Zolt is programed,  %zu bytes used, "
                                      "%zu bytes free\r\n",
                                      dfo.size(), (1u << 20) - dfo.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Links, ProgZ450,
    ::testing::Values(
        // Found at 115200 by the scan: too fast for raw bytes, so the module is told 57600.
        LinkCase{"RawScan", false, 115200, "VERIFY\r\nCOM3\r\n",
                 "found: Zolt450-E 320x240, monochrome, 1024kB FLASH, 115200 baud\r\n"
                 "115200 baud not possible without Smallprotokoll\r\nprogram file p.DF "
                 "with 57600 baud\r\n"},
        LinkCase{"RawFixedRate", false, 57600, "VERIFY\r\nCOM3 57600\r\nAUTOSCAN 0\r\n",
                 "found: Zolt450-E 320x240, monochrome, 1024kB FLASH\r\nprogram file p.DF\r\n"},
        LinkCase{"SmallProtocol", true, 115200, "VERIFY\r\nCOM3\r\n",
                 "monochrome, Smallprotokoll, 1024kB FLASH, 115200 baud\r\n"},
        LinkCase{"SmallProtocolFixedAt230400", true, 230400,
                 "VERIFY\r\nCOM3 230400\r\nAUTOSCAN 0\r\n",
                 "monochrome, Smallprotokoll, 1024kB FLASH\r\nprogram file p.DF\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
    const char* name;
    const char* lines;
    void (*setup)(FakeEepromConfig& cfg);
    const char* message;
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgZ450Fails : public ::testing::TestWithParam<FailCase> {};

TEST_P(ProgZ450Fails, ReportsAndFails)
{
    const FailCase& c = GetParam();
    Z450Run run;
    run.source("p.zmc", SOURCE + c.lines);
    FakeEepromConfig cfg = flash_module(false, 115200);
    c.setup(cfg);
    FakeEeprom module(run.pty, cfg);
    EXPECT_EQ(run.compile({"p.zmc"}), EXIT_RUN_FAILED) << run.host.console;
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgZ450Fails,
    ::testing::Values(
        // A byte that reads back wrong is named by its address.
        FailCase{"CorruptedByte", "VERIFY\r\nCOM3\r\n",
                 [](FakeEepromConfig& c) { c.corrupt_at = 600; },
                 "\r\nERROR during verify at $0258\r\n"},
        // Less than a kB answers 0 kB.
        FailCase{"NoRoom", "COM3\r\n", [](FakeEepromConfig& c) { c.memory = 1000; },
                 "ERROR: not enough DATA-FLASH Memory !  ("},
        // A fixed rate above 57600 without the small protocol and without a scan.
        FailCase{"RateWithoutScan", "COM3 115200\r\nAUTOSCAN 0\r\n", [](FakeEepromConfig&) {},
                 "115200 baud not possible without Smallprotokoll\r\n"},
        FailCase{"Refused", "COM3\r\n", [](FakeEepromConfig& c) { c.refuse_at = 300; },
                 "\r\nERROR: Cannot program DATA-FLASH at filepos"}),
    [](const auto& info) { return std::string(info.param.name); });

// The scan tries 115200 first and goes down to 1200, one dot a rate; a fixed rate is looked
// for among the rates up to 230400 only, so a module at 460800 is never found.
struct RateCase {
    const char* name;
    const char* lines;
    bool small;
    int module_rate;
    const char* shown;  // in the console
    bool found;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgZ450Rates : public ::testing::TestWithParam<RateCase> {};

TEST_P(ProgZ450Rates, ScanOrderAndFixedRates)
{
    const RateCase& c = GetParam();
    Z450Run run;
    run.source("p.zmc", SOURCE + c.lines);
    FakeEeprom module(run.pty, flash_module(c.small, c.module_rate));
    EXPECT_EQ(run.compile({"p.zmc"}), c.found ? EXIT_COMPILED : EXIT_RUN_FAILED)
        << run.host.console;
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr(c.shown));
    EXPECT_EQ(module.closed(), c.found);
}

// A scan that finds a module at a lower rate sends nothing to the rates above it but the
// probe: no fill goes to a line whose note says no upload was cut on it.
TEST(ProgZ450, AScanSendsNoFillToALineThatAnswersAtALowerRate)
{
    Z450Run run;
    run.source("p.zmc", SOURCE + "COM3\r\n");
    FakeEeprom module(run.pty, flash_module(false, 9600));
    ASSERT_EQ(run.compile({"p.zmc"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    const long upload = long(read_file(run.work.path + "/p.DF").size());
    // Four rates' probes, the identification, the room and memory requests: far less than
    // one record's fill (a kilobyte and more).
    EXPECT_LT(module.heard() - upload, 512) << module.heard() << " of " << upload;
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ProgZ450Rates,
    ::testing::Values(
        // 115200, 57600, 38400, 19200, then 9600 answers.
        RateCase{"ScanFindsAModuleAt9600AtTheFifthRate", "COM3\r\n", false, 9600,
                 "on COM3\r\n.....\r\nfound: Zolt450-E 320x240, monochrome, 1024kB FLASH, "
                 "9600 baud\r\n",
                 true},
        // Eight rates tried once each, 230400 and 460800 never.
        RateCase{"ScanNeverTries230400", "COM3\r\n", true, 230400,
                 "on COM3\r\n........ERROR: not found !\r\n", false},
        RateCase{"Fixed460800FindsNoModule", "COM3 460800\r\nAUTOSCAN 0\r\n", true, 460800,
                 "on COM3 with 460800 baud\r\nERROR: not found !\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// An upload file named instead of a source is programmed as it is; a file without the
// header of one is refused.
TEST(ProgZ450File, ProgramsAnUploadFileAndChecksItsEnd)
{
    Z450Run made;
    made.source("p.zmc", SOURCE);
    ASSERT_EQ(made.compile({"p.zmc"}), EXIT_COMPILED) << made.host.console;
    const std::string df = read_file(made.work.path + "/p.DF");

    Z450Run run;
    run.source("good.df", df);
    run.source("bad.df", "no upload file");
    FakeEeprom module(run.pty, flash_module(false, 9600));
    EXPECT_EQ(run.compile({"-c3", "bad.df"}), EXIT_RUN_FAILED);
    EXPECT_THAT(run.host.console, HasSubstr("bad.df is not a valid Data-Flash File for a Zolt !"));
    EXPECT_EQ(run.compile({"-c3", "good.df"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    EXPECT_TRUE(module.closed());
    const std::string dfo = read_file(made.work.path + "/p.DFO");
    EXPECT_EQ(module.memory_range(0, dfo.size()), bytes_of(dfo));
}

// A module an earlier program was killed in the middle of a record at 1200 baud in the small
// protocol, on a line paced at that rate that loses what comes at any other: the next
// programming completes the record from the line's note, in the small protocol at 1200, then
// finds the module there and programs it at the first run.
TEST(ProgZ450File, AModuleLeftInARecordAt1200IsProgrammedAtTheFirstRun)
{
    Z450Run run;
    run.source("p.zmc", SOURCE);
    ASSERT_EQ(run.compile({"p.zmc"}), EXIT_COMPILED) << run.host.console;
    const Bytes df = bytes_of(read_file(run.work.path + "/p.DF"));
    const size_t at = prog_first_record_middle(df, 3);
    ASSERT_GT(at, 0u);

    FakeEepromConfig cfg = flash_module(true, 1200);
    cfg.pace_baud = 1200;
    FakeEeprom module(run.pty, cfg);
    ASSERT_TRUE(prog_feed_cut(run.pty, run.ports, module, df, at, 1200, true));
    EXPECT_EQ(run.compile({"-c3", "p.DF"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("FLASH, 1200 baud\r\n"));
    const std::string dfo = read_file(run.work.path + "/p.DFO");
    EXPECT_EQ(module.memory_range(0, dfo.size()), bytes_of(dfo));
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

// A module an earlier upload was cut in may wait for the rest of the longest record the
// family's upload files hold: that of the largest image, whose blocks are the largest.
TEST(ProgZ450File, TheLongestRecordIsTheLargestImagesBlock)
{
    ASSERT_EQ(zolt450_profile().image_size, 0x814002u);
    EXPECT_EQ(zolt450_programmer().longest_record,
              upload_block_size(int64_t(zolt450_profile().image_size), zolt450_upload_format()));
}

}  // namespace
