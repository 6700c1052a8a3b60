// A module on a line paced at its rate, which loses what comes at another rate: the compiler
// programming it is killed (SIGKILL) inside a memory record and what it had handed to the line
// is lost, so nothing completes the record then. Once the line is quiet the compiler is started
// again and programs the module at its first run, at the slowest rate of the scan and at the
// fastest, raw and in the small protocol: the line's note tells it what the killed run left open.
// A compiler killed once a module that held the line back for a while reads again leaves the
// next run all the line still carries to wait for.
// A LOM compiler killed inside its write-protect test leaves the test's byte to the next run.
// A line reached through a link keeps its note while the link leads to another line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "eventually.h"
#include "logged_run.h"
#include "platform/file_io.h"
#include "seriallink/module_table.h"
#include "support/pty_memory_module.h"
#include "support/pty_module.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct LineCase {
    const char* name;
    int rate;
    bool small;
};

// A private port table, link folder and COM3 on a pseudo-terminal for each test.
class LineWork {
protected:
    void make(const std::string& name)
    {
        bin_ = std::string(DMS_BIN_DIR);
        work_ = bin_ + "/../e2e-work/" + std::to_string(::getpid()) + "-" + name;
        fs::remove_all(work_);
        fs::create_directories(work_ + "/proj");
        setenv("DMS_PORT_TABLE", (work_ + "/ports.ini").c_str(), 1);
        setenv("DMS_SYS_ROOT", (work_ + "/no-system").c_str(), 1);
        setenv("DMS_LINK_DIR", (work_ + "/link").c_str(), 1);
        setenv("DMS_COM3", pty_.slave_path().c_str(), 1);
    }
    void clear()
    {
        for (const char* v : {"DMS_PORT_TABLE", "DMS_SYS_ROOT", "DMS_LINK_DIR", "DMS_COM3"})
            unsetenv(v);
        fs::remove_all(work_);
    }
    // Compiles a project titled title of some 1.5 KB of upload (several records of 256 bytes)
    // in the project folder: cut.EEP, and its object file cut.EEO in object.
    void compile_records(const std::string& title, std::vector<uint8_t>& object)
    {
        const std::string proj = work_ + "/proj";
        std::string src = "ZOLT422-D '" + title + "'\r\n";
        for (int m = 1; m <= 5; ++m)
            src += "MACRO " + std::to_string(m) + "\r\n#ZL 1,2,'" +
                   std::string(200, char('a' + m)) + "'\r\n";
        std::ofstream(proj + "/cut.lmc", std::ios::binary) << src;
        LoggedRun compiled(bin_ + "/Zoltcompiler", {"-o", "cut.lmc"}, proj, work_ + "/compile.txt");
        ASSERT_EQ(compiled.wait(), 0) << compiled.output();
        ASSERT_TRUE(file_read_all(proj + "/cut.EEO", object, 1 << 20));
        ASSERT_GT(object.size(), 1000u);
    }
    // True once the module has read everything the line held.
    bool line_quiet()
    {
        int held = 0;
        return ::ioctl(pty_.master_fd(), FIONREAD, &held) == 0 && held == 0;
    }

    std::string bin_, work_;
    PtyPair pty_;
};

template <class Case> class PacedLine : public ::testing::TestWithParam<Case>, protected LineWork {
protected:
    void SetUp() override { make("stranded-" + std::string(this->GetParam().name)); }
    void TearDown() override { clear(); }
};

class StrandedModule : public PacedLine<LineCase> {};

