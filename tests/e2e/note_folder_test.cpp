// The line's note in whatever state its folder is in. A compiler programming a raw upload of some
// 11 KB to a module paced at its rate is killed (SIGKILL) inside a record: with the notes folder
// read-only from the start, on a full disk from the start (with a note of an earlier programming
// there, and with none) and filling midway. Wherever the note could be kept, the next programming
// is exact at its first run and nothing is said about the note; where it could not, the killed run
// said so once, with the system's reason and what follows. A settings folder that is read-only
// leaves the notes alone, and a note an earlier version left beside the port table is completed
// by the next programming and removed from there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "eventually.h"
#include "logged_run.h"
#include "scoped_environment.h"
#include "platform/file_io.h"
#include "seriallink/com_link.h"
#include "seriallink/line_note.h"
#include "seriallink/module_table.h"
#include "support/own_mounts.h"
#include "support/pty_memory_module.h"
#include "support/pty_module.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr int RATE = 115200;
// Killed inside the eleventh record of 256 bytes.
constexpr long KILLED_AT = 10 * 256 + 100;
constexpr const char* UNWRITTEN = "line notes cannot be written";

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A private settings folder (the port table), state folder (the notes), link folder and COM3 on
// a pseudo-terminal for each test, and the upload of a project of 20 macros.
class NoteWork : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        bin_ = std::string(DMS_BIN_DIR);
        work_ = bin_ + "/../e2e-work/" + std::to_string(::getpid()) + "-note-" + name;
        settings_ = work_ + "/settings";
        state_ = work_ + "/state";
        lines_ = state_ + "/dmsuite/lines";
        fs::remove_all(work_);
        fs::create_directories(work_ + "/proj");
        fs::create_directories(settings_);
        env_.set("DMS_PORT_TABLE", settings_ + "/ports.ini");
        env_.set("DMS_SYS_ROOT", work_ + "/no-system");
        env_.set("DMS_LINK_DIR", work_ + "/link");
        env_.set("DMS_COM3", pty_.slave_path());
        env_.set("XDG_STATE_HOME", state_);
        ASSERT_NO_FATAL_FAILURE(compile());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(work_, ec);
    }
    void compile()
    {
        std::string src = "ZOLT422-D 'Notes'\r\n";
        for (int m = 1; m <= 20; ++m)
            src += "MACRO " + std::to_string(m) + "\r\n#ZL 1,2,'" +
                   std::string(200, char('a' + m % 26)) + "'\r\n#ZL 3,4,'" +
                   std::string(200, char('A' + m % 26)) + "'\r\n";
        std::ofstream(work_ + "/proj/notes.lmc", std::ios::binary) << src;
        LoggedRun compiled(bin_ + "/Zoltcompiler", {"-o", "notes.lmc"}, work_ + "/proj",
                           work_ + "/compile.txt");
        ASSERT_EQ(compiled.wait(), 0) << compiled.output();
        std::vector<uint8_t> object;
        ASSERT_TRUE(file_read_all(work_ + "/proj/notes.EEO", object, 1 << 20));
        ASSERT_GT(object.size(), 10000u);
        image_.assign(object.begin(), object.end());
    }
    FakeEepromConfig module_config() const
    {
        FakeEepromConfig cfg;
        cfg.ident = fake_ident_of_row(MODULE_ZOLT422_D);
        cfg.rate = RATE;
        cfg.pace_baud = RATE;
        cfg.keeps_waits = true;
        return cfg;
    }
    LoggedRun program(const std::string& log)
    {
        return LoggedRun(bin_ + "/Zoltcompiler", {"-c3", "notes.EEP"}, work_ + "/proj",
                         work_ + "/" + log + ".txt");
    }
    // A programming killed once the module has written some records; midway runs when the
    // module has written a few. What it had handed to the line is lost with it (a pseudo-terminal
    // would keep it for the module, where a port that closes or a cable pulled loses it). Its
    // output.
    std::string killed(FakeEeprom& module, const std::function<void()>& midway = {})
    {
        const long before = module.written();
        LoggedRun run = program("killed");
        if (midway) {
            EXPECT_TRUE(eventually([&] { return module.written() >= before + 512; },
                                   std::chrono::seconds(120)));
            midway();
        }
        const bool writing = eventually([&] { return module.written() >= before + KILLED_AT; },
                                        std::chrono::seconds(120));
        ::kill(run.pid, SIGKILL);
        const int status = run.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_TRUE(writing) << run.output();
        ::tcflush(pty_.master_fd(), TCIFLUSH);
        EXPECT_TRUE(eventually([&] { return line_quiet(); }, std::chrono::seconds(60)));
        EXPECT_LT(module.written() - before, long(image_.size()))
            << "the module was not left in the file";
        return run.output();
    }
    // The next programming: exact at its first run.
    void programmed_exactly(FakeEeprom& module)
    {
        LoggedRun again = program("again");
        EXPECT_EQ(again.wait(), 0) << again.output();
        module.stop();
        EXPECT_THAT(again.output(), Not(HasSubstr("not found"))) << again.output();
        EXPECT_THAT(again.output(), HasSubstr("Ready: Zolt is programed")) << again.output();
        EXPECT_THAT(again.output(), Not(HasSubstr(UNWRITTEN))) << again.output();
        EXPECT_EQ(module.memory_range(0, image_.size()), image_);
        EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    }
    // The note a programming leaves on this line (nothing to complete, the line free), as a
    // program writes it.
    void note_free_line()
    {
        PtyTempDir dir;
        PortConfig pc = link_on_pty(LinkSetup{}, pty_, dir);
        pc.ports.notes_dir = lines_;
        pc.com.close_pause_ms = 0;
        ASSERT_TRUE(com_open(pc, 3, 19200)) << com_last_error(pc);
        std::string why;
        EXPECT_TRUE(line_note_store(pc, note_of_open_line(pc, 19200), &why)) << why;
        com_close(pc);
    }
    // True once the module has read everything the line held.
    bool line_quiet()
    {
        int held = 0;
        return ::ioctl(pty_.master_fd(), FIONREAD, &held) == 0 && held == 0;
    }
    // Runs body with the state folder on a small filesystem of the test's own.
    void on_own_state(const std::function<void()>& body)
    {
        const std::optional<bool> passed = in_own_mounts([&] {
            ASSERT_TRUE(mount_small_fs(state_, 64));
            body();
        });
        if (!passed)
            GTEST_SKIP() << "this system makes no user and mount namespaces";
        EXPECT_TRUE(*passed);
    }

    std::string bin_, work_, settings_, state_, lines_;
    Bytes image_;
    PtyPair pty_;
    ScopedEnvironment env_;
};

