// Programming a LOM module over a pseudo-terminal with a fake module at the far end: the
// EEPROM probes, the image from address 16, the module's power-on rate, the verify, and the
// direct programming of an upload file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <thread>
#include <unistd.h>

#include "eventually.h"
#include "frontend/compile_driver.h"
#include "platform/clock.h"
#include "golden.h"
#include "platform/text_format.h"
#include "support/prog_run.h"
#include "lom/lom_prog.h"
#include "lom/lom_profile.h"
#include "frontend/upload_file.h"
#include "lom/lom_outputs.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

Bytes lom_ident(ModuleRow row)
{
    const ModuleInfo& m = module_table_full()[size_t(row)];
    return fake_ident_long(m.width, m.height, char(m.orientation), 1, char(m.family));
}

struct LomProgRun : ProgRun {
    LomProgRun()
    {
        profile = &lom_profile();
        programmer = &lom_programmer();
    }
};

const std::string BODY = "MAKRO 1\n#DL\n#ZL 1,2,'Hello, module'\nMAKRO 2\n#S <data.bin>\n";

Bytes tail_of(const std::string& image, size_t from)
{
    return Bytes(image.begin() + long(from), image.end());
}

struct RateCase {
    const char* module;
    ModuleRow row;
    uint8_t address1;  // the byte at EEPROM address 1 afterwards
    const char* rate_line;
};

TEST(ProgLom, ImageFromAddress16VerifiedAndThePowerOnRate)
{
    const RateCase cases[] = {
        // The LOM412-B keeps the BAUD rate's index at address 1.
        {"LOM412-B 'Prog'", MODULE_LOM412_B, 4, "program baudrate 19200: Ok\r\n"},
        // Other rows do not; the write-protect test puts the byte it changed back.
        {"LOM436-D 'Prog'", MODULE_LOM436_D, 0xFF, ""},
    };
    for (const RateCase& c : cases) {
        LomProgRun run;
        golden_write_file(run.work.path + "/main.lmc",
                          std::string(c.module) + "\nBAUD 19200\nVERIFY\nCOM3\n" + BODY);
        golden_write_file(run.work.path + "/data.bin", std::string(700, '\x1B'));
        FakeEepromConfig cfg;
        cfg.ident = lom_ident(c.row);
        cfg.memory = 32768;
        FakeEeprom module(run.pty, cfg);

        EXPECT_EQ(run.compile({"-o", "main.lmc"}), EXIT_COMPILED) << run.host.console;
        module.stop();
        EXPECT_THAT(module.failures(), ::testing::IsEmpty());
        const std::string eeo = read_file(run.work.path + "/main.EEO");
        ASSERT_GT(eeo.size(), 3632u);
        EXPECT_EQ(module.memory_range(16, eeo.size() - 16), tail_of(eeo, 16)) << c.module;
        EXPECT_EQ(module.byte_at(0), 0xFF);  // the settings are never sent
        EXPECT_EQ(module.byte_at(1), c.address1) << c.module;
        EXPECT_TRUE(module.closed());
        const std::string model(c.module, 8);
        const std::string& out = run.host.console;
        EXPECT_THAT(out, HasSubstr("\r\nconnecting " + model + " on COM3:\r\n"));
        EXPECT_THAT(out, HasSubstr("found: " + model));
        EXPECT_THAT(out, HasSubstr("monochrome, 32kB EEPROM, 115200 baud\r\n"));
        EXPECT_THAT(out, HasSubstr(c.rate_line));
        EXPECT_THAT(out, HasSubstr(text_format("Ready: Lom is programed,  %zu bytes used, %zu "
                                               "bytes free\r\n",
                                               eeo.size(), 32768 - eeo.size())));
    }
}

TEST(ProgLom, CorruptedByteFailsTheVerify)
{
    LomProgRun run;
    golden_write_file(run.work.path + "/main.lmc", "LOM436-D\nVERIFY\nCOM3\n" + BODY);
    golden_write_file(run.work.path + "/data.bin", std::string(300, 'x'));
    FakeEepromConfig cfg;
    cfg.ident = lom_ident(MODULE_LOM436_D);
    cfg.corrupt_at = 3700;
    FakeEeprom module(run.pty, cfg);

    EXPECT_EQ(run.compile({"main.lmc"}), EXIT_RUN_FAILED);
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("\r\nERROR during verify at $0E74\r\n"));
    EXPECT_THAT(run.host.console, Not(HasSubstr("Ready:")));
    EXPECT_FALSE(module.closed());
}

