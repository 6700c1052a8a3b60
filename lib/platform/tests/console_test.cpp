#include "platform/console.h"
#include "platform/signals.h"
#include "eventually.h"
#include "fresh_process.h"
#include "path_tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

ConKey key(uint16_t vk, uint8_t ch, uint8_t mods = 0)
{
    ConKey k;
    k.vk = vk;
    k.ch = ch;
    k.mods = mods;
    return k;
}

TEST(Console, DecodesKeys)
{
    const uint16_t F1 = CON_VK_F1;
    const struct {
        std::string bytes;
        size_t used;
        ConKey want;
    } cases[] = {
        {"a", 1, key('A', 'a')},
        {"A", 1, key('A', 'A', CON_SHIFT)},
        {"5", 1, key('5', '5')},
        {"\xe4", 1, key(0, 0xE4)},
        {"#", 1, key(0, '#')},
        {"\r", 1, key(CON_VK_RETURN, '\r')},
        {"\n", 1, key(CON_VK_RETURN, '\r')},
        {"\x7f", 1, key(CON_VK_BACK, 8)},
        {"\x03", 1, key('C', 3, CON_CTRL)},
        {"\t", 1, key(CON_VK_TAB, '\t')},
        {"\x1b"
         "1",
         2, key('1', '1', CON_ALT)},  // ALT+1
        {"\x1b"
         "A",
         2, key('A', 'A', CON_ALT | CON_SHIFT)},  // ALT+capital A
        {"\x1b[A", 3, key(CON_VK_UP, 0)},
        {"\x1b[1;5D", 6, key(CON_VK_LEFT, 0, CON_CTRL)},
        {"\x1bOP", 3, key(F1, 0)},
        {"\x1bOS", 3, key(F1 + 3, 0)},
        {"\x1b[1;2P", 6, key(F1, 0, CON_SHIFT)},  // SHIFT+F1
        {"\x1bO2Q", 4, key(F1 + 1, 0, CON_SHIFT)},
        {"\x1b[1;3S", 6, key(F1 + 3, 0, CON_ALT)},  // ALT+F4
        {"\x1b[15~", 5, key(F1 + 4, 0)},
        {"\x1b[21;5~", 7, key(F1 + 9, 0, CON_CTRL)},  // CTRL+F10
        {"\x1b[24~", 5, key(F1 + 11, 0)},
        {"\x1b[3~", 4, key(CON_VK_DELETE, 0)},
        {"\x1b[6~", 4, key(CON_VK_NEXT, 0)},
        {"\x1b[[C", 4, key(F1 + 2, 0)},  // Linux console F3
        {"\x1b[Z", 3, key(CON_VK_TAB, '\t', CON_SHIFT)},
        {"\x1b[99~", 5, key(0, 0)},                        // unknown, taken whole
        {"\x1b[1;5Dx", 6, key(CON_VK_LEFT, 0, CON_CTRL)},  // only the first key
        {"\x1b[12345678901234567890123456789012345678", 32, key(0, 0)},
    };
    for (const auto& c : cases) {
        ConKey k;
        EXPECT_EQ(con_decode_key(c.bytes, true, &k), c.used) << testing::PrintToString(c.bytes);
        EXPECT_EQ(k, c.want) << testing::PrintToString(c.bytes) << " gave vk " << k.vk << " ch "
                             << int(k.ch) << " mods " << int(k.mods);
    }
}

