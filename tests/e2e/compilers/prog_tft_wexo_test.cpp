// Programming ZoltTFT and Wexo modules over a pseudo-terminal with a memory module at the far
// end: upload files written here (head, records, closing record) go in raw bytes or in the
// small protocol, are read back and checked; the ways a run fails; the Wexo link's frames;
// the touch-firmware file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "frontend/compile_driver.h"
#include "frontend/prog_upload.h"
#include "eventually.h"
#include "golden.h"
#include "logged_run.h"
#include "platform/clock.h"
#include "platform/text_format.h"
#include "support/prog_files.h"
#include "seriallink/com_link.h"
#include "platform/crc16.h"
#include "seriallink/proto_link.h"
#include "zolttft/tft_outputs.h"
#include "zolttft/tft_prog.h"
#include "zolttft/tft_profile.h"
#include "wexo/wexo_outputs.h"
#include "wexo/wexo_prog.h"
#include "wexo/wexo_profile.h"
#include "wexo/wexo_touch.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Waits short where the module answers at once, generous where a loaded machine could make
// it late (a silent module costs the whole wait, so few tests have one).
ProgTiming quick_timing()
{
    ProgTiming t;
    t.first_frame_wait = 1;
    t.switch_wait = 1;
    t.probe_flush = 1;
    t.probe_read = 100;  // the program's own: a module is given the whole time to answer
    t.answer_rest = 50;
    t.small_wait = 2;
    t.size_read = 100;
    t.size_small_wait = 3;
    t.protect_read = 100;
    t.protect_small_wait = 3;
    t.protect_write_wait = 1;
    t.protect_second_wait = 100;
    t.prelude_wait = 1;
    t.baud_wait = 5;
    t.baud_module_wait = 30;  // the module reads its rate command before the line switches
    t.last_answer = 5;
    t.room_sleep_ms = 1;
    t.verify_pause_ms = 0;
    t.verify_read = 100;
    t.identify_retries = 2;
    t.program_retries = 3;
    return t;
}

// A programming run of an upload file on COM3, which is the pty.
struct ProgRun {
    TempDir work;
    PtyPair pty;
    PtyTempDir ports;
    CapturedHost host;
    PortConfig port;
    ProgTiming timing = quick_timing();
    std::unique_ptr<CompileContext> ctx;

    ProgRun(const CompilerProfile& compiler, const ProgrammerProfile& prog)
    {
        port = link_on_pty(prog.link, pty, ports);
        port.timing = {.ack_wait = 30, .small_header = 30, .small_data = 30};
        HostIO io = host.io(work.path);
        io.prog_port = &port;
        io.prog_timing = &timing;
        io.progress_terminal = 0;
        ctx = std::make_unique<CompileContext>(compiler, std::move(io));
        ctx->options.port = 3;
    }
    ProgResult program(const ProgrammerProfile& prog, const Bytes& file)
    {
        golden_write_file(work.path + "/up.bin", std::string(file.begin(), file.end()));
        return prog_upload(*ctx, prog, "up.bin");
    }
};

// The memory commands in order, as one text: "DW DW DR DJ".
std::string commands_of(const FakeEeprom& module)
{
    std::string out;
    for (const std::string& c : module.commands())
        out += (out.empty() ? "" : " ") + c;
    return out;
}

// True when the closing command came once, and after the last read.
bool closed_after_reads(const FakeEeprom& module, char letter)
{
    const std::vector<std::string> c = module.commands();
    const std::string close = std::string(1, letter) + 'J';
    return std::count(c.begin(), c.end(), close) == 1 && !c.empty() && c.back() == close &&
           c.size() >= 2 && c[c.size() - 2].back() == 'R';
}

}  // namespace

// ---- Program and verify, byte-exact ----

struct ByteExactCase {
    const char* name;
    bool wexo;
    bool small;
    bool touch;         // Wexo: the file carries a touch-firmware block
    const char* found;  // in the console
};

