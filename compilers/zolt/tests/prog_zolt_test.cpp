// Programming a module over a pseudo-terminal with a fake module at the far end: compile and
// program the demo project, verify by read-back, the ways programming fails, the direct
// programming of an upload file, and reading an upload file's header facts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "eventually.h"
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/module_link.h"
#include "frontend/compile_driver.h"
#include "golden.h"
#include "frontend/prog_upload.h"
#include "frontend/report.h"
#include "support/fake_sysfs.h"
#include "support/prog_fake_module.h"
#include "support/prog_run.h"
#include "zolt/zolt_outputs.h"
#include "zolt/zolt_prog.h"
#include "zolt/zolt_profile.h"
#include "zolt/zolt_rows.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A small Zolt422-D source with a few macros (several records, a partial last block).
const std::string SMALL_SOURCE = "ZOLT422-D 'Prog'\r\n"
                                 "MACRO 1\r\n#DL\r\n#ZL 10,10,'Hello, module'\r\n"
                                 "MACRO 2\r\n#ZL 1,2,'0123456789012345678901234567890123456789'\r\n"
                                 "#ZL 1,2,'0123456789012345678901234567890123456789'\r\n";

struct ZoltProgRun : ProgRun {
    ZoltProgRun()
    {
        profile = &zolt_profile();
        programmer = &zolt_programmer();
    }
};

// An earlier program's send ended a moment ago on run's line, its bytes maybe still under way:
// the line's note says it is busy for a few seconds, the module outside every command.
void note_line_busy(ProgRun& run)
{
    PortConfig earlier = link_on_pty(LinkSetup{}, run.pty, run.ports);
    earlier.handshake = 0;
    ASSERT_TRUE(com_open(earlier, 3, 115200));
    {
        // A send of one record, done.
        const uint8_t record[] = {0x1B, '&', 'E', 0, 0, 1, 0, 'W', 0x5A};
        LineNoteKeeper note(&earlier, record);
        note.ended({}, 3000);  // a little less than what a port holds at 115200
    }
    FakeClock quick;
    com_close(earlier);
}

}  // namespace

// ---- Compile and program ----

struct DemoCase {
    const char* name;
    bool small;
    int module_rate;
    const char* lines;         // appended to the demo source
    const char* rate_message;  // expected in the console ("" = none)
};