// A stop ends every wait toward the module at once, and nothing more is sent but the byte
// the write-protect test changed: a stop in the first frame's wait sends nothing at all, one
// in the wait after the test's write asks for no read-back and puts the byte back.
TEST(ProgLom, AStopEndsTheWaitAtOnceAndSendsNothingButTheRestore)
{
    struct Case {
        const char* where;
        bool in_protect_test;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"the first frame's wait", false, {}},
        {"the wait after the write-protect test's write",
         true,
         {"ER", "ER", "ER", "ER", "ER", "EW", "EW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        LomProgRun run;
        const int long_wait = 3000;  // 30 s: far longer than the run may take after the stop
        run.timing.first_frame_wait = c.in_protect_test ? 1 : long_wait;
        run.timing.protect_write_wait = 20;
        golden_write_file(run.work.path + "/main.lmc", "LOM436-D\nCOM3\n" + BODY);
        golden_write_file(run.work.path + "/data.bin", std::string(10, 'y'));
        FakeEepromConfig cfg;
        cfg.ident = lom_ident(MODULE_LOM436_D);
        cfg.interrupt_after = c.in_protect_test ? 1 : -1;  // the test's one byte
        FakeEeprom module(run.pty, cfg);
        std::thread ctrl_c;
        if (!c.in_protect_test)
            ctrl_c = std::thread([&] {
                if (eventually([&] { return module.heard() >= 4; }))  // the first frame
                    kill(getpid(), SIGINT);
            });

        const uint64_t start = clock_now_ms();
        EXPECT_EQ(run.compile({"main.lmc"}), EXIT_RUN_FAILED) << run.host.console;
        const uint64_t took = clock_now_ms() - start;
        if (ctrl_c.joinable())
            ctrl_c.join();
        if (!c.in_protect_test) {
            EXPECT_LT(took, uint64_t(long_wait * 10 / 2)) << "the wait ran on after the stop";
        }
        EXPECT_THAT(run.host.console, HasSubstr("ERROR: programming interrupted (Ctrl-C) !"));
        module.stop();
        EXPECT_EQ(module.commands(), c.commands);
        if (!c.in_protect_test) {
            EXPECT_EQ(module.heard(), 4);  // nothing after the first frame
        }
        EXPECT_EQ(module.byte_at(1), 0xFF);
    }
}

TEST(ProgLom, UploadFileProgrammedAsItIs)
{
    LomProgRun run;
    golden_write_file(run.work.path + "/main.lmc", "LOM422-D\n" + BODY);
    golden_write_file(run.work.path + "/data.bin", std::string(10, 'y'));
    ASSERT_EQ(run.compile({"-o", "main.lmc"}), EXIT_COMPILED) << run.host.console;
    golden_write_file(run.work.path + "/bad.eep", "\fprogram LOM422-D\r\nno header");

    FakeEepromConfig cfg;
    cfg.ident = lom_ident(MODULE_LOM422_D);
    FakeEeprom module(run.pty, cfg);
    EXPECT_EQ(run.compile({"-c3", "bad.eep"}), EXIT_RUN_FAILED);
    EXPECT_THAT(run.host.console, HasSubstr("bad.eep is not a valid EEPROM File for a LOM !\r\n"));
    EXPECT_EQ(run.compile({"-c3", "main.EEP"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    const std::string eeo = read_file(run.work.path + "/main.EEO");
    EXPECT_EQ(module.memory_range(16, eeo.size() - 16), tail_of(eeo, 16));
    EXPECT_THAT(run.host.console, HasSubstr("connecting LOM422-D on COM3:"));
}

// A module an earlier program was killed in the middle of a record at 1200 baud (the lowest
// rate of the scan), on a line paced at that rate that loses what comes at any other: the
// next programming completes the record from the line's note, then finds the module at 1200
// and programs it at the first run.
TEST(ProgLom, AModuleLeftInARecordAt1200IsProgrammedAtTheFirstRun)
{
    LomProgRun run;
    golden_write_file(run.work.path + "/main.lmc", "LOM436-D\n" + BODY);
    golden_write_file(run.work.path + "/data.bin", std::string(200, 'y'));
    ASSERT_EQ(run.compile({"-o", "main.lmc"}), EXIT_COMPILED) << run.host.console;
    const Bytes eep = bytes_of(read_file(run.work.path + "/main.EEP"));
    const size_t at = prog_first_record_middle(eep, 2);
    ASSERT_GT(at, 0u);

    FakeEepromConfig cfg;
    cfg.ident = lom_ident(MODULE_LOM436_D);
    cfg.rate = cfg.pace_baud = 1200;
    FakeEeprom module(run.pty, cfg);
    ASSERT_TRUE(prog_feed_cut(run.pty, run.ports, module, eep, at, 1200, false));
    EXPECT_EQ(run.compile({"-c3", "main.EEP"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("kB EEPROM, 1200 baud\r\n"));
    const std::string eeo = read_file(run.work.path + "/main.EEO");
    EXPECT_EQ(module.memory_range(16, eeo.size() - 16), tail_of(eeo, 16));
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

// A module an earlier upload was cut in may wait for the rest of the longest record the
// family's upload files hold: that of the largest image, whose blocks are the largest.
TEST(ProgLom, TheLongestRecordIsTheLargestImagesBlock)
{
    EXPECT_EQ(lom_programmer().longest_record,
              upload_block_size(int64_t(lom_profile().image_size), lom_upload_format()));
}

}  // namespace