void PrintTo(const ByteExactCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgByteExact : public ::testing::TestWithParam<ByteExactCase> {};

TEST_P(ProgByteExact, MemoryEqualsTheImageAndTheRestartFollowsTheVerify)
{
    const ByteExactCase& c = GetParam();
    const ProgrammerProfile prog = c.wexo ? wexo_programmer() : tft_programmer();
    ProgRun run(c.wexo ? wexo_rows_profile() : zolttft_profile(), prog);
    run.ctx->options.verify = 1;
    FakeEepromConfig cfg = c.wexo ? wexo_module() : tft_module(320, 240);
    cfg.small = c.small;
    FakeEeprom module(run.pty, cfg);

    Bytes file;
    if (c.wexo) {
        WexoFile w{.image = image_bytes(WEXO_SYSTEM_AREA + 2044, 1), .touch = c.touch};
        file = w.bytes();
    } else {
        TftFile t{.d = image_bytes(0x700, 2), .x = image_bytes(0x100, 3)};
        file = t.bytes();
    }
    const ProgResult result = run.program(prog, file);
    module.stop();
    EXPECT_TRUE(result.ok()) << run.host.console;
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    EXPECT_THAT(run.host.console, HasSubstr(c.found));
    EXPECT_THAT(run.host.console, HasSubstr("Verify:"));
    EXPECT_THAT(run.host.console, HasSubstr("Ready: Zolt is programed"));
    if (c.wexo) {
        const Bytes image = image_bytes(WEXO_SYSTEM_AREA + 2044, 1);
        EXPECT_EQ(module.memory_range(0, image.size()), image);
        EXPECT_TRUE(closed_after_reads(module, 'E')) << commands_of(module);
    } else {
        EXPECT_EQ(module.memory_range(0, 0x700), image_bytes(0x700, 2));
        EXPECT_EQ(module.memory_range(0x8000, 0x100), image_bytes(0x100, 3));
        EXPECT_TRUE(closed_after_reads(module, 'D')) << commands_of(module);
    }
    EXPECT_FALSE(com_is_open(run.port));
}

INSTANTIATE_TEST_SUITE_P(
    Links, ProgByteExact,
    ::testing::Values(
        // Scanned from 230400: found at 115200, too fast for raw bytes, told 57600.
        ByteExactCase{"TftRaw", false, false, false,
                      "found: ZoltTFT61-R 320x240, color, 64kB FLASH, 115200 baud\r\n"
                      "115200 baud is not possible without Smallprotokoll\r\n"
                      "program file up.bin with 57600 baud\r\n"},
        ByteExactCase{"TftSmall", false, true, false,
                      "color, Smallprotokoll, 64kB FLASH, 115200 baud\r\nprogram file up.bin\r\n"},
        // The EEPROM probe at 32 kB stays silent: 32 kB.
        ByteExactCase{"Wexo", true, true, false,
                      "found: Wexo418-C 128x64, monochrome, Smallprotokoll, 32kB EEPROM, "
                      "115200 baud\r\n"},
        // A file given to program as it is, with the touch-firmware block before its head.
        ByteExactCase{"WexoTouchBlock", true, true, true,
                      "Ready: Zolt is programed,  8188 bytes "
                      "used, 24580 bytes free\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgTft, SmallProtocolSendsTheParameterFrameAndFramesOf255)
{
    ProgRun run(zolttft_profile(), tft_programmer());
    FakeEepromConfig cfg = tft_module(320, 240);
    cfg.small = true;
    FakeEeprom module(run.pty, cfg);
    TftFile t{.d = image_bytes(0x900, 4)};
    EXPECT_TRUE(run.program(tft_programmer(), t.bytes()).ok()) << run.host.console;
    module.stop();
    EXPECT_EQ(module.packet_setting(), hex("44 80 0A"));
    const std::vector<size_t> sizes = module.frame_sizes();
    EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), 255u);
    EXPECT_EQ(module.memory_range(0, 0x900), image_bytes(0x900, 4));
}

TEST(ProgTft, ModuleAt9600IsFoundAfterSixDots)
{
    ProgRun run(zolttft_profile(), tft_programmer());
    FakeEepromConfig cfg = tft_module(320, 240);
    cfg.rate = 9600;
    FakeEeprom module(run.pty, cfg);
    TftFile t{.d = image_bytes(0x600, 5)};
    EXPECT_TRUE(run.program(tft_programmer(), t.bytes()).ok()) << run.host.console;
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("\r\n......\r\nfound: ZoltTFT61-R 320x240, color, "
                                            "64kB FLASH, 9600 baud\r\nprogram file up.bin\r\n"));
    EXPECT_EQ(module.memory_range(0, 0x600), image_bytes(0x600, 5));
}

TEST(ProgTft, LargeRawModuleAskedFor115200IsProgrammedAt19200)
{
    ProgRun run(zolttft_profile(), tft_programmer());
    run.ctx->options.baud_rate = 115200;
    FakeEepromConfig cfg = tft_module(640, 480);  // ZoltTFT68-R
    cfg.rate = 57600;
    FakeEeprom module(run.pty, cfg);
    TftFile t{.d = image_bytes(0x600, 6), .model = "ZoltTFT68-R"};
    EXPECT_TRUE(run.program(tft_programmer(), t.bytes()).ok()) << run.host.console;
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("115200 baud is not possible without Smallprotokoll\r\n"
                                            "program file up.bin with 19200 baud\r\n"));
    EXPECT_EQ(module.rate(), 19200);
    EXPECT_EQ(module.memory_range(0, 0x600), image_bytes(0x600, 6));
}

