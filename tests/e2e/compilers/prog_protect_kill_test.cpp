// A programming killed inside its write-protect test, in every family that has one: the test's
// byte is left changed and nothing of the killed run reaches the module any more. The line's
// note holds the byte's address and value from before the change on; the next programming of
// the port puts that value back before its own test, and the module then holds what one clean
// programming of the same file leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "frontend/compile_driver.h"
#include "frontend/prog_upload.h"
#include "golden.h"
#include "lom/lom_prog.h"
#include "lom/lom_profile.h"
#include "lom450/lom450_prog.h"
#include "lom450/lom450_profile.h"
#include "platform/file_io.h"
#include "seriallink/line_note.h"
#include "seriallink/module_table.h"
#include "support/prog_files.h"
#include "wexo/wexo_prog.h"
#include "zolt/zolt_prog.h"
#include "zolt/zolt_profile.h"
#include "zolt450/zolt450_prog.h"
#include "zolt450/zolt450_profile.h"
#include "zolttft/tft_profile.h"
#include "zolttft/tft_prog.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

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
    t.protect_read = 100;  // 1 s: the killed run's read-back is given up after it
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

// Programming runs of one upload file on COM3, which is the pty.
struct Line {
    TempDir work;
    PtyPair pty;
    PtyTempDir ports;
    CapturedHost host;
    PortConfig port;
    ProgTiming timing = quick_timing();

    ProgResult program(const CompilerProfile& compiler, const ProgrammerProfile& prog,
                       const Bytes& file)
    {
        host.console.clear();
        port = link_on_pty(prog.link, pty, ports);
        port.timing = {.ack_wait = 30, .small_header = 30, .small_data = 30};
        HostIO io = host.io(work.path);
        io.prog_port = &port;
        io.prog_timing = &timing;
        io.progress_terminal = 0;
        CompileContext ctx(compiler, std::move(io));
        ctx.options.port = 3;
        golden_write_file(work.path + "/up.bin", std::string(file.begin(), file.end()));
        return prog_upload(ctx, prog, "up.bin");
    }
    // The note of the line as its file holds it (none: no note, or more than one).
    std::optional<LineNote> note() const
    {
        namespace fs = std::filesystem;
        std::optional<LineNote> found;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(ports / "state/dmsuite/lines", ec)) {
            std::vector<uint8_t> bytes;
            LineNote n;
            if (found || !file_read_all(entry.path().string(), bytes, 1 << 16) ||
                !line_note_parse(bytes, n))
                return std::nullopt;
            found = n;
        }
        return found;
    }
};

// An upload file compiled from source by the family's compiler (the file it writes: out).
Bytes compiled(const CompilerProfile& profile, const std::string& source, const char* out)
{
    const CompileRun run = golden_compile(profile, source, {}, {"-o"});
    const auto it = run.files.find(out);
    if (run.exit != EXIT_COMPILED || it == run.files.end()) {
        ADD_FAILURE() << "not compiled:\n" << run.console;
        return {};
    }
    return Bytes(it->second.begin(), it->second.end());
}

const std::string LOM_BODY = "MAKRO 1\n#DL\n#ZL 1,2,'Hello, module'\nMAKRO 2\n#ZL 3,4,'again'\n";
const std::string ZOLT_BODY = "MACRO 1\r\n#DL\r\n#ZL 10,10,'Hello, module'\r\n"
                              "MACRO 2\r\n#ZL 1,2,'0123456789012345678901234567890123456789'\r\n";

FakeEepromConfig module_of(int row)
{
    FakeEepromConfig cfg;
    cfg.ident = fake_ident_of_row(row);
    return cfg;
}

FakeEepromConfig flash_of(int row)
{
    FakeEepromConfig cfg = module_of(row);
    cfg.areas = {{.letter = 'D', .address_bytes = 3}};
    cfg.memory = 1 << 20;
    return cfg;
}

struct KillCase {
    const char* name;
    const CompilerProfile& (*compiler)();
    ProgrammerProfile (*programmer)();
    FakeEepromConfig (*module)();
    Bytes (*file)();
    size_t protect;  // the memory address of the test's byte
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.name;
}