class NoteUnwritten : public NoteWork {};

// Read-only from the start: nothing can be noted. The killed run says so once, naming the notes
// folder with the system's reason and what follows; no note file is named.
TEST_F(NoteUnwritten, ReadOnlyFromTheStartIsSaidOnce)
{
    on_own_state([&] {
        fs::create_directories(lines_);
        ASSERT_TRUE(make_read_only(state_));
        FakeEeprom module(pty_, module_config());
        const std::string out = killed(module);
        module.stop();
        EXPECT_EQ(count_of(out, UNWRITTEN), 1u) << out;
        EXPECT_THAT(out, HasSubstr("(" + lines_ + ": Read-only file system)")) << out;
        EXPECT_THAT(out, HasSubstr("a send cut now cannot be completed by the next program"))
            << out;
        EXPECT_THAT(out, Not(HasSubstr(".note"))) << out;
    });
}

// A full disk from the start with no note there: the killed run says so once.
TEST_F(NoteUnwritten, FullFromTheStartWithNoNoteIsSaidOnce)
{
    on_own_state([&] {
        fs::create_directories(lines_);
        ASSERT_TRUE(fill_fs(state_));
        FakeEeprom module(pty_, module_config());
        const std::string out = killed(module);
        module.stop();
        EXPECT_EQ(count_of(out, UNWRITTEN), 1u) << out;
        EXPECT_THAT(out, HasSubstr("(" + lines_ + ": No space left on device)")) << out;
        EXPECT_THAT(out, Not(HasSubstr(".note"))) << out;
    });
}

// Each kept note's case is a suite of its own: a kill and a programming take some time.
class NoteFull : public NoteWork {};

// A full disk from the start with the note of an earlier programming there: the killed run keeps
// it in its place, and the next programming completes the record.
TEST_F(NoteFull, FromTheStartTheNoteIsKeptInItsPlace)
{
    on_own_state([&] {
        ASSERT_NO_FATAL_FAILURE(note_free_line());
        ASSERT_TRUE(fill_fs(state_));
        FakeEeprom module(pty_, module_config());
        const std::string out = killed(module);
        EXPECT_THAT(out, Not(HasSubstr(UNWRITTEN))) << out;
        programmed_exactly(module);
    });
}

// The disk fills up while the send goes: the note written at its start is kept current in its
// place.
class NoteFilling : public NoteWork {};

TEST_F(NoteFilling, MidwayTheNoteIsKeptCurrent)
{
    on_own_state([&] {
        FakeEeprom module(pty_, module_config());
        const std::string out = killed(module, [&] { ASSERT_TRUE(fill_fs(state_)); });
        EXPECT_THAT(out, Not(HasSubstr(UNWRITTEN))) << out;
        programmed_exactly(module);
    });
}

class NoteSettings : public NoteWork {};

// The settings folder read-only (a managed configuration): the notes, in the state folder, are
// kept as ever.
TEST_F(NoteSettings, AReadOnlySettingsFolderLeavesTheNotesAlone)
{
    const std::optional<bool> passed = in_own_mounts([&] {
        ASSERT_TRUE(mount_small_fs(settings_, 64));
        ASSERT_TRUE(make_read_only(settings_));
        FakeEeprom module(pty_, module_config());
        const std::string out = killed(module);
        EXPECT_THAT(out, Not(HasSubstr(UNWRITTEN))) << out;
        programmed_exactly(module);
    });
    if (!passed)
        GTEST_SKIP() << "this system makes no user and mount namespaces";
    EXPECT_TRUE(*passed);
}

// The killed run's note where an earlier version kept it, beside the port table: the next
// programming completes it at its first run and moves it to the state folder; nothing is left in
// the settings folder.
class NoteEarlier : public NoteWork {};

TEST_F(NoteEarlier, ANoteBesideThePortTableIsCompletedAndRemoved)
{
    FakeEeprom module(pty_, module_config());
    killed(module);
    std::vector<fs::path> notes;
    for (const auto& entry : fs::directory_iterator(lines_))
        notes.push_back(entry.path());
    ASSERT_EQ(notes.size(), 1u);
    const fs::path earlier = fs::path(settings_) / "lines" / notes[0].filename();
    fs::create_directories(earlier.parent_path());
    fs::rename(notes[0], earlier);
    programmed_exactly(module);
    EXPECT_FALSE(fs::exists(earlier.parent_path()));
    EXPECT_TRUE(fs::exists(notes[0]));
}

}  // namespace