TEST_P(StrandedModule, KilledInARecordThenProgrammedAtTheFirstRun)
{
    const LineCase& c = GetParam();
    const std::string proj = work_ + "/proj", compiler = bin_ + "/Zoltcompiler";
    std::vector<uint8_t> object;
    ASSERT_NO_FATAL_FAILURE(compile_records("Cut", object));

    FakeEepromConfig cfg;
    cfg.ident = fake_ident_of_row(MODULE_ZOLT422_D);
    cfg.rate = c.rate;
    cfg.pace_baud = c.rate;
    cfg.small = c.small;
    cfg.keeps_waits = true;
    FakeEeprom module(pty_, cfg);

    // Killed once the module has written two records and part of the third.
    LoggedRun killed(compiler, {"-c3", "cut.EEP"}, proj, work_ + "/killed.txt");
    const bool writing =
        eventually([&] { return module.written() >= 600; }, std::chrono::seconds(120));
    kill(killed.pid, SIGKILL);
    const int status = killed.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(writing) << killed.output();
    // What the killed run had handed to the line is lost with it (a pseudo-terminal would keep
    // it for the module, where a port that closes or a cable pulled loses it).
    ::tcflush(pty_.master_fd(), TCIFLUSH);
    ASSERT_TRUE(eventually([&] { return line_quiet(); }, std::chrono::seconds(60)));
    ASSERT_LT(module.written(), long(object.size())) << "the module was not left in the file";

    LoggedRun again(compiler, {"-c3", "cut.EEP"}, proj, work_ + "/again.txt");
    EXPECT_EQ(again.wait(), 0) << again.output();
    module.stop();
    EXPECT_THAT(again.output(), Not(HasSubstr("not found"))) << again.output();
    EXPECT_THAT(again.output(), HasSubstr("Ready: Zolt is programed")) << again.output();
    EXPECT_EQ(module.memory_range(0, object.size()), Bytes(object.begin(), object.end()));
    EXPECT_TRUE(module.closed());
    // The file's own closing wait at most: no fill byte became a wait.
    EXPECT_LT(module.waited_ms(), 1000);
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

// COM3 is a link to a pseudo-terminal (a relay's), and the programming on that line is killed
// inside a record. The link is then pointed at another line with a clean module, which is
// programmed without a fill; pointed back, the first line's note still names what its module
// was left in, and its module is programmed at the first run.
class LinkedLines : public ::testing::Test, protected LineWork {
protected:
    void SetUp() override
    {
        make("linked-lines");
        link_ = work_ + "/com3";
    }
    void TearDown() override { clear(); }
    void lead_to(PtyPair& line)
    {
        std::error_code ec;
        fs::remove(link_, ec);
        fs::create_symlink(line.slave_path(), link_);
        setenv("DMS_COM3", link_.c_str(), 1);
    }
    std::string link_;
};

TEST_F(LinkedLines, ALinesNoteOutlivesARunOnTheLineTheLinkLedToMeanwhile)
{
    const std::string proj = work_ + "/proj", compiler = bin_ + "/Zoltcompiler";
    std::vector<uint8_t> object;
    ASSERT_NO_FATAL_FAILURE(compile_records("Linked", object));
    const Bytes image(object.begin(), object.end());

    FakeEepromConfig cfg;
    cfg.ident = fake_ident_of_row(MODULE_ZOLT422_D);
    cfg.pace_baud = cfg.rate;
    cfg.keeps_waits = true;
    FakeEeprom first(pty_, cfg);
    lead_to(pty_);
    LoggedRun killed(compiler, {"-c3", "cut.EEP"}, proj, work_ + "/killed.txt");
    const bool writing =
        eventually([&] { return first.written() >= 600; }, std::chrono::seconds(120));
    kill(killed.pid, SIGKILL);
    killed.wait();
    ASSERT_TRUE(writing) << killed.output();
    // What the killed run handed to the line is lost with it.
    ::tcflush(pty_.master_fd(), TCIFLUSH);
    ASSERT_TRUE(eventually([&] { return line_quiet(); }, std::chrono::seconds(60)));
    ASSERT_LT(first.written(), long(object.size())) << "the module was not left in the file";

    PtyPair other;
    FakeEeprom second(other, cfg);
    lead_to(other);
    LoggedRun meanwhile(compiler, {"-c3", "cut.EEP"}, proj, work_ + "/meanwhile.txt");
    EXPECT_EQ(meanwhile.wait(), 0) << meanwhile.output();
    second.stop();
    EXPECT_THAT(meanwhile.output(), HasSubstr("Ready: Zolt is programed")) << meanwhile.output();
    EXPECT_EQ(second.memory_range(0, image.size()), image);
    EXPECT_THAT(second.failures(), ::testing::IsEmpty());

    lead_to(pty_);
    LoggedRun again(compiler, {"-c3", "cut.EEP"}, proj, work_ + "/again.txt");
    EXPECT_EQ(again.wait(), 0) << again.output();
    first.stop();
    EXPECT_THAT(again.output(), Not(HasSubstr("not found"))) << again.output();
    EXPECT_THAT(again.output(), HasSubstr("Ready: Zolt is programed")) << again.output();
    EXPECT_EQ(first.memory_range(0, image.size()), image);
    EXPECT_THAT(first.failures(), ::testing::IsEmpty());
}

// How the run before ended: killed inside a record, stopped by Ctrl-C inside one, or a clean
// send by the file sender that the line still carries.
enum class EarlierEnd { KILLED, STOPPED, SENT };

struct FullCase {
    const char* name;
    EarlierEnd end;
};

class FullLine : public PacedLine<FullCase> {};

// The earlier run's bytes are still on the line (a pseudo-terminal, as a USB adapter, keeps what
// it took) when the compiler starts again at once: at 2400 baud, a rate the scan does not begin
// with, the line is given them first at their rate, then the fill; only then does the rate change
// for the scan, and the module is programmed at the first run.
TEST_P(FullLine, TheNextRunGivesTheLineItsBytesAtTheirRateFirst)
{
    const FullCase& c = GetParam();
    const int rate = 2400;
    const std::string proj = work_ + "/proj", compiler = bin_ + "/Zoltcompiler";
    std::string src = "ZOLT422-D 'Full'\r\n";
    for (int m = 1; m <= 5; ++m)
        src += "MACRO " + std::to_string(m) + "\r\n#ZL 1,2,'" + std::string(200, char('a' + m)) +
               "'\r\n";
    std::ofstream(proj + "/full.lmc", std::ios::binary) << src;
    LoggedRun compiled(compiler, {"-o", "full.lmc"}, proj, work_ + "/compile.txt");
    ASSERT_EQ(compiled.wait(), 0) << compiled.output();
    std::vector<uint8_t> object;
    ASSERT_TRUE(file_read_all(proj + "/full.EEO", object, 1 << 20));

    FakeEepromConfig cfg;
    cfg.ident = fake_ident_of_row(MODULE_ZOLT422_D);
    cfg.rate = rate;
    cfg.pace_baud = rate;
    cfg.keeps_waits = true;
    FakeEeprom module(pty_, cfg);

    if (c.end == EarlierEnd::SENT) {
        // The whole upload file, which the pseudo-terminal takes at once: "100% ok" long before
        // the line has carried it.
        LoggedRun sent(bin_ + "/wiresend", {"full.EEP", "-c3", "-b" + std::to_string(rate)}, proj,
                       work_ + "/sent.txt");
        ASSERT_EQ(sent.wait(), 0) << sent.output();
    } else {
        LoggedRun earlier(compiler, {"-c3", "full.EEP"}, proj, work_ + "/earlier.txt");
        const bool writing =
            eventually([&] { return module.written() >= 300; }, std::chrono::seconds(120));
        kill(earlier.pid, c.end == EarlierEnd::KILLED ? SIGKILL : SIGINT);
        earlier.wait();
        ASSERT_TRUE(writing) << earlier.output();
    }
    ASSERT_FALSE(line_quiet()) << "the line was to be still full";

    LoggedRun again(compiler, {"-c3", "full.EEP"}, proj, work_ + "/again.txt");
    EXPECT_EQ(again.wait(), 0) << again.output();
    module.stop();
    EXPECT_THAT(again.output(), HasSubstr("Ready: Zolt is programed")) << again.output();
    EXPECT_EQ(module.memory_range(0, object.size()), Bytes(object.begin(), object.end()));
    EXPECT_TRUE(module.closed());
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ends, FullLine,
                         ::testing::Values(FullCase{"Killed", EarlierEnd::KILLED},
                                           FullCase{"Stopped", EarlierEnd::STOPPED},
                                           FullCase{"Sent", EarlierEnd::SENT}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Lines, StrandedModule,
                         ::testing::Values(LineCase{"Raw1200", 1200, false},
                                           LineCase{"Raw115200", 115200, false},
                                           LineCase{"Small115200", 115200, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The module stops reading for a while in the middle of an upload longer than the
// pseudo-terminal holds, so that the compiler's writes wait for room, and reads again; the
// compiler is killed soon after. The line still carries all the pseudo-terminal held from the
// compiler's last wait for room, however long the module held it back: the next run waits for
// those bytes before its fill and its scan, and programs the module at its first run.
class HeldLine : public ::testing::Test, protected LineWork {
protected:
    void SetUp() override { make("held-line"); }
    void TearDown() override { clear(); }
};

TEST_F(HeldLine, AKilledRunsBytesAfterTheModuleHeldTheLineAreWaitedForByTheNextRun)
{
    const std::string proj = work_ + "/proj", compiler = bin_ + "/Zoltcompiler";
    std::vector<uint8_t> next;
    ASSERT_NO_FATAL_FAILURE(compile_records("Next", next));
    std::string src = "ZOLT422-D 'Long'\r\n";
    for (int m = 1; m <= 150; ++m)
        src += "MACRO " + std::to_string(m) + "\r\n#ZL 1,2,'" +
               std::string(200, char('a' + m % 26)) + "'\r\n";
    std::ofstream(proj + "/long.lmc", std::ios::binary) << src;
    LoggedRun compiled(compiler, {"-o", "long.lmc"}, proj, work_ + "/compile-long.txt");
    ASSERT_EQ(compiled.wait(), 0) << compiled.output();
    ASSERT_GT(fs::file_size(proj + "/long.EEP"), 32768u);

    FakeEepromConfig cfg;
    cfg.ident = fake_ident_of_row(MODULE_ZOLT422_D);
    cfg.rate = 19200;
    cfg.pace_baud = cfg.rate;
    cfg.keeps_waits = true;
    // After 1000 written bytes it reads nothing for 8 s (less than a write waits for room at
    // this rate).
    cfg.hold_after = 1000;
    cfg.hold_ms = 8000;
    FakeEeprom module(pty_, cfg);

    LoggedRun killed(compiler, {"-c3", "long.EEP"}, proj, work_ + "/killed.txt");
    const bool reading = eventually([&] { return module.written() >= cfg.hold_after + 500; },
                                    std::chrono::seconds(120));
    kill(killed.pid, SIGKILL);
    const int status = killed.wait();
    ASSERT_TRUE(reading) << killed.output();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << killed.output();
    ASSERT_FALSE(line_quiet()) << "the line was to be still full";

    LoggedRun again(compiler, {"-c3", "cut.EEP"}, proj, work_ + "/again.txt");
    EXPECT_EQ(again.wait(), 0) << again.output();
    module.stop();
    EXPECT_THAT(again.output(), HasSubstr("the line still carries an earlier program's bytes"));
    EXPECT_THAT(again.output(), Not(HasSubstr("not found"))) << again.output();
    EXPECT_THAT(again.output(), HasSubstr("Ready: Zolt is programed")) << again.output();
    EXPECT_EQ(module.memory_range(0, next.size()), Bytes(next.begin(), next.end()));
    EXPECT_TRUE(module.closed());
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

// The compiler killed (SIGKILL) while its write-protect test has the byte at EEPROM address 1
// changed (nothing it sends after that write reaches the module): the next run puts the byte
// back before its own test, and every byte outside the upload is then as it was.
class ProtectKilled : public ::testing::Test, protected LineWork {
protected:
    void SetUp() override { make("protect-killed"); }
    void TearDown() override { clear(); }
};

TEST_F(ProtectKilled, TheNextRunPutsTheLomsByteBackFirst)
{
    const std::string proj = work_ + "/proj", compiler = bin_ + "/LOMcompiler";
    std::ofstream(proj + "/main.lmc", std::ios::binary)
        << "LOM436-D 'Prog'\nMAKRO 1\n#DL\n#ZL 1,2,'Hello, module'\n";
    LoggedRun compiled(compiler, {"-o", "main.lmc"}, proj, work_ + "/compile.txt");
    ASSERT_EQ(compiled.wait(), 0) << compiled.output();
    std::vector<uint8_t> object;
    ASSERT_TRUE(file_read_all(proj + "/main.EEO", object, 1 << 20));
    ASSERT_GT(object.size(), 16u);

    FakeEepromConfig cfg;
    cfg.ident = fake_ident_of_row(MODULE_LOM436_D);
    cfg.memory = 32768;
    cfg.deaf_after = 1;  // the test's write
    FakeEeprom module(pty_, cfg);
    LoggedRun killed(compiler, {"-c3", "main.EEP"}, proj, work_ + "/killed.txt");
    const bool cut = eventually([&] { return module.deaf(); }, std::chrono::seconds(120));
    kill(killed.pid, SIGKILL);
    const int status = killed.wait();
    ASSERT_TRUE(cut) << killed.output();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << killed.output();
    ASSERT_EQ(module.byte_at(1), 0x00);
    ASSERT_TRUE(module.hear_again());

    LoggedRun again(compiler, {"-c3", "main.EEP"}, proj, work_ + "/again.txt");
    EXPECT_EQ(again.wait(), 0) << again.output();
    module.stop();
    EXPECT_THAT(again.output(), HasSubstr("Ready: Lom is programed")) << again.output();
    EXPECT_EQ(module.byte_at(1), 0xFF) << "the test's byte as before the killed run";
    Bytes want(cfg.memory, 0xFF);
    std::copy(object.begin() + 16, object.end(), want.begin() + 16);
    EXPECT_EQ(module.memory_range(0, cfg.memory), want);
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

}  // namespace