TEST(ProgTft, WriteProtectTestLeavesTheLastFlashByteComplemented)
{
    ProgRun run(zolttft_profile(), tft_programmer());
    FakeEepromConfig cfg = tft_module(320, 240);
    FakeEeprom module(run.pty, cfg);
    TftFile t{.d = image_bytes(0x600, 7)};
    EXPECT_TRUE(run.program(tft_programmer(), t.bytes()).ok()) << run.host.console;
    module.stop();
    EXPECT_EQ(module.byte_at(64 * 1024 - 1), 0x00);                          // was 0xFF
    EXPECT_THAT(commands_of(module), ::testing::StartsWith("DR DR DW DR"));  // size, then test
}

// A flash that keeps its byte is tested a second time with the second wait; each read-back
// comes only after its whole wait from the write (the times at which the bytes crossed the
// line, a lower bound that no load shortens).
TEST(ProgTft, ProtectedFlashIsTestedTwiceEachReadBackAfterItsWholeWait)
{
    ProgRun run(zolttft_profile(), tft_programmer());
    run.timing.protect_write_wait = 20;
    run.timing.protect_second_wait = 40;
    FakeEepromConfig cfg = tft_module(320, 240);
    cfg.protect = true;
    FakeEeprom module(run.pty, cfg);
    TftFile t{.d = image_bytes(0x600, 7)};
    EXPECT_EQ(run.program(tft_programmer(), t.bytes()).status, ProgStatus::PROTECTED);
    module.stop();
    EXPECT_EQ(commands_of(module), "DR DR DW DR DR DW DR");  // size, then two tests
    const std::vector<int64_t> at = module.command_times();
    ASSERT_EQ(at.size(), 7u);
    EXPECT_GE(at[3] - at[2], 20 * 10);
    EXPECT_GE(at[6] - at[5], 40 * 10);
}

// ---- Failures ----