TEST(Console, IncompleteSequencesWaitOrEndAsTheyAre)
{
    ConKey k;
    for (const char* part : {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\x1b[["})
        EXPECT_EQ(con_decode_key(part, true, &k), 0u) << testing::PrintToString(std::string(part));
    EXPECT_EQ(con_decode_key("\x1b", false, &k), 1u);
    EXPECT_EQ(k, key(CON_VK_ESCAPE, 0x1B));
    EXPECT_EQ(con_decode_key("\x1b[", false, &k), 2u);
    EXPECT_EQ(k, key(0, '[', CON_ALT));
    EXPECT_EQ(con_decode_key("\x1b[1;", false, &k), 4u);
    EXPECT_EQ(k, key(0, 0));
    EXPECT_EQ(con_decode_key("", false, &k), 0u);
}

TEST(Console, WindowsAttributesAsColours)
{
    const struct {
        uint16_t attr;
        const char* want;
    } cases[] = {
        {7, "\x1b[0m"},           {12, "\x1b[0;91m"},
        {15, "\x1b[0;1m"},        {1, "\x1b[0;34m"},
        {4, "\x1b[0;31m"},        {10, "\x1b[0;92m"},
        {0x1F, "\x1b[0;97;44m"},  {0x0F + 0x70, "\x1b[0;97;47m"},
        {0xC0, "\x1b[0;30;101m"}, {0, "\x1b[0;30m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(con_color_sequence(c.attr), c.want) << c.attr;
}

std::string drain(int fd)
{
    std::string out;
    char buf[256];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 20) > 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
    }
    return out;
}

TEST(Console, PlainTextWhenNotATerminal)
{
    int out[2], in[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(in), 0);
    Console con;
    con.in_fd = in[0];
    con.out_fd = out[1];
    EXPECT_FALSE(con_out_is_terminal(con));
    con_set_color(con, CON_LIGHT_RED);
    con_goto(con, 3, 4);
    con_clear(con);
    con_set_title(con, "Pixterm");
    con_write(con, "text\n");
    // Input without a terminal never blocks: the default is taken (and shown).
    EXPECT_EQ(con_prompt(con, "Enter RS485 Address to select: ", "7"), "7");
    EXPECT_EQ(con_read_line(con, "def"), "def");
    EXPECT_FALSE(con_raw_begin(con));
    EXPECT_FALSE(con_key_available(con, 0));
    int cols = 0, rows = 0;
    con_size(con, &cols, &rows);
    EXPECT_EQ(cols, 80);
    EXPECT_EQ(rows, 25);
    EXPECT_EQ(drain(out[0]), "text\nEnter RS485 Address to select: 7\n");
    for (int fd : {out[0], out[1], in[0], in[1]})
        close(fd);
}

// A pseudo-terminal: the console works on its terminal side, the test types and reads on the
// other.
class Pty : public testing::Test {
protected:
    void SetUp() override
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        con_.in_fd = slave_;
        con_.out_fd = slave_;
    }
    void TearDown() override
    {
        con_raw_end(con_);
        close(slave_);
        close(master_);
    }
    void type(const std::string& bytes)
    {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    bool canonical() const
    {
        termios t{};
        tcgetattr(slave_, &t);
        return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    }

    int master_ = -1;
    int slave_ = -1;
    Console con_;
    ScopedEnv term_{"TERM", "xterm"};
};

TEST_F(Pty, SequencesOnlyOnATerminal)
{
    EXPECT_TRUE(con_out_is_terminal(con_));
    con_set_color(con_, CON_LIGHT_RED);
    con_goto(con_, 0, 1);
    con_set_title(con_, "QV\x1b]2;evil\x07 title\n");
    con_set_color(con_, CON_NORMAL);
    EXPECT_EQ(drain(master_), "\x1b[0;91m\x1b[2;1H\x1b]0;QV]2;evil title\x07\x1b[0m");

    ScopedEnv dumb("TERM", "dumb");
    con_clear(con_);
    EXPECT_EQ(drain(master_), "");

    winsize ws{};
    ws.ws_col = 132;
    ws.ws_row = 43;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
    int cols = 0, rows = 0;
    con_size(con_, &cols, &rows);
    EXPECT_EQ(cols, 132);
    EXPECT_EQ(rows, 43);
}

TEST_F(Pty, RawKeysArriveOneByOne)
{
    ASSERT_TRUE(canonical());
    ASSERT_TRUE(con_raw_begin(con_));
    EXPECT_FALSE(canonical());
    EXPECT_FALSE(con_key_available(con_, 0));

    type("x\x1b[A\x1bOP\x1b[21;5~\x13");
    EXPECT_TRUE(con_key_available(con_, 100));
    const ConKey want[] = {key('X', 'x'), key(CON_VK_UP, 0), key(CON_VK_F1, 0),
                           key(CON_VK_F1 + 9, 0, CON_CTRL), key('S', 0x13, CON_CTRL)};
    for (const ConKey& w : want) {
        ConKey k;
        ASSERT_EQ(con_read_key(con_, &k, 200), ConRead::KEY);
        EXPECT_EQ(k, w) << "vk " << k.vk << " ch " << int(k.ch);
    }
    ConKey k;
    EXPECT_EQ(con_read_key(con_, &k, 10), ConRead::NONE);

    // A lone ESC is the Escape key once nothing follows it.
    type("\x1b");
    ASSERT_EQ(con_read_key(con_, &k, 200), ConRead::KEY);
    EXPECT_EQ(k, key(CON_VK_ESCAPE, 0x1B));

    // Line input keeps raw mode: Backspace takes a character back, Enter ends the line;
    // Esc and Ctrl+C cancel it.
    struct Line {
        const char* typed;
        std::optional<std::string> line;
    };
    const Line lines[] = {
        {"12\n", "12"},
        {"1x\x7f"
         "2\r",
         "12"},
        {"ab\x1b", std::nullopt},
        {"ab\x03", std::nullopt},
        {"\n", ""},
    };
    for (const Line& l : lines) {
        // Typed once the line is being read: only then is Ctrl+C a key rather than a signal
        // the terminal swallows.
        std::thread typist([&] {
            eventually([&] {
                termios t{};
                return tcgetattr(slave_, &t) == 0 && !(t.c_lflag & ISIG);
            });
            type(l.typed);
        });
        EXPECT_EQ(con_read_line(con_, "0"), l.line) << l.typed;
        typist.join();
        EXPECT_TRUE(con_.raw);
        EXPECT_FALSE(canonical());
    }

    con_raw_end(con_);
    EXPECT_TRUE(canonical());
}

// Without signal keys CTRL+C is a typed character while raw; the signals come back with the
// terminal's settings.
TEST_F(Pty, SignalKeysAreTypedCharactersWhenAskedSo)
{
    auto signals_on = [&] {
        termios t{};
        tcgetattr(slave_, &t);
        return (t.c_lflag & ISIG) != 0;
    };
    ASSERT_TRUE(signals_on());
    ASSERT_TRUE(con_raw_begin(con_, {.signal_keys = false}));
    EXPECT_FALSE(signals_on());
    type("\x03\x1a");
    ConKey k;
    ASSERT_EQ(con_read_key(con_, &k, 200), ConRead::KEY);
    EXPECT_EQ(k.ch, 0x03);
    ASSERT_EQ(con_read_key(con_, &k, 200), ConRead::KEY);
    EXPECT_EQ(k.ch, 0x1A);
    con_raw_end(con_);
    EXPECT_TRUE(signals_on());
    EXPECT_TRUE(canonical());
}

TEST_F(Pty, TerminalIsRestoredWhenTheProgramEnds)
{
    // The program is a fresh process on this terminal: it ends after this process looked.
    FreshProcess fresh;
    fresh.given = ptsname(master_);
    for (int how : {0, SIGTERM, SIGINT}) {
        const int status = fresh_process_run(
            [how] {
                signal(SIGINT, SIG_DFL);  // a background job may have inherited it ignored
                const int fd = open(fresh_process_given().c_str(), O_RDWR | O_NOCTTY);
                Console con;
                con.in_fd = fd;
                con.out_fd = fd;
                if (fd < 0 || !con_raw_begin(con))
                    _exit(3);
                if (how)
                    kill(getpid(), how);
                std::exit(0);  // ends through the exit handlers
            },
            fresh);
        ASSERT_NE(status, -1);
        if (how) {
            ASSERT_TRUE(WIFSIGNALED(status)) << how;
            EXPECT_EQ(WTERMSIG(status), how);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_TRUE(canonical()) << "after " << how;
    }
}

// True while the process sleeps in poll(), where every wait for a key blocks.
bool sleeps_in_poll(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
    long call = -1;
    if (!(f >> call))  // "running", or gone
        return false;
#ifdef SYS_poll
    if (call == SYS_poll)
        return true;
#endif
    return call == SYS_ppoll;
}

// A watched ending signal ends every wait for a key, the one that comes while the wait
// blocks as well as one noted just before it (never lost between the look and the wait); the
// wait says so and leaves the terminal's settings as they were.
TEST_F(Pty, AWatchedSignalEndsEveryWaitForAKey)
{
    enum Wait { WAIT_KEY, READ_KEY, READ_LINE };
    const char* const names[] = {"con_wait_key", "con_read_key", "con_read_line"};
    for (Wait wait : {WAIT_KEY, READ_KEY, READ_LINE})
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            for (bool before : {false, true}) {
                SCOPED_TRACE(std::string(names[wait]) + " signal " + std::to_string(sig) +
                             (before ? " before" : " during"));
                // Each wait in a process of its own, which the signal ends unless it is watched.
                FreshProcess fresh;
                fresh.limit = 2 * EVENTUALLY_DEADLINE;
                EXPECT_TRUE(in_fresh_process(
                    [&] {
                        for (int s : {SIGINT, SIGTERM, SIGHUP})
                            signal(s, SIG_DFL);  // a background job may have inherited them ignored
                        SignalWatch watch({SIGTERM, SIGINT, SIGHUP});
                        if (wait == READ_KEY)
                            con_raw_begin(con_);
                        if (before)
                            raise(sig);
                        // Else the signal comes while the wait blocks, not before it began: sent
                        // to the process by a thread that takes none itself.
                        std::thread sender;
                        if (!before)
                            sender = std::thread([sig] {
                                sigset_t all;
                                sigfillset(&all);
                                pthread_sigmask(SIG_BLOCK, &all, nullptr);
                                EXPECT_TRUE(eventually([] { return sleeps_in_poll(getpid()); }))
                                    << "the process never waited for a key";
                                kill(getpid(), sig);
                            });
                        bool ended = false;
                        ConKey k;
                        switch (wait) {
                        case WAIT_KEY: ended = con_wait_key(con_) == ConRead::SIGNAL; break;
                        case READ_KEY: ended = con_read_key(con_, &k, -1) == ConRead::SIGNAL; break;
                        case READ_LINE: ended = !con_read_line(con_, "7").has_value(); break;
                        }
                        con_raw_end(con_);
                        if (sender.joinable())
                            sender.join();
                        EXPECT_TRUE(ended) << "the wait went on";
                        EXPECT_EQ(signal_noted(), sig);
                        EXPECT_TRUE(canonical());
                    },
                    fresh));
            }
}

}  // namespace