const KillCase KILL_CASES[] = {
    {"Lom", lom_profile, [] { return lom_programmer(); },
     [] {
         FakeEepromConfig cfg = module_of(MODULE_LOM436_D);
         cfg.memory = 32768;
         return cfg;
     },
     [] { return compiled(lom_profile(), "LOM436-D 'Prog'\n" + LOM_BODY, "main.EEP"); }, 1},
    {"Lom450", lom450_profile, [] { return lom450_programmer(); },
     [] {
         FakeEepromConfig cfg = flash_of(MODULE_LOM450_E);
         cfg.size_answer = {0xA4};  // 1 MB
         return cfg;
     },
     [] { return compiled(lom450_profile(), "LOM450-E 'Prog'\n" + LOM_BODY, "main.DF"); }, 0},
    {"ZoltSmallProtocol", zolt_profile, [] { return zolt_programmer(); },
     [] {
         FakeEepromConfig cfg = module_of(MODULE_ZOLT422_D);
         cfg.small = true;
         return cfg;
     },
     [] { return compiled(zolt_profile(), "ZOLT422-D 'Prog'\r\n" + ZOLT_BODY, "main.EEP"); },
     0x022F},
    {"Zolt450", zolt450_profile, [] { return zolt450_programmer(); },
     [] {
         FakeEepromConfig cfg = flash_of(MODULE_ZOLT450_E);
         cfg.size_in_kb = true;
         return cfg;
     },
     [] { return compiled(zolt450_profile(), "Zolt450-E <Prog>\r\n" + ZOLT_BODY, "main.DF"); }, 0},
    {"ZoltTft", zolttft_profile, [] { return tft_programmer(); },
     [] { return tft_module(320, 240); },
     [] { return TftFile{.d = image_bytes(0x600, 3)}.bytes(); }, 64 * 1024 - 1},
    {"WexoSmallProtocol", wexo_rows_profile, [] { return wexo_programmer(); },
     [] { return wexo_module(); },
     [] { return WexoFile{.image = image_bytes(WEXO_SYSTEM_AREA + 2000, 4)}.bytes(); }, 5776},
};

class ProgProtectKilled : public ::testing::TestWithParam<KillCase> {};