void PrintTo(const DemoCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgDemo : public ::testing::TestWithParam<DemoCase> {};

TEST_P(ProgDemo, ModuleMemoryEqualsTheObjectFileAndTheVerifyPasses)
{
    const DemoCase& c = GetParam();
    ZoltProgRun run;
    run.demo(c.lines);
    FakeEepromConfig cfg;
    cfg.small = c.small;
    cfg.rate = c.module_rate;
    cfg.ident = ident_of(MODULE_ZOLT418_C);
    FakeEeprom module(run.pty, cfg);

    EXPECT_EQ(run.compile({"demo.lmc"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());

    const std::string eeo = read_file(run.work.path + "/demo.EEO");
    ASSERT_GT(eeo.size(), 5890u);
    EXPECT_EQ(module.memory_range(0, eeo.size()), bytes_of(eeo));
    EXPECT_TRUE(module.closed());
    EXPECT_THAT(run.host.console, HasSubstr("\r\nconnecting Zolt418 on COM3"));
    EXPECT_THAT(run.host.console, HasSubstr("found: Zolt418 128x64, monochrome"));
    EXPECT_THAT(run.host.console, HasSubstr("Verify:"));
    EXPECT_THAT(run.host.console,
                HasSubstr(text_format("Ready: Zolt is programed,  %zu bytes used, %zu bytes "
                                      "free\r\n",
                                      eeo.size(), 65536 - eeo.size())));
    EXPECT_THAT(run.host.console, HasSubstr(c.rate_message));
    // The module answered the read-back after the upload's last byte: the line's note leaves
    // the next programming nothing to wait for.
    LineNote note;
    ASSERT_TRUE(line_note_load(run.port, note));
    EXPECT_TRUE(note.fill.empty());
    EXPECT_LE(note.busy_until_ms, line_note_now_ms());
    // Not a terminal: every tenth once and in order, however the sending jumps, and no
    // line rewritten with carriage returns.
    EXPECT_THAT(run.host.console,
                HasSubstr("  0%  10%  20%  30%  40%  50%  60%  70%  80%  90% 100% Ok\r\n"));
    for (size_t i = 0; (i = run.host.console.find('\r', i)) != std::string::npos; ++i)
        ASSERT_EQ(run.host.console[i + 1], '\n') << "at " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Links, ProgDemo,
    ::testing::Values(
        // Found at 115200 by the scan: too fast for raw bytes, so the module is told 19200.
        DemoCase{"RawScan", false, 115200, "VERIFY\r\nCOM3\r\n",
                 "115200 baud not possible without Smallprotokoll\r\nprogram file demo.EEP "
                 "with 19200 baud\r\n"},
        DemoCase{"RawFixedRate", false, 9600, "VERIFY\r\nCOM3 9600\r\nAUTOSCAN 0\r\n",
                 "\r\nconnecting Zolt418 on COM3 with 9600 baud\r\n"},
        DemoCase{"SmallProtocol", true, 115200, "VERIFY\r\nCOM3\r\n",
                 "monochrome, Smallprotokoll, 64kB EEPROM, 115200 baud\r\nprogram file "
                 "demo.EEP\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgZolt, CorruptedByteFailsTheVerifyAndTheRun)
{
    ZoltProgRun run;
    run.demo("VERIFY\r\nCOM3\r\n");
    FakeEepromConfig cfg;
    cfg.ident = ident_of(MODULE_ZOLT418_C);
    cfg.corrupt_at = 5000;
    FakeEeprom module(run.pty, cfg);

    EXPECT_EQ(run.compile({"demo.lmc", "-m77"}), EXIT_RUN_FAILED);
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("\r\nERROR during verify at $1388\r\n"));  // 5000
    EXPECT_THAT(run.host.console, Not(HasSubstr("Ready:")));
    EXPECT_THAT(run.host.editor, ::testing::EndsWith("[E R R O R]\n"));
    EXPECT_FALSE(module.closed());  // the image is not closed after a failed verify
}

// In the small protocol a read-back's reply comes only after the programmer's wait for it
// has ended, as it asks again (a slow module, a loaded machine): the reply is asked for again,
// never the output behind it, and the late one is not taken twice. The verify passes.
TEST(ProgZolt, ALateReplyOfTheReadBackIsNotLost)
{
    ZoltProgRun run;
    run.demo("VERIFY\r\nCOM3\r\n");
    FakeEepromConfig cfg;
    cfg.small = true;
    cfg.ident = ident_of(MODULE_ZOLT418_C);
    cfg.late_output_after = 5000;  // in the read-back, after the upload's writes
    FakeEeprom module(run.pty, cfg);

    EXPECT_EQ(run.compile({"demo.lmc"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    EXPECT_TRUE(module.replied_late());
    EXPECT_THAT(run.host.console, HasSubstr("Verify:"));
    EXPECT_THAT(run.host.console, HasSubstr("Ready: Zolt is programed"));
    EXPECT_TRUE(module.closed());
}

// ---- Failures ----

struct FailCase {
    const char* name;
    FakeEepromConfig config;
    const char* lines;
    const char* message;
    int refused_rate = 0;  // a rate the port does not take
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(ProgFailure, EndsWithItsMessageAndExitCode2)
{
    const FailCase& c = GetParam();
    ZoltProgRun run;
    run.source("main.zmc", SMALL_SOURCE + c.lines);
    FakeEepromConfig cfg = c.config;
    if (cfg.ident.empty())
        cfg.ident = ident_of(MODULE_ZOLT422_D);
    FakeEeprom module(run.pty, cfg);

    run.fresh();
    run.port.dev.refuses_rate = [&c](int baud) { return baud == c.refused_rate; };
    EXPECT_EQ(compiler_run(*run.ctx, {"main.zmc"}), EXIT_RUN_FAILED);
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr(c.message));
    EXPECT_THAT(run.host.console, Not(HasSubstr("Ready:")));
    EXPECT_FALSE(com_is_open(run.port));
}

FakeEepromConfig with(void (*set)(FakeEepromConfig&))
{
    FakeEepromConfig c;
    set(c);
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgFailure,
    ::testing::Values(
        FailCase{"Silent", with([](FakeEepromConfig& c) {
                     c.ident = {};
                     c.rate = 1;
                 }),
                 "COM3 19200\r\nAUTOSCAN 0\r\n", "ERROR: not found !\r\n"},
        // A fixed rate the port refuses is named; the module is not asked at another rate.
        FailCase{"FixedRateRefused",
                 {},
                 "COM3 57600\r\nAUTOSCAN 0\r\n",
                 "\r\nERROR: cannot open COM3 with 57600 baud !\r\n"
                 "(the port does not take 57600 baud)\r\n",
                 57600},
        FailCase{"WrongModule",
                 with([](FakeEepromConfig& c) { c.ident = ident_of(MODULE_ZOLT436_D); }),
                 "COM3\r\n",
                 "ERROR: wrong Module!\r\n(Macrofile, written for QV Zolt422-D does not match "
                 "with connected QV Zolt436-D)\r\n"},
        FailCase{"UnknownModule",
                 with([](FakeEepromConfig& c) { c.ident = fake_ident_long(99, 33, 'H', 1, 'B'); }),
                 "COM3\r\n", "ERROR: Unknown Module!\r\n(99x33 with 2 colors)\r\n"},
        FailCase{"Protected", with([](FakeEepromConfig& c) { c.protect = true; }), "COM3\r\n",
                 "ERROR: Zolt422-D is write protected !\r\n"},
        FailCase{"Refused", with([](FakeEepromConfig& c) { c.refuse_at = 0x1000; }), "COM3\r\n",
                 "ERROR: Cannot program EEPROM at filepos"},
        FailCase{"RefusedSmall", with([](FakeEepromConfig& c) {
                     c.small = true;
                     c.refuse_at = 0x1000;
                 }),
                 "COM3\r\n", "ERROR: Cannot program EEPROM at filepos"},
        FailCase{"StalledRaw", with([](FakeEepromConfig& c) { c.stall_after = 300; }),
                 "COM3\r\nVERIFY\r\n", "\r\nERROR during verify (no answer)\r\n"},
        FailCase{"StalledSmall", with([](FakeEepromConfig& c) {
                     c.small = true;
                     c.stall_after = 300;
                 }),
                 "COM3\r\n", "\r\nERROR: Timeout, the module takes no more data !\r\n"},
        FailCase{"PulledAdapter", with([](FakeEepromConfig& c) { c.hang_up_after = 300; }),
                 "COM3\r\nVERIFY\r\n",
                 "\r\nERROR: COM3: the port has gone (adapter pulled out?) !\r\n"},
        // Found, then silent: no claim about the memory's size or protection.
        FailCase{"SilentAtTheSizeQuery", with([](FakeEepromConfig& c) { c.memory = 0; }),
                 "COM3\r\n", "ERROR: Zolt422-D on COM3 does not answer !\r\n"},
        FailCase{"SilentAtTheProtectTest", with([](FakeEepromConfig& c) { c.memory = 0x100; }),
                 "COM3\r\n", "ERROR: Zolt422-D on COM3 does not answer !\r\n"},
        FailCase{"DeviceNameWithoutPort",
                 {},
                 "USB \"Nowhere Adapter\"\r\n",
                 "\r\nERROR: cannot open \"Nowhere Adapter\"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A rate the port does not take, or fails to set, is never told to the module, which is
// programmed at the rate it answered at; the failure is said as it is.
TEST(ProgZolt, ARateThePortDoesNotSetIsNotToldToTheModule)
{
    for (const bool io_error : {false, true}) {
        SCOPED_TRACE(io_error ? "I/O error" : "refused");
        ZoltProgRun run;
        run.source("main.zmc", SMALL_SOURCE + "COM3\r\n");
        FakeEepromConfig cfg;
        cfg.ident = ident_of(MODULE_ZOLT422_D);  // raw at 115200: 19200 is asked for
        FakeEeprom module(run.pty, cfg);
        run.fresh();
        auto at_19200 = [](int baud) { return baud == 19200; };
        if (io_error)
            run.port.dev.fails_rate = at_19200;
        else
            run.port.dev.refuses_rate = at_19200;
        EXPECT_EQ(compiler_run(*run.ctx, {"main.zmc"}), EXIT_COMPILED) << run.host.console;
        module.stop();
        EXPECT_THAT(module.failures(), ::testing::IsEmpty());
        const std::string why = io_error ? "(cannot set 19200 baud: cannot set up " +
                                               run.pty.slave_path() + ": Input/output error)\r\n"
                                         : "";
        EXPECT_THAT(run.host.console,
                    HasSubstr("115200 baud not possible without Smallprotokoll\r\n"
                              "COM3: it is not possible to change baudrate to 19200 baud\r\n" +
                              why + "program file main.EEP\r\n"));
        EXPECT_EQ(module.rate(), 115200);
        EXPECT_TRUE(module.closed());
        // The module is given the pause that follows a rate change all the same (20 + 10
        // ticks) between the size query and the write-protect test.
        const std::vector<std::string> c = module.commands();
        const std::vector<int64_t> at = module.command_times();
        ASSERT_GE(c.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 3),
                  std::vector<std::string>({"ER", "ER", "ER"}));
        EXPECT_GE(at[2] - at[1], 30 * 10);
    }
}

// The write-protect test writes the byte's complement and gives the module the whole wait
// before it reads the byte back (a module may take no command while it writes its memory),
// raw and in the small protocol. The times are those at which the module's bytes crossed the
// line: a lower bound of the wait, which no load shortens.
TEST(ProgZolt, WriteProtectTestReadsBackOnlyAfterTheWholeWait)
{
    for (const bool small : {false, true}) {
        ZoltProgRun run;
        run.timing.protect_write_wait = 25;
        run.source("main.zmc", SMALL_SOURCE + "COM3\r\n");
        FakeEepromConfig cfg;
        cfg.ident = ident_of(MODULE_ZOLT422_D);
        cfg.small = small;
        cfg.rate = small ? 115200 : 19200;
        FakeEeprom module(run.pty, cfg);

        EXPECT_EQ(run.compile({"main.zmc"}), EXIT_COMPILED) << run.host.console;
        module.stop();
        const std::vector<std::string> c = module.commands();
        const std::vector<int64_t> at = module.command_times();
        // The size (reads at 0 and 0x8000), then the test: read, write, read back.
        ASSERT_GE(c.size(), 5u) << small;
        EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 5),
                  std::vector<std::string>({"ER", "ER", "ER", "EW", "ER"}))
            << small;
        EXPECT_GE(at[4] - at[3], 25 * 10) << small;
    }
}

// A module slower than the first write-protect test's waits answers that test's reads late,
// within the second test's longer ones: the late answer is no answer to the second test's
// reads, and the module is programmed, not reported write-protected.
TEST(ProgZolt, ALateAnswerOfTheFirstProtectTestIsNotTakenForTheSecondOnes)
{
    ZoltProgRun run;
    run.timing.protect_read = 5;  // 50 ms: shorter than the module's answer
    run.timing.protect_write_wait = 5;
    run.timing.protect_second_wait = 300;  // 3 s: it bounds a hang only
    run.source("main.zmc", SMALL_SOURCE + "COM3\r\n");
    FakeEepromConfig cfg;
    cfg.ident = ident_of(MODULE_ZOLT422_D);
    cfg.rate = 19200;
    cfg.turnaround_ms = 150;  // before each answer
    FakeEeprom module(run.pty, cfg);

    EXPECT_EQ(run.compile({"main.zmc"}), EXIT_COMPILED) << run.host.console;
    EXPECT_THAT(run.host.console, Not(HasSubstr("write protected")));
    module.stop();
    EXPECT_TRUE(module.closed());
}

// ---- The line's own pace, and the end of the run ----

// The adapter goes away at the very end: while the last bytes or the close command are
// under way. The run never reports success over it (run several times: no race).
struct EndCase {
    const char* name;
    long hang_up_after;  // written bytes; -1: none
    bool at_close;       // the adapter goes when the close command comes
    const char* lines;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgHangUpAtTheEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgHangUpAtTheEnd, IsAnErrorWithExitCode2)
{
    const EndCase& c = GetParam();
    for (int round = 0; round < 3; ++round) {
        ZoltProgRun run;
        run.source("main.zmc", SMALL_SOURCE + c.lines);
        FakeEepromConfig cfg;
        cfg.ident = ident_of(MODULE_ZOLT422_D);
        cfg.hang_up_after = c.hang_up_after;
        cfg.hang_up_at_close = c.at_close;
        FakeEeprom module(run.pty, cfg);
        EXPECT_EQ(run.compile({"main.zmc"}), EXIT_RUN_FAILED) << run.host.console;
        module.stop();
        EXPECT_THAT(run.host.console, HasSubstr("\r\nERROR: COM3: the port has gone")) << round;
        EXPECT_THAT(run.host.console, Not(HasSubstr("Ready:"))) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgHangUpAtTheEnd,
                         ::testing::Values(EndCase{"LastNineBytes", 6004 - 9, false, "COM3\r\n"},
                                           EndCase{"CloseCommand", -1, true, "COM3\r\n"},
                                           EndCase{"CloseCommandAfterVerify", -1, true,
                                                   "COM3\r\nVERIFY\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The adapter goes while the line still carries an upload the port took whole (a
// pseudo-terminal takes some 20 KB at once): the run says so at once, not once the line could
// have carried the upload (nearly a minute at 1200 baud).
TEST(ProgZolt, APortThatGoesWhileTheLineCarriesTheUploadIsSaidAtOnce)
{
    constexpr int RATE = 1200;
    ZoltProgRun run;
    run.source("main.zmc", SMALL_SOURCE + "COM3 1200\r\nAUTOSCAN 0\r\n");
    FakeEepromConfig cfg;
    cfg.ident = ident_of(MODULE_ZOLT422_D);
    cfg.rate = cfg.pace_baud = RATE;
    cfg.hang_up_after = 100;
    FakeEeprom module(run.pty, cfg);
    std::atomic<uint64_t> gone_ms{0};
    std::thread watch([&] {
        if (eventually([&] { return !run.pty.master_open(); }, 4 * EVENTUALLY_DEADLINE))
            gone_ms = clock_now_ms();
    });
    EXPECT_EQ(run.compile({"main.zmc"}), EXIT_RUN_FAILED) << run.host.console;
    const uint64_t ended_ms = clock_now_ms();
    watch.join();
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("\r\nERROR: COM3: the port has gone"));
    ASSERT_GT(gone_ms.load(), 0u) << run.host.console;
    // The upload (6 KB) is some 50 s of line: the run ends long before that.
    EXPECT_LT(ended_ms - gone_ms, 6000u * 10 * 1000 / RATE / 2);
}

// A module that takes the bytes no faster than its line: the run waits for them before
// "Ready" and before the verify, and slow rates end no write early.
struct PaceCase {
    const char* name;
    int rate;
    const char* lines;
    const char* block;  // -s option; "" for the default
};

void PrintTo(const PaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgPacedLine : public ::testing::TestWithParam<PaceCase> {};

TEST_P(ProgPacedLine, ReadyOnlyOnceTheModuleHasEverything)
{
    const PaceCase& c = GetParam();
    ZoltProgRun run;
    run.source("main.zmc", std::string("ZOLT436-D 'Paced'\r\nMACRO 1\r\n#DL\r\n") + c.lines);
    FakeEepromConfig cfg;
    cfg.ident = ident_of(MODULE_ZOLT436_D);
    cfg.rate = c.rate;
    cfg.pace_baud = c.rate;
    FakeEeprom module(run.pty, cfg);
    std::vector<std::string> args = {"main.zmc"};
    if (*c.block)
        args.push_back(c.block);
    EXPECT_EQ(run.compile(args), EXIT_COMPILED) << run.host.console;
    EXPECT_TRUE(module.closed()) << "the close command reached the module before \"Ready\"";
    module.stop();
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    EXPECT_THAT(run.host.console, HasSubstr("Ready: Zolt is programed"));
    EXPECT_THAT(run.host.console, Not(HasSubstr("Timeout")));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ProgPacedLine,
    ::testing::Values(PaceCase{"Verify19200", 19200, "COM3 19200\r\nAUTOSCAN 0\r\nVERIFY\r\n", ""},
                      PaceCase{"Verify2400", 2400, "COM3 2400\r\nAUTOSCAN 0\r\nVERIFY\r\n", ""},
                      // 256-byte writes take 2.1 s of line each: longer than a fixed time-out.
                      PaceCase{"Blocks256At1200", 1200, "COM3 1200\r\nAUTOSCAN 0\r\n", "-s256"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgZolt, StallInTheSmallProtocolShowsTheRetries)
{
    ZoltProgRun run;
    run.source("main.zmc", SMALL_SOURCE + "COM3\r\n");
    FakeEepromConfig cfg;
    cfg.ident = ident_of(MODULE_ZOLT422_D);
    cfg.small = true;
    cfg.stall_after = 300;
    FakeEeprom module(run.pty, cfg);
    EXPECT_EQ(run.compile({"main.zmc"}), EXIT_RUN_FAILED);
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("(no answer, retry 1)"));
    EXPECT_THAT(run.host.console,
                HasSubstr("\r\nERROR: Timeout, the module takes no more data !\r\n"));
}

// A module slow to acknowledge a packet of the upload takes it, and then the copy sent again
// as well: a packet taken twice leaves the memory wrong. A packet sent again has the image read
// back before "Ready", the close command kept back until it read back right; a copy of the
// packet that ends the close command comes to a module that has the whole image, and one of a
// packet that only began it can no longer be read back after.
TEST(ProgZolt, APacketSentAgainHasTheImageReadBackBeforeReady)
{
    ZoltProgRun run;
    run.source("main.zmc", SMALL_SOURCE + "OBJECTFILE\r\n");
    ASSERT_EQ(run.compile({"main.zmc"}), EXIT_COMPILED) << run.host.console;
    const Bytes eep = bytes_of(read_file(run.work.path + "/main.EEP"));
    const Bytes eeo = bytes_of(read_file(run.work.path + "/main.EEO"));
    constexpr size_t PACKET = 64;
    const size_t close = zolt_programmer().close_command.size();
    // The same file with bytes that mean nothing to the module before its close command, so
    // that its last packet holds only the command's last three bytes.
    Bytes split = eep;
    split.insert(split.end() - long(close), (PACKET + 3 - split.size() % PACKET) % PACKET, 0);
    ASSERT_EQ(split.size() % PACKET, 3u);
    run.source("split.EEP", std::string(split.begin(), split.end()));
    // A packet in the middle of the image that holds the head of its second record.
    const Bytes record = {0x1B, '&', 'E'};
    const auto first = std::search(eep.begin(), eep.end(), record.begin(), record.end());
    const size_t second =
        size_t(std::search(first + 1, eep.end(), record.begin(), record.end()) - eep.begin());
    ASSERT_LT(second, eep.size() - close - PACKET);

    const size_t NONE = SIZE_MAX;
    struct Case {
        const char* what;
        const char* file;
        size_t stalled_at;  // a byte of the file in the packet the module acknowledges late
        bool drops_repeat;
        int exit;
        const char* says;
        bool read_back;
    };
    const Case cases[] = {
        {"no packet sent again", "main.EEP", NONE, false, EXIT_COMPILED, "Ready:", false},
        {"an image packet taken twice", "main.EEP", second, false, EXIT_RUN_FAILED,
         "\r\nERROR during verify at $", true},
        {"an image packet sent again, its copy dropped", "main.EEP", second, true, EXIT_COMPILED,
         "Ok\r\nReady:", true},
        {"the last packet taken twice", "main.EEP", eep.size() - 1, false, EXIT_COMPILED,
         "Ready:", false},
        {"a packet that began the close command", "split.EEP", split.size() - 4, false,
         EXIT_RUN_FAILED,
         "\r\nERROR: a packet of the close command was sent again, the EEPROM cannot be read "
         "back: program it again !\r\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes& file = std::string(c.file) == "main.EEP" ? eep : split;
        FakeEepromConfig cfg;
        cfg.ident = ident_of(MODULE_ZOLT422_D);
        cfg.small = true;
        if (c.stalled_at != NONE) {
            const size_t from = c.stalled_at / PACKET * PACKET;
            const Bytes packet(file.begin() + long(from),
                               file.begin() + long(std::min(from + PACKET, file.size())));
            cfg.unacked_frame = [packet](const Bytes& data) { return data == packet; };
        }
        cfg.drops_repeat = c.drops_repeat;
        FakeEeprom module(run.pty, cfg);
        run.fresh();
        // Every other packet is acknowledged within the wait, also on a loaded machine.
        run.port.timing.ack_wait = 100;
        EXPECT_EQ(compiler_run(*run.ctx, {"-c3", c.file}), c.exit) << run.host.console;
        module.stop();
        const std::string& out = run.host.console;
        EXPECT_THAT(out, HasSubstr(c.says));
        EXPECT_EQ(out.find("Ready:") != std::string::npos, c.exit == EXIT_COMPILED) << out;
        EXPECT_EQ(out.find("(a packet was sent again: the EEPROM is read back)\r\nVerify:") !=
                      std::string::npos,
                  c.read_back)
            << out;
        // "Ready" is said of a memory that holds the image; a packet taken twice is not.
        if (c.exit == EXIT_COMPILED) {
            EXPECT_EQ(module.memory_range(0, eeo.size()), eeo);
        } else if (c.read_back) {
            EXPECT_NE(module.memory_range(0, eeo.size()), eeo);
        }
        const std::vector<size_t> frames = module.frame_sizes();
        ASSERT_FALSE(frames.empty());
        if (c.read_back) {
            // The close command went alone, after the read-back, and only when it matched.
            EXPECT_EQ(module.closed(), c.exit == EXIT_COMPILED);
            if (module.closed()) {
                EXPECT_EQ(frames.back(), close);
            }
        } else {
            // As the file goes without a packet sent again: the close command in its last
            // packet.
            EXPECT_TRUE(module.closed());
            EXPECT_EQ(frames.back(), file.size() % PACKET ? file.size() % PACKET : PACKET);
        }
    }
}

TEST(ProgZolt, DeviceNameNotFoundFallsBackToTheComPort)
{
    ZoltProgRun run;
    run.source("main.zmc", SMALL_SOURCE + "COM3\r\nUSB \"Nowhere Adapter\"\r\n");
    FakeEepromConfig cfg;
    cfg.ident = ident_of(MODULE_ZOLT422_D);
    FakeEeprom module(run.pty, cfg);
    EXPECT_EQ(run.compile({"main.zmc"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("\r\n\"Nowhere Adapter\" not found!\r\n"));
    EXPECT_THAT(run.host.console, HasSubstr("connecting Zolt422-D on COM3\r\n"));
    EXPECT_TRUE(module.closed());
}

TEST(ProgZolt, MissingUsbProgrammerListsTheUsbSerialDevicesSeen)
{
    for (const bool by_name : {true, false}) {
        ZoltProgRun run;
        run.source("main.zmc", SMALL_SOURCE + (by_name ? "USB \"QV 5512-xUSB\"\r\n" : ""));
        FakeSysfs sysfs;
        sysfs.usb("ttyUSB0", "ftdi_sio", "FT232R USB UART", "A1B2C3");
        run.fresh();
        run.port.ports.sys_root = sysfs.root();
        const std::vector<std::string> args = by_name
                                                  ? std::vector<std::string>{"main.zmc"}
                                                  : std::vector<std::string>{"-c5512", "main.zmc"};
        EXPECT_EQ(compiler_run(*run.ctx, args), EXIT_RUN_FAILED) << run.host.console;
        EXPECT_THAT(run.host.console,
                    HasSubstr("\r\nThe USB programmer (serial number QV5512-1) is not attached.\r\n"
                              "USB-serial devices: 1\r\n  0: Flags=0x0 Type=5 ID=0x04036001 "
                              "LocId=0x11 SerialNumber=A1B2C3 Description=\"FT232R USB UART\" "
                              "handle=0x0 (/dev/ttyUSB0)\r\n"))
            << by_name;
    }
}

TEST(ProgZolt, CtrlCBeforeSendingRestoresTheTestedByteAndClosesThePort)
{
    ZoltProgRun run;
    run.source("main.zmc", SMALL_SOURCE + "COM3\r\n");
    FakeEepromConfig cfg;
    cfg.ident = ident_of(MODULE_ZOLT422_D);
    cfg.interrupt_after = 1;  // the write-protect test's one byte
    FakeEeprom module(run.pty, cfg);

    EXPECT_EQ(run.compile({"main.zmc"}), EXIT_RUN_FAILED);
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("ERROR: programming interrupted (Ctrl-C) !"));
    EXPECT_EQ(module.written(), 2);  // the test's byte, then the byte put back
    // The size, the test's read and write; after the stop no read-back, only the byte put back.
    EXPECT_EQ(module.commands(), std::vector<std::string>({"ER", "ER", "ER", "EW", "EW"}));
    EXPECT_EQ(module.byte_at(0x022F), 0xFF);
    EXPECT_FALSE(module.closed());
    EXPECT_FALSE(com_is_open(run.port));
}

// A stop once the write-protect test has read its byte back, or once the upload has begun
// without reaching that byte, puts the byte back as it was. A stop after the upload wrote it
// leaves the upload's byte: in the small protocol the module's acknowledges say it took that
// record.
TEST(ProgZolt, AStopAfterTheProtectTestPutsItsByteBackUnlessTheUploadWroteIt)
{
    struct Case {
        const char* what;
        bool small;
        long commands;  // the stop once the module took so many memory commands, or
        long written;   // ... wrote so many bytes
        bool upload_byte;
    };
    // The size query's two reads, the test's read, write and read back, then the records of
    // 256 bytes each: the byte lies in the third.
    const Case cases[] = {
        {"raw, after the read-back", false, 5, -1, false},
        {"small, after the read-back", true, 5, -1, false},
        {"raw, after the first record", false, 6, -1, false},
        {"small, after the first record", true, 6, -1, false},
        {"small, after the record with the byte", true, -1, 1 + 3 * 256, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoltProgRun run;
        run.source("main.zmc", SMALL_SOURCE + "COM3\r\nOBJECTFILE\r\n");
        FakeEepromConfig cfg;
        cfg.ident = ident_of(MODULE_ZOLT422_D);
        cfg.small = c.small;
        cfg.rate = c.small ? 115200 : 19200;
        cfg.interrupt_commands = c.commands;
        cfg.interrupt_after = c.written;
        cfg.blank = 0x5A;  // neither the test's complement nor the upload's byte
        FakeEeprom module(run.pty, cfg);

        EXPECT_EQ(run.compile({"main.zmc"}), EXIT_RUN_FAILED) << run.host.console;
        module.stop();
        EXPECT_THAT(run.host.console, HasSubstr("ERROR: programming interrupted (Ctrl-C) !"));
        const std::vector<std::string> commands = module.commands();
        ASSERT_GE(commands.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 5),
                  std::vector<std::string>({"ER", "ER", "ER", "EW", "ER"}));
        const std::string eeo = read_file(run.work.path + "/main.EEO");
        ASSERT_GT(eeo.size(), 0x0300u);
        ASSERT_NE(uint8_t(eeo[0x022F]), 0x5A) << "the upload's byte is the one put back";
        EXPECT_EQ(module.byte_at(0x022F), c.upload_byte ? uint8_t(eeo[0x022F]) : 0x5A);
        EXPECT_FALSE(module.closed());
    }
}

// A rate change the port fails for another reason than the rate is said as what happened, and
// the run fails: the port that has gone when it was to follow the module, and the port that
// cannot be set to the rate it took a moment before (the module, told the rate, no longer
// hears the port, which stays at the old one: the next question goes unanswered).
TEST(ProgZolt, ARateChangeThePortFailsToFollowIsSaidAndTheRunFails)
{
    for (const bool gone : {true, false}) {
        SCOPED_TRACE(gone ? "gone" : "I/O error");
        ZoltProgRun run;
        run.source("main.zmc", SMALL_SOURCE + "COM3\r\n");
        FakeEepromConfig cfg;
        cfg.ident = ident_of(MODULE_ZOLT422_D);  // raw at 115200: 19200 is asked for
        cfg.hang_up_at_rate = gone;
        FakeEeprom module(run.pty, cfg);
        run.fresh();
        int settings = 0;  // the port is set to 19200 to try it, then to follow the module
        if (!gone)
            run.port.dev.fails_rate = [&settings](int baud) {
                return baud == 19200 && ++settings == 2;
            };
        EXPECT_EQ(compiler_run(*run.ctx, {"main.zmc"}), EXIT_RUN_FAILED) << run.host.console;
        module.stop();
        if (gone) {
            EXPECT_THAT(run.host.console,
                        HasSubstr("\r\nERROR: COM3: the port has gone (adapter pulled out?) !"));
        } else {
            EXPECT_THAT(run.host.console,
                        HasSubstr("COM3: it is not possible to change baudrate to 19200 baud\r\n"
                                  "(cannot set 19200 baud: cannot set up " +
                                  run.pty.slave_path() + ": Input/output error)\r\n"));
            EXPECT_THAT(run.host.console,
                        HasSubstr("\r\nERROR: Zolt422-D on COM3 does not answer !\r\n"));
            EXPECT_EQ(module.rate(), 19200);
        }
        EXPECT_THAT(run.host.console, Not(HasSubstr("Ready:")));
        EXPECT_FALSE(com_is_open(run.port));
    }
}

// ---- An upload cut anywhere, and the next programming ----

// Ctrl-C while the file goes out, raw and in the small protocol, at several places: the stop
// drops what the line has not carried and completes the record the module was left in, so
// that the next run programs the module at once (a module inside a record would take the
// next run's probes for its data).
TEST(ProgZolt, AnUploadStoppedAnywhereLeavesTheModuleReadyForTheNextRun)
{
    // The module reads at its line's pace; a pseudo-terminal holds some 4 KB for it, which it
    // still takes after the stop. The next run starts once the module has taken it, or at
    // once: then the module answers its first probes only seconds later.
    struct Case {
        bool small;
        long after;
        bool at_once;
    };
    const Case cases[] = {{false, 300, false}, {false, 1500, false}, {true, 300, false},
                          {true, 2000, false}, {true, 4500, false},  {false, 1500, true},
                          {false, 4500, true}, {true, 2000, true}};
    for (const auto& [small, after, at_once] : cases) {
        SCOPED_TRACE(std::string(small ? "small" : "raw") + ", stopped after " +
                     std::to_string(after) + " bytes" + (at_once ? ", next run at once" : ""));
        ZoltProgRun run;
        run.source("main.zmc", SMALL_SOURCE + "COM3\r\nOBJECTFILE\r\n");
        FakeEepromConfig cfg;
        cfg.ident = ident_of(MODULE_ZOLT422_D);
        cfg.small = small;
        cfg.rate = small ? 115200 : 19200;
        cfg.pace_baud = cfg.rate;
        cfg.interrupt_after = after;
        FakeEeprom module(run.pty, cfg);

        EXPECT_EQ(run.compile({"main.zmc"}), EXIT_RUN_FAILED) << run.host.console;
        EXPECT_THAT(run.host.console, HasSubstr("ERROR: programming interrupted (Ctrl-C) !"));
        EXPECT_FALSE(module.closed());
        const std::string first_run = run.host.console;
        if (!at_once) {
            // Ready for whatever comes next: it answers the identification once it has taken
            // what the line held for it.
            PortConfig next = link_on_pty(LinkSetup{}, run.pty, run.ports);
            next.handshake = 0;
            next.protocol = small ? PROTOCOL_SMALL : PROTOCOL_RAW;
            next.timing = {100, 50, 50, 50, 50, 0, 0};
            ASSERT_TRUE(com_open(next, 3, cfg.rate));
            ModuleLink ml{.pc = &next};
            uint8_t reply[16];
            EXPECT_EQ(module_link_ask_identity(ml, reply, 20000), ID_LONG) << first_run;
            FakeClock quick;
            com_close(next);
        }
        EXPECT_EQ(run.compile({"main.zmc"}), EXIT_COMPILED) << first_run << run.host.console;
        module.stop();
        EXPECT_THAT(run.host.console, Not(HasSubstr("not found")));
        EXPECT_THAT(run.host.console, HasSubstr(small ? "64kB EEPROM, 115200 baud\r\n"
                                                      : "64kB EEPROM, 19200 baud\r\n"));
        const std::string eeo = read_file(run.work.path + "/main.EEO");
        EXPECT_EQ(module.memory_range(0, eeo.size()), bytes_of(eeo)) << first_run;
        EXPECT_TRUE(module.closed());
    }
}

// A programming right after another on the same line: the first waited until the line had
// carried its last byte (or the module answered after it), so it leaves the line free: its note
// says nothing is left to carry or complete, and the next run waits for nothing. Raw and in the
// small protocol, with and without the verify, on a module that takes the bytes at its rate.
TEST(ProgZolt, AProgrammingLeavesTheLineFreeForTheNext)
{
    struct Case {
        const char* what;
        bool small;
        const char* lines;
    };
    const Case cases[] = {
        {"raw", false, "COM3 19200\r\nAUTOSCAN 0\r\n"},
        {"raw, verify", false, "COM3 19200\r\nAUTOSCAN 0\r\nVERIFY\r\n"},
        {"small", true, "COM3\r\n"},
        {"small, verify", true, "COM3\r\nVERIFY\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoltProgRun run;
        run.source("main.zmc", SMALL_SOURCE + c.lines);
        FakeEepromConfig cfg;
        cfg.ident = ident_of(MODULE_ZOLT422_D);
        cfg.small = c.small;
        cfg.rate = cfg.pace_baud = c.small ? 115200 : 19200;
        FakeEeprom module(run.pty, cfg);
        for (int round = 1; round <= 2; ++round) {
            EXPECT_EQ(run.compile({"main.zmc"}), EXIT_COMPILED) << run.host.console;
            EXPECT_THAT(run.host.console, HasSubstr("Ready: "));
            EXPECT_THAT(run.host.console, Not(HasSubstr("the line still carries"))) << round;
            LineNote note;
            ASSERT_TRUE(line_note_load(run.port, note));
            EXPECT_LE(note.busy_until_ms, line_note_now_ms()) << round;
            EXPECT_TRUE(note.fill.empty()) << round;
        }
        module.stop();
        EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    }
}

// An upload an earlier program left cut (killed as it sent, its line gone): the module still
// takes data for the record it is in. The line's note says so; the programmer completes what
// the note names before its first probe and programs the module at the first run, raw and in
// the small protocol, wherever the cut lies.
TEST(ProgZolt, AModuleAnEarlierUploadWasCutInIsProgrammedAtTheFirstRun)
{
    enum Where { NUMBERS, ADDRESS, MODE, DATA, LATER };
    const std::pair<Where, const char*> cuts[] = {{NUMBERS, "in the head's numbers"},
                                                  {ADDRESS, "in a record's address"},
                                                  {MODE, "just after a record's mode letter"},
                                                  {DATA, "in a record's data"},
                                                  {LATER, "in a later record's data"}};
    for (const bool small : {false, true})
        for (const auto& [where, what] : cuts) {
            SCOPED_TRACE(std::string(small ? "small: " : "raw: ") + what);
            ZoltProgRun run;
            run.source("main.zmc", SMALL_SOURCE + "OBJECTFILE\r\n");
            ASSERT_EQ(run.compile({"main.zmc"}), EXIT_COMPILED) << run.host.console;
            const std::string eep = read_file(run.work.path + "/main.EEP");
            const std::string eeo = read_file(run.work.path + "/main.EEO");
            const size_t first = eep.find("\033&E");  // the first record's ESC '&'
            ASSERT_NE(first, std::string::npos);
            const size_t at = where == NUMBERS   ? eep.find("#BR1,") + 8
                              : where == ADDRESS ? first + 3
                              : where == MODE    ? first + 8
                              : where == DATA    ? first + 8 + 200
                                                 : first + 8 + 3000;
            FakeEepromConfig cfg;
            cfg.ident = ident_of(MODULE_ZOLT422_D);
            cfg.small = small;
            FakeEeprom module(run.pty, cfg);
            ASSERT_TRUE(
                prog_feed_cut(run.pty, run.ports, module, bytes_of(eep), at, cfg.rate, small));
            EXPECT_EQ(run.compile({"-c3", "main.EEP"}), EXIT_COMPILED) << run.host.console;
            module.stop();
            EXPECT_EQ(module.memory_range(0, eeo.size()), bytes_of(eeo));
            EXPECT_TRUE(module.closed());
        }
}

// A module that takes the probes late on a line that still carries what an earlier program
// left on it (its note says so): its answer to one rate's probe comes while a later rate is
// asked, and the answers to the later probes may follow. None of them is taken for the
// answer to the rate asked then or to a later question: the module is found at its own rate
// with its own memory, and programmed, raw and in the small protocol.
TEST(ProgZolt, ALateAnswerToAProbeIsNotTakenForALaterQuestionsAnswer)
{
    for (const bool small : {false, true})
        for (const bool all_rates : {false, true}) {
            // all_rates: every probe reaches the module whatever its rate (a pseudo-terminal
            // joined to a simulator), so each is answered, late.
            SCOPED_TRACE(std::string(small ? "small" : "raw") +
                         (all_rates ? ", every probe heard" : ", its own rate's only"));
            ZoltProgRun run;
            run.source("main.zmc", SMALL_SOURCE + "COM3\r\n");
            FakeEepromConfig cfg;
            cfg.ident = ident_of(MODULE_ZOLT422_D);
            cfg.small = small;
            cfg.memory = 32768;
            cfg.wake_ms = 1000;  // the probes at 115200, 57600 and 38400 have gone by then
            cfg.any_rate = all_rates;
            FakeEeprom module(run.pty, cfg);
            note_line_busy(run);
            EXPECT_EQ(run.compile({"main.zmc"}), EXIT_COMPILED) << run.host.console;
            module.stop();
            EXPECT_THAT(module.failures(), ::testing::IsEmpty());
            // Heard at every rate, it is found at the rate a probe it answered in time went at.
            EXPECT_THAT(run.host.console,
                        HasSubstr(all_rates ? "32kB EEPROM, " : "32kB EEPROM, 115200 baud\r\n"));
            EXPECT_THAT(run.host.console, Not(HasSubstr("write protected")));
            const std::string eeo = read_file(run.work.path + "/main.EEO");
            EXPECT_EQ(module.memory_range(0, eeo.size()), bytes_of(eeo)) << run.host.console;
            EXPECT_TRUE(module.closed());
        }
}

// A line where no module answers gets the scan and nothing else: the first frame, then at each
// rate from the fastest down ESC '?' and the first frame (70 bytes), and no fill.
TEST(ProgZolt, ALineWithoutAnAnsweringModuleGetsOnlyTheScan)
{
    ZoltProgRun run;
    run.source("main.zmc", SMALL_SOURCE + "COM3\r\n");
    FakeEepromConfig cfg;
    cfg.ident = ident_of(MODULE_ZOLT422_D);
    cfg.rate = 460800;  // beyond the scan: it hears the line and answers nothing
    FakeEeprom module(run.pty, cfg);
    EXPECT_EQ(run.compile({"main.zmc"}), EXIT_RUN_FAILED);
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("........ERROR: not found !"));
    const ProgrammerProfile& prog = zolt_programmer();
    const size_t frame = prog.first_frame.size();
    EXPECT_EQ(module.heard(), long(frame + 8 * (2 + frame)));
    EXPECT_EQ(module.heard(), 70);
    EXPECT_EQ(module.asked(), 0);
}

// A module found below the fastest rate on a line no earlier program left busy is asked once:
// the scan costs its probes and nothing more, whatever rates went unanswered.
TEST(ProgZolt, AModuleFoundAtALowerRateOnAQuietLineIsAskedOnce)
{
    for (const int rate : {9600}) {
        SCOPED_TRACE(rate);
        ZoltProgRun run;
        run.source("main.zmc", SMALL_SOURCE + "COM3\r\n");
        FakeEepromConfig cfg;
        cfg.ident = ident_of(MODULE_ZOLT422_D);
        cfg.rate = rate;
        FakeEeprom module(run.pty, cfg);
        EXPECT_EQ(run.compile({"main.zmc"}), EXIT_COMPILED) << run.host.console;
        module.stop();
        EXPECT_EQ(module.asked(), 1) << run.host.console;
        EXPECT_TRUE(module.closed());
    }
}

// ---- Direct programming of an upload file ----

TEST(ProgZolt, UploadFileNamedOnTheCommandLineIsProgrammedAsItIs)
{
    ZoltProgRun run;
    run.demo("");
    ASSERT_EQ(run.compile({"demo.lmc"}), EXIT_COMPILED) << run.host.console;
    const std::string eeo = read_file(run.work.path + "/demo.EEO");

    FakeEepromConfig cfg;
    cfg.ident = ident_of(MODULE_ZOLT418_C);
    FakeEeprom module(run.pty, cfg);
    // The header names the model cut short ("program Zolt418"): its row is still found.
    EXPECT_EQ(run.compile({"-c3", "demo.EEP"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    EXPECT_EQ(module.memory_range(0, eeo.size()), bytes_of(eeo));
    EXPECT_TRUE(module.closed());
    EXPECT_THAT(run.host.console, HasSubstr("connecting Zolt418-C on COM3"));
}

struct BadFileCase {
    const char* name;
    std::string bytes;
    const char* message;
};

void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(ProgBadFile, IsRefusedWithExitCode2)
{
    const BadFileCase& c = GetParam();
    ZoltProgRun run;
    run.source("x.eep", c.bytes);
    FakeEepromConfig cfg;
    cfg.ident = ident_of(MODULE_ZOLT422_D);
    FakeEeprom module(run.pty, cfg);
    EXPECT_EQ(run.compile({"-c3", "x.eep"}), EXIT_RUN_FAILED);
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr(c.message));
    EXPECT_EQ(module.written(), 0);
}

const std::string CLOSE_CMD("\x1B&E\0\0\0\0J", 8);

INSTANTIATE_TEST_SUITE_P(
    Files, ProgBadFile,
    ::testing::Values(BadFileCase{"NoProgramText", "#MS0;garbage" + CLOSE_CMD,
                                  "x.eep is not a valid EEPROM File for a Zolt !\r\n"},
                      BadFileCase{"UnknownModel", "\fprogram Zolt999-Q\r\n#TP10,$0;" + CLOSE_CMD,
                                  "x.eep is not a valid EEPROM File for a Zolt !\r\n"},
                      BadFileCase{"AmbiguousCutName", "\fprogram Zolt4\r\n#TP10,$0;" + CLOSE_CMD,
                                  "x.eep is not a valid EEPROM File for a Zolt !\r\n"},
                      BadFileCase{
                          "NoCloseCommand", "\fprogram Zolt422-D\r\n#TP10,$0;#BR1,0,26,159,39,0,1;",
                          "ERROR: x.eep does not end with the close command, not sent !\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgZolt, MissingFileIsReported)
{
    ZoltProgRun run;
    EXPECT_EQ(run.compile({"-c3", "gone.EEP"}), EXIT_RUN_FAILED);
    EXPECT_THAT(run.host.console, HasSubstr("Cannot open file gone.EEP !\r\n"));
}

// ---- Header facts and model rows ----

TEST(ProgFile, ReadsTheHeaderFacts)
{
    const std::string head =
        "#MS0;#DL#TE#TC0;\fprogram Zolt436-D\r\n\033ZTT#TP3634,$1A2B;#BR1,0,20,239,35,0,14,1,4;"
        "#BR2,0,20,239,35,0,14,1,4;\033&EI2C\xA0"
        "A#TP1,6;\033ZTto 64k EEP I2C-address: $A0";
    const std::string file = head + std::string(100, 'x') + CLOSE_CMD;
    ProgFileFacts f;
    ASSERT_TRUE(prog_read_facts(bytes_of(file), zolt_programmer().close_command, f));
    EXPECT_EQ(f.model, "Zolt436-D");
    EXPECT_TRUE(f.closed);
    EXPECT_EQ(f.size_needed, 3634);
    EXPECT_EQ(f.check, 0x1A2Bu);
    EXPECT_THAT(std::vector<int32_t>(f.bar, f.bar + 6),
                ::testing::ElementsAre(0, 20, 239, 35, 0, 14));
    EXPECT_EQ(f.i2c_address, 0xA0);
    EXPECT_EQ(f.i2c_size_kb, 64);

    // Only the first 200 bytes are the header; the file is cut before its close command.
    const std::string late = std::string(200, ' ') + "program Zolt436-D";
    EXPECT_FALSE(prog_read_facts(bytes_of(late), zolt_programmer().close_command, f));
    ASSERT_TRUE(prog_read_facts(bytes_of("program Zolt422-D"), zolt_programmer().close_command, f));
    EXPECT_FALSE(f.closed);
    EXPECT_EQ(f.size_needed, 0);
}

TEST(ProgFile, ModelRowFromTheHeader)
{
    const std::vector<ModuleInfo> rows = module_table(ZOLT_TABLE);
    const std::pair<const char*, int> cases[] = {
        {"Zolt418-C", MODULE_ZOLT418_C},
        {"Zolt418", MODULE_ZOLT418_C},
        {"zolt436-d", MODULE_ZOLT436_D},
        {"Gryfon34-R", MODULE_GRYFON34_R},
        {"Zolt4", -1},
        {"Zol", -1},
        {"Wexo406-C", -1},
        {"", -1},
    };
    for (const auto& [model, row] : cases)
        EXPECT_EQ(prog_model_row(rows, model), row) << model;
}

// A module an earlier upload was cut in may wait for the rest of the longest record the
// family's upload files hold: that of the largest image, whose blocks are the largest.
TEST(ProgFile, TheLongestRecordIsTheLargestImagesBlock)
{
    EXPECT_EQ(zolt_programmer().longest_record,
              upload_block_size(int64_t(zolt_profile().image_size), zolt_upload_format()));
}

// ---- Modules that are programmed ----

struct GoodCase {
    const char* name;
    const char* source;
    FakeEepromConfig config;
    const char* message;
    bool protect_test;  // the write-protect test writes one byte before the file
};

void PrintTo(const GoodCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(ProgGood, IsProgrammedAndVerified)
{
    const GoodCase& c = GetParam();
    ZoltProgRun run;
    run.source("main.zmc", std::string(c.source) +
                               "OBJECTFILE\r\nVERIFY\r\nCOM3\r\nMACRO 1\r\n#ZL 1,2,'Text'\r\n");
    FakeEeprom module(run.pty, c.config);
    EXPECT_EQ(run.compile({"main.zmc"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    const std::string eeo = read_file(run.work.path + "/main.EEO");
    EXPECT_EQ(module.memory_range(0, eeo.size()), bytes_of(eeo));
    EXPECT_THAT(run.host.console, HasSubstr(c.message));
    EXPECT_EQ(module.written(), long(eeo.size()) + (c.protect_test ? 1 : 0));
}

FakeEepromConfig module_of(int row, void (*set)(FakeEepromConfig&) = nullptr)
{
    FakeEepromConfig c;
    c.ident = ident_of(row);
    if (set)
        set(c);
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ProgGood,
    ::testing::Values(
        // Mounted turned by 90 degrees: it reports 128 x 240 for a 240 x 128 row.
        GoodCase{"Turned", "ZOLT436-D 'T'\r\n", with([](FakeEepromConfig& c) {
                     c.ident = fake_ident_long(128, 240, 'H', 1, 'B');
                 }),
                 "found: Zolt436-D 128x240, monochrome, 64kB EEPROM, 115200 baud\r\n", true},
        // Answers at 0 but not at 0x8000.
        GoodCase{"HalfMemory", "ZOLT422-D 'T'\r\n",
                 module_of(MODULE_ZOLT422_D, [](FakeEepromConfig& c) { c.memory = 32768; }),
                 "found: Zolt422-D 160x104, monochrome, 32kB EEPROM, 115200 baud\r\n", true},
        // The label module has no write-protect test.
        GoodCase{"Gryfon", "GRYFON34-R 'T'\r\n", module_of(MODULE_GRYFON34_R),
                 "found: Gryfon34-R 172x72, 4-gray levels, 64kB EEPROM", false},
        GoodCase{"Rs485", "ZOLT422-D 'T'\r\nRS485ADR 5\r\n", module_of(MODULE_ZOLT422_D),
                 "\r\nconnecting Zolt422-D with RS485 address 5 on COM3\r\n", true},
        GoodCase{"SmallProtocolFixedRate", "ZOLT422-D 'T'\r\nAUTOSCAN 0\r\n",
                 module_of(MODULE_ZOLT422_D,
                           [](FakeEepromConfig& c) {
                               c.small = true;
                               c.rate = 9600;
                           }),
                 "found: Zolt422-D 160x104, monochrome, Smallprotokoll, 64kB EEPROM\r\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgZolt, ProgressOnATerminalIsOneUpdatingLine)
{
    ZoltProgRun run;
    run.source("main.zmc", SMALL_SOURCE + "COM3\r\n");
    FakeEepromConfig cfg;
    cfg.ident = ident_of(MODULE_ZOLT422_D);
    FakeEeprom module(run.pty, cfg);
    run.progress_terminal = 1;
    run.fresh();
    EXPECT_EQ(compiler_run(*run.ctx, {"main.zmc"}), EXIT_COMPILED) << run.host.console;
    module.stop();
    // The percentages follow the line (19 200 baud here): many steps, rising, on one line.
    const std::string& out = run.host.console;
    const size_t from = out.find("\r  0%"), to = out.find("\r100% Ok\r\n");
    ASSERT_NE(from, std::string::npos) << out;
    ASSERT_NE(to, std::string::npos) << out;
    const std::string line = out.substr(from, to - from);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    int last = -1, steps = 0;
    for (size_t at = line.find('\r'); at != std::string::npos; at = line.find('\r', at + 1)) {
        const int pct = std::atoi(line.c_str() + at + 1);
        EXPECT_GT(pct, last) << line;
        last = pct;
        ++steps;
    }
    EXPECT_GT(steps, 10) << line;
}