struct FailCase {
    const char* name;
    bool wexo;
    void (*module)(FakeEepromConfig&);
    Bytes (*file)();
    const char* message;
    ProgStatus status;
    void (*timing)(ProgTiming&) = nullptr;  // changes to the quick waits
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(ProgFails, WithItsMessageAndNoSuccess)
{
    const FailCase& c = GetParam();
    const ProgrammerProfile prog = c.wexo ? wexo_programmer() : tft_programmer();
    ProgRun run(c.wexo ? wexo_rows_profile() : zolttft_profile(), prog);
    run.ctx->options.verify = 1;
    if (c.timing)
        c.timing(run.timing);
    FakeEepromConfig cfg = c.wexo ? wexo_module() : tft_module(320, 240);
    c.module(cfg);
    FakeEeprom module(run.pty, cfg);
    const ProgResult result = run.program(prog, c.file());
    module.stop();
    EXPECT_EQ(result.status, c.status) << run.host.console;
    EXPECT_THAT(run.host.console, HasSubstr(c.message));
    EXPECT_THAT(run.host.console, Not(HasSubstr("Ready:")));
    EXPECT_FALSE(module.closed());  // never restarted over a failure
    EXPECT_FALSE(com_is_open(run.port));
}

Bytes tft_small_file()
{
    return TftFile{.d = image_bytes(0x800, 8), .x = image_bytes(0x100, 9)}.bytes();
}

Bytes tft_flash_sized_file()
{
    return TftFile{.d = image_bytes(64 * 1024, 10), .x = {}, .x_start = 0x10000}.bytes();
}

// The areas are small, but the X area lies at 0x8000: the module needs more than 32 kB.
Bytes tft_far_x_file()
{
    return TftFile{.d = image_bytes(0x600, 11), .x = image_bytes(0x100, 12)}.bytes();
}

Bytes wexo_small_file()
{
    return WexoFile{.image = image_bytes(WEXO_SYSTEM_AREA + 2044, 13)}.bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgFails,
    ::testing::Values(
        FailCase{"RawAnswerIs320x128", false,
                 [](FakeEepromConfig& c) { c.ident = hex("41 80 48"); }, tft_small_file,
                 "ERROR: Unknown Module!\r\n(320x128 with 2 colors)\r\n", ProgStatus::WRONG_MODULE},
        FailCase{"ImageEqualToTheFlash", false, [](FakeEepromConfig&) {}, tft_flash_sized_file,
                 "ERROR: not enough DATA-FLASH Memory !  (65536 bytes are needed)\r\n",
                 ProgStatus::NO_ROOM},
        FailCase{"SecondAreaBeyondTheFlash", false,
                 [](FakeEepromConfig& c) { c.memory = 32 * 1024; }, tft_far_x_file,
                 "ERROR: not enough DATA-FLASH Memory !  (33024 bytes are needed)\r\n",
                 ProgStatus::NO_ROOM},
        FailCase{"WriteProtected", false, [](FakeEepromConfig& c) { c.protect = true; },
                 tft_small_file, "ERROR: ZoltTFT61-R is write protected !\r\n",
                 ProgStatus::PROTECTED},
        FailCase{"CorruptedByteInTheSecondArea", false,
                 [](FakeEepromConfig& c) { c.corrupt_at = 0x8010; }, tft_small_file,
                 "\r\nERROR during verify at $8010\r\n", ProgStatus::VERIFY_FAILED},
        FailCase{"TftRefusedWrite", false, [](FakeEepromConfig& c) { c.refuse_at = 0x400; },
                 tft_small_file, "ERROR: Cannot program DATA-FLASH at filepos",
                 ProgStatus::SEND_FAILED},
        FailCase{"WexoWithoutSmallProtocol", true, [](FakeEepromConfig& c) { c.small = false; },
                 wexo_small_file, "it is not possible to programm without Smallprotokoll\r\n",
                 ProgStatus::RATE_FAILED},
        FailCase{"WexoCorruptedByteInTheDataArea", true,
                 [](FakeEepromConfig& c) { c.corrupt_at = 7000; }, wexo_small_file,
                 "\r\nERROR during verify at $1B58\r\n", ProgStatus::VERIFY_FAILED},
        FailCase{"WexoRefusedWrite", true, [](FakeEepromConfig& c) { c.refuse_at = 7000; },
                 wexo_small_file, "ERROR: Cannot program EEPROM at filepos",
                 ProgStatus::SEND_FAILED},
        // A protected EEPROM is refused before anything is sent.
        FailCase{"WexoWriteProtected", true, [](FakeEepromConfig& c) { c.protect = true; },
                 wexo_small_file, "ERROR: Wexo418-C is write protected !\r\n",
                 ProgStatus::PROTECTED},
        FailCase{"WexoEepromTooSmall", true, [](FakeEepromConfig& c) { c.memory = 6144; },
                 wexo_small_file, "ERROR: not enough EEPROM Memory !  (8188 bytes are needed)",
                 ProgStatus::NO_ROOM},
        // A module at 9600 still starting up answers the wake frame late, well within the
        // wait after it: the answer is dropped there, not taken for the probe's at 115200,
        // and the module is found at its rate.
        FailCase{"WexoEepromTooSmallAnswersTheWakeFrameLate", true,
                 [](FakeEepromConfig& c) {
                     c.memory = 6144;
                     c.rate = 9600;
                     c.wake_ms = 200;
                 },
                 wexo_small_file,
                 "Smallprotokoll, 0kB EEPROM, 9600 baud\r\nERROR: not enough EEPROM Memory !  "
                 "(8188 bytes are needed)",
                 ProgStatus::NO_ROOM, [](ProgTiming& t) { t.first_frame_wait = 100; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A fixed rate (AUTOSCAN off) is looked for among the rates up to 230400: a module at 460800
// is not found, whatever it answers.
TEST(ProgTft, FixedRateOf460800FindsNoModule)
{
    const struct {
        int rate;
        ProgStatus status;
        const char* shown;
    } cases[] = {
        {230400, ProgStatus::PROGRAMMED,
         "found: ZoltTFT61-R 320x240, color, Smallprotokoll, 64kB "
         "FLASH\r\nprogram file up.bin\r\n"},
        {460800, ProgStatus::NOT_FOUND, "on COM3 with 460800 baud\r\nERROR: not found !\r\n"},
    };
    for (const auto& c : cases) {
        ProgRun run(zolttft_profile(), tft_programmer());
        run.ctx->options.autoscan = 0;
        run.ctx->options.baud_rate = c.rate;
        FakeEepromConfig cfg = tft_module(320, 240);
        cfg.small = true;
        cfg.rate = c.rate;
        FakeEeprom module(run.pty, cfg);
        const ProgResult result = run.program(tft_programmer(), tft_small_file());
        module.stop();
        EXPECT_EQ(result.status, c.status) << c.rate << run.host.console;
        EXPECT_THAT(run.host.console, HasSubstr(c.shown)) << c.rate;
        EXPECT_EQ(module.closed(), c.status == ProgStatus::PROGRAMMED) << c.rate;
    }
}

// No rate answers the scan (a module at 460800 is beyond it): the ZoltTFT's nine dots end
// their line before the message (console and editor). Wexo keeps the message
// behind its dots.
TEST(ProgScan, NoRateAnsweringEndsTheDotsLineOnTheZoltTft)
{
    const struct {
        bool wexo;
        const char* shown;
    } cases[] = {
        {false, ".........\r\nERROR: not found !\r\n"},
        {true, "........ERROR: not found !\r\n"},
    };
    for (const auto& c : cases) {
        const ProgrammerProfile prog = c.wexo ? wexo_programmer() : tft_programmer();
        ProgRun run(c.wexo ? wexo_rows_profile() : zolttft_profile(), prog);
        FakeEepromConfig cfg = c.wexo ? wexo_module() : tft_module(320, 240);
        cfg.rate = 460800;  // it hears the line and answers nothing
        FakeEeprom module(run.pty, cfg);
        const ProgResult result = run.program(prog, c.wexo ? wexo_small_file() : tft_small_file());
        module.stop();
        EXPECT_EQ(result.status, ProgStatus::NOT_FOUND) << run.host.console;
        EXPECT_THAT(run.host.console, HasSubstr(c.shown)) << c.wexo;
    }
}

TEST(ProgTft, ProgramOnlyRunThatLosesTheModuleExitsWith2)
{
    ProgRun run(zolttft_profile(), tft_programmer());
    FakeEepromConfig cfg = tft_module(320, 240);
    cfg.hang_up_after = 0x900 - 9;
    FakeEeprom module(run.pty, cfg);
    const Bytes file = tft_small_file();
    golden_write_file(run.work.path + "/up.DF", std::string(file.begin(), file.end()));
    EXPECT_EQ(compiler_run(*run.ctx, {"-c3", "up.DF"}), EXIT_RUN_FAILED);
    module.stop();
    EXPECT_THAT(run.host.console, HasSubstr("\r\nERROR: COM3: the port has gone"));
    EXPECT_THAT(run.host.console, Not(HasSubstr("Ready:")));
}

// ---- A module an earlier upload left inside a record ----

// An upload another program sent at a low rate was cut in its first record (the program
// killed, its line gone): the module, paced at its rate and deaf to any other, still takes
// data for that record. The line's note is all that is left of the send; the next programming
// completes what it names at the note's rate, then finds the module by the plain scan and
// programs it at the first run.
TEST(ProgCutEarlier, AModuleLeftInARecordAtALowRateIsProgrammedAtTheFirstRun)
{
    const struct {
        const char* name;
        bool wexo;
        bool small;
        int rate;
    } cases[] = {
        {"ZoltTFT raw at 1200", false, false, 1200},
        {"ZoltTFT small at 2400", false, true, 2400},
        {"Wexo small at 1200", true, true, 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgrammerProfile prog = c.wexo ? wexo_programmer() : tft_programmer();
        ProgRun run(c.wexo ? wexo_rows_profile() : zolttft_profile(), prog);
        FakeEepromConfig cfg = c.wexo ? wexo_module() : tft_module(320, 240);
        cfg.small = c.small;
        cfg.rate = c.rate;
        cfg.pace_baud = c.rate;
        FakeEeprom module(run.pty, cfg);

        const Bytes image = image_bytes(0x200, 7);
        const Bytes file = c.wexo ? WexoFile{.image = image}.bytes() : TftFile{.d = image}.bytes();
        // 64 bytes into the first record's data.
        const auto data = std::search(file.begin(), file.end(), image.begin(), image.begin() + 16);
        ASSERT_NE(data, file.end());
        const size_t at = size_t(data - file.begin()) + 64;
        {
            PortConfig feed = link_on_pty(LinkSetup{}, run.pty, run.ports);
            feed.handshake = 0;
            feed.protocol = c.small ? PROTOCOL_SMALL : PROTOCOL_RAW;
            ASSERT_TRUE(com_open(feed, 3, c.rate));
            ModuleLink ml{.pc = &feed};
            {
                SendTally killed(ml, file);
                for (size_t sent = 0; sent < at;) {
                    const size_t n = std::min<size_t>(48, at - sent);
                    killed.going(n);
                    ASSERT_TRUE(module_link_send(ml, std::span(file).subspan(sent, n)));
                    killed.went(n);
                    sent += n;
                }
            }
            ASSERT_TRUE(
                eventually([&] { return module.heard() >= long(at); }, std::chrono::seconds(60)));
            FakeClock quick;
            com_close(feed);
        }
        ASSERT_LT(module.written(), long(image.size()));

        const ProgResult result = run.program(prog, file);
        module.stop();
        EXPECT_TRUE(result.ok()) << run.host.console;
        EXPECT_THAT(run.host.console, Not(HasSubstr("not found")));
        EXPECT_THAT(run.host.console, HasSubstr(text_format("%d baud", c.rate)));
        EXPECT_EQ(module.memory_range(0, image.size()), image) << run.host.console;
        EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    }
}

// ---- The longest record ----

// A module an earlier upload was cut in may wait for the rest of the longest record the
// family's upload files hold: the longest of the upload file each compiler writes for its
// largest image.
TEST(ProgLongestRecord, IsTheLongestRecordOfTheLargestImagesUploadFile)
{
    auto longest = [](const UploadFile& file) {
        uint32_t most = 0;
        for (const UploadRecord& r : file.records)
            most = std::max(most, r.length);
        return int(most);
    };
    CapturedHost host;
    TempDir work;
    {
        CompileContext ctx(zolttft_profile(), host.io(work.path));
        ASSERT_EQ(zolttft_profile().image_size, size_t(TFT_IMAGE_LIMIT));
        const FinishedImage largest{
            .length = TFT_IMAGE_LIMIT, .first_length = TFT_IMAGE_LIMIT, .total = TFT_IMAGE_LIMIT};
        EXPECT_EQ(tft_programmer().longest_record, longest(tft_upload_file(ctx, largest)));
    }
    {
        CompileContext ctx(wexo_profile(), host.io(work.path));
        ASSERT_EQ(wexo_profile().image_size, WEXO_IMAGE_SIZE);
        const FinishedImage largest{.length = int32_t(WEXO_IMAGE_SIZE)};
        EXPECT_EQ(wexo_programmer().longest_record, longest(wexo_upload_file(ctx, largest)));
    }
}

// ---- The Wexo link ----

TEST(ProgWexo, ChunksFollowTheModulesPacketAndItsTimeOutIsHalfTimeout)
{
    const ProgrammerProfile prog = wexo_programmer(40);
    ProgRun run(wexo_rows_profile(), prog);
    FakeEepromConfig cfg = wexo_module();
    cfg.packet = 64;
    FakeEeprom module(run.pty, cfg);
    EXPECT_TRUE(run.program(prog, wexo_small_file()).ok()) << run.host.console;
    module.stop();
    EXPECT_EQ(module.packet_setting(), hex("44 40 14"));  // 'D' 64, 40 / 2
    const std::vector<size_t> sizes = module.frame_sizes();
    EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), 63u);
    EXPECT_GE(std::count(sizes.begin(), sizes.end(), 63u), long(wexo_small_file().size() / 63));
}

TEST(ProgWexo, FramesOfTheLinkBuild)
{
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(wexo_programmer().link, pty, dir);
    pc.timing.ack_wait = 100;  // the module thread may be held off a loaded machine for a while
    ASSERT_TRUE(com_open(pc, 3, 115200)) << com_last_error(pc);
    FakeModule module(
        pty, ModuleScript().expect(hex("11 03 1B 5A 54 DD")).reply(hex("06")).expect_silence(200));
    EXPECT_TRUE(proto_small_send(pc, SP_DC1, hex("1B 5A 54")));
    pc.retries = 0;  // nothing is sent
    EXPECT_FALSE(proto_small_send(pc, SP_DC1, hex("1B 5A 54")));
    EXPECT_THAT(module.finish(), ::testing::IsEmpty());
    FakeClock quick;
    com_close(pc);
}

TEST(ProgWexo, ReplyTimeoutOutsideItsRangeIs100)
{
    const std::pair<int, int> cases[] = {{0, 100}, {300, 100}, {-5, 100},
                                         {1, 1},   {255, 255}, {30, 30}};
    for (const auto& [given, used] : cases)
        EXPECT_EQ(wexo_reply_timeout(given), used) << given;
    EXPECT_EQ(wexo_programmer(0).reply_timeout, 100);
    EXPECT_EQ(wexo_programmer(0).link.timing.small_header, 100);
}

// ---- The touch-firmware file ----

TEST(TouchFirmware, OnlyExactly239ValuesInOneLineAreAccepted)
{
    std::string good;
    for (int i = 0; i < 239; ++i)
        good += text_format(i ? ",0x%02x" : "0x%02x", (i * 13) & 0xFF);
    ASSERT_EQ(good.size(), TOUCH_FILE_SIZE);
    TouchFirmware fw{};
    ASSERT_TRUE(touch_parse(text_bytes(good), fw));
    EXPECT_EQ(fw[1], 13);
    EXPECT_EQ(fw[238], (238 * 13) & 0xFF);

    std::string bad_digit = good, bad_prefix = good, bad_comma = good;
    bad_digit[5 * 7 + 3] = 'g';
    bad_prefix[5 * 9 + 1] = 'X';
    bad_comma[5 * 3 + 4] = ';';
    const std::pair<const char*, std::string> refused[] = {
        {"line end", good + "\r\n"},
        {"one byte more", good + " "},
        {"one byte less", good.substr(1)},
        {"not a digit", bad_digit},
        {"not 0x", bad_prefix},
        {"not a comma", bad_comma},
    };
    for (const auto& [why, text] : refused)
        EXPECT_FALSE(touch_parse(text_bytes(text), fw)) << why;
}

TEST(TouchFirmware, BlockIsIntroFirmwareReadyAndTheHeadIsFoundBehindIt)
{
    TouchFirmware fw{};
    fw.fill(0xA5);
    const Bytes block = touch_block(fw);
    ASSERT_EQ(block.size(), 271u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 27),
              text_bytes("UPDATE Touch Firmware\r\n#&CF"));
    EXPECT_EQ(Bytes(block.end() - 5, block.end()), text_bytes("Ready"));
    const Bytes file = WexoFile{.image = image_bytes(WEXO_SYSTEM_AREA, 1), .touch = true}.bytes();
    EXPECT_EQ(prog_head_start(file), 292u);
    EXPECT_EQ(prog_head_start(WexoFile{.image = image_bytes(WEXO_SYSTEM_AREA, 1)}.bytes()), 0u);
}

// ---- After a compile: the module holds the object file ----

struct CompileCase {
    const char* name;
    const char* golden;  // the golden case whose input is compiled
    const char* source;  // its main source, programmed on COM3 with the verify
    const char* object;  // the object file the module's memory must equal
    bool wexo;
};

void PrintTo(const CompileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgAfterCompile : public ::testing::TestWithParam<CompileCase> {};

TEST_P(ProgAfterCompile, ModuleMemoryEqualsTheObjectFile)
{
    const CompileCase& c = GetParam();
    const ProgrammerProfile prog = c.wexo ? wexo_programmer() : tft_programmer();
    ProgRun run(c.wexo ? wexo_profile() : zolttft_profile(), prog);
    const std::string input = std::string(DMS_TEST_DATA_DIR) + "/../../compilers/" +
                              (c.wexo ? "wexo" : "zolttft") + "/tests/golden/" + c.golden +
                              "/input";
    std::filesystem::copy(input, run.work.path, std::filesystem::copy_options::recursive);
    const std::string source = run.work.path + "/" + c.source;
    golden_write_file(source, golden_read_file(source) + "\r\nCOM3\r\nVERIFY\r\n");
    FakeEeprom module(run.pty, c.wexo ? wexo_module() : tft_module(320, 240));

    EXPECT_EQ(compiler_run(*run.ctx, {c.source}), EXIT_COMPILED) << run.host.console;
    module.stop();
    const std::string object = golden_read_file(run.work.path + "/" + c.object);
    ASSERT_FALSE(object.empty());
    EXPECT_EQ(module.memory_range(0, object.size()), Bytes(object.begin(), object.end()));
    EXPECT_TRUE(module.closed());
    EXPECT_THAT(run.host.console, HasSubstr("Verify:"));
    EXPECT_THAT(run.host.console, HasSubstr("Ready: Zolt is programed"));
}

INSTANTIATE_TEST_SUITE_P(
    Compilers, ProgAfterCompile,
    ::testing::Values(CompileCase{"ZoltTFT", "image_pages", "pages.lmc", "pages.DFO", false},
                      CompileCase{"Wexo", "wexo_demo", "demo.wmc", "demo.EEO", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A programmer stopped by a signal ----

// Ctrl-C, SIGTERM or SIGHUP while the programmer sends to a module that has stopped taking
// bytes: it ends at once (SIGTERM and SIGHUP by that signal, Ctrl-C with exit code 2) and the
// module gets no more of the upload than the line had already taken on its side (a
// pseudo-terminal keeps up to 4 KB for its reader and may have a piece of the last write on
// its way; without the drop the module finds some 20 KB), so the next program on the port
// starts clean. The real compiler, in its default settings.
TEST(ProgStop, ASignalDropsWhatTheLineHasNotCarried)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        TempDir work;
        PtyPair pty;
        PtyTempDir ports;
        TftFile file;
        file.d = image_bytes(60000, 7);
        const Bytes upload = file.bytes();
        golden_write_file(work.path + "/up.DF", std::string(upload.begin(), upload.end()));
        FakeEepromConfig cfg = tft_module(320, 240);
        cfg.stall_after = 1000;  // then it never reads again: the line fills up
        FakeEeprom module(pty, cfg);

        const std::string log = work.path + "/console.txt";
        int status = 0;
        bool full = false, ended = false;
        {
            LoggedRun run(std::string(DMS_BIN_DIR) + "/ZoltTFTcompiler", {"-c3", "up.DF"},
                          work.path, log,
                          {"DMS_COM3=" + pty.slave_path(), "DMS_SYS_ROOT=" + ports.path(),
                           "DMS_PORT_TABLE=" + ports / "ports.ini"});
            ASSERT_GT(run.pid, 0);
            // The module's side of the line holds all it takes: the upload waits for room.
            auto unread = [&] {
                int n = 0;
                return ioctl(pty.master_fd(), FIONREAD, &n) == 0 ? n : 0;
            };
            full = eventually([&] { return unread() >= 4000; });
            kill(run.pid, sig);
            status =
                run.wait(std::chrono::duration_cast<std::chrono::seconds>(EVENTUALLY_DEADLINE));
            ended = status != -1;
        }
        ASSERT_TRUE(full) << golden_read_file(log);
        ASSERT_TRUE(ended) << golden_read_file(log);
        if (sig == SIGINT) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
            EXPECT_THAT(golden_read_file(log), HasSubstr("programming interrupted (Ctrl-C)"));
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        }
        module.stop();
        ModuleSide far(pty);
        size_t left = 0;
        for (Bytes more; !(more = far.read_burst(300, 100)).empty();)
            left += more.size();
        EXPECT_LT(left, 8192u) << "bytes the line still held for the module";
    }
}