TEST_P(ProgProtectKilled, TheNextProgrammingPutsTheTestsByteBackFirst)
{
    const KillCase& c = GetParam();
    const ProgrammerProfile prog = c.programmer();
    const Bytes file = c.file();
    ASSERT_FALSE(file.empty());
    FakeEepromConfig cfg = c.module();
    cfg.blank = 0x5A;  // neither 0xFF nor 0x00: the test writes 0xA5
    ASSERT_LT(c.protect, cfg.memory);

    // What one clean programming of the file leaves in the memory.
    Bytes clean_memory;
    {
        Line line;
        FakeEeprom module(line.pty, cfg);
        ASSERT_TRUE(line.program(c.compiler(), prog, file).ok()) << line.host.console;
        module.stop();
        clean_memory = module.memory_range(0, cfg.memory);
        ASSERT_EQ(module.writes().front(), std::make_pair(c.protect, uint8_t(0xA5)))
            << "the test's write comes first";
    }

    // Killed once the test's write has reached the module: nothing after it does (the read-back
    // goes unanswered, and the run gives up). As the module takes the write the note already
    // holds the byte.
    Line line;
    std::optional<LineNote> noted_at_cut;
    cfg.deaf_after = 1;
    cfg.on_deaf = [&] { noted_at_cut = line.note(); };
    FakeEeprom module(line.pty, cfg);
    EXPECT_FALSE(line.program(c.compiler(), prog, file).ok()) << line.host.console;
    ASSERT_TRUE(module.deaf());
    EXPECT_EQ(module.byte_at(c.protect), 0xA5);
    ASSERT_TRUE(noted_at_cut.has_value());
    EXPECT_EQ(noted_at_cut->protect_address, int(c.protect));
    EXPECT_EQ(noted_at_cut->protect_value, 0x5A);
    const std::optional<LineNote> left = line.note();
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->protect_address, int(c.protect));
    EXPECT_EQ(left->protect_value, 0x5A);

    // The next programming of the port: the byte back first, then the test as always.
    ASSERT_TRUE(module.hear_again());
    const size_t before = module.writes().size();
    EXPECT_TRUE(line.program(c.compiler(), prog, file).ok()) << line.host.console;
    module.stop();
    EXPECT_THAT(line.host.console, Not(HasSubstr("write protected")));
    const auto writes = module.writes();
    ASSERT_GE(writes.size(), before + 2);
    EXPECT_EQ(writes[before], std::make_pair(c.protect, uint8_t(0x5A))) << "put back";
    EXPECT_EQ(writes[before + 1], std::make_pair(c.protect, uint8_t(0xA5))) << "the test";
    EXPECT_EQ(module.memory_range(0, cfg.memory), clean_memory);
    const std::optional<LineNote> after = line.note();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->protect_address, -1);
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Families, ProgProtectKilled, ::testing::ValuesIn(KILL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The module reads the test's byte back only after the run has given the read-back up: the run
// ends as one the module does not answer, and before it ends puts the byte back, once the late
// answer has gone by, and reads it back. A module whose answers come later still is told of:
// the byte may be left changed, and the line's note keeps it for the next programming.
class ProgProtectLate : public ::testing::TestWithParam<KillCase> {};

TEST_P(ProgProtectLate, TheByteIsPutBackBeforeTheRunEndsOrSaidKept)
{
    const KillCase& c = GetParam();
    const ProgrammerProfile prog = c.programmer();
    const Bytes file = c.file();
    ASSERT_FALSE(file.empty());
    struct Late {
        int ms;     // how late a read after the test's write is answered
        int reads;  // how many of them are (-1: all)
        bool kept;  // the put-back's read-back is answered later than it waits
    };
    // The test's read-back waits 2 s, the late answer is let go by for as long again: 3 s is
    // well inside that second stretch.
    for (const Late late : {Late{3000, 1, false}, Late{5500, -1, true}}) {
        SCOPED_TRACE(late.ms);
        FakeEepromConfig cfg = c.module();
        cfg.blank = 0x5A;  // neither 0xFF nor 0x00: the test writes 0xA5
        cfg.late_read_ms = late.ms;
        cfg.late_reads = late.reads;
        Line line;
        line.timing.protect_read = 200;
        line.timing.protect_second_wait = 0;  // one test, as these families' own timing has
        FakeEeprom module(line.pty, cfg);
        EXPECT_FALSE(line.program(c.compiler(), prog, file).ok()) << line.host.console;
        module.stop();
        const std::string& out = line.host.console;
        EXPECT_THAT(out, HasSubstr("does not answer !"));
        ASSERT_FALSE(module.writes().empty());
        EXPECT_EQ(module.writes().front(), std::make_pair(c.protect, uint8_t(0xA5)));
        const std::optional<LineNote> note = line.note();
        ASSERT_TRUE(note.has_value());
        if (late.kept) {
            EXPECT_THAT(out, HasSubstr("that the write-protect test changed could not be put "
                                       "back: the next programming on COM3 puts it back\r\n"));
            EXPECT_EQ(note->protect_address, int(c.protect));
            EXPECT_EQ(note->protect_value, 0x5A);
        } else {
            EXPECT_EQ(module.byte_at(c.protect), 0x5A) << "put back";
            EXPECT_THAT(out, Not(HasSubstr("could not be put back")));
            EXPECT_EQ(note->protect_address, -1);
        }
        EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    }
}

// The families whose only test goes raw (the fake module answers a small-protocol fetch at
// once; the ZoltTFT compiler tests a second time with longer waits).
INSTANTIATE_TEST_SUITE_P(RawFamilies, ProgProtectLate,
                         ::testing::Values(KILL_CASES[0], KILL_CASES[1], KILL_CASES[3]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
