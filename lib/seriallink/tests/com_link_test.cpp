#include "seriallink/com_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "eventually.h"
#include "platform/clock.h"
#include "support/pty_module.h"
#include "seriallink/tick.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

bool await_waiting(PortConfig& pc, int n)
{
    return eventually([&] { return com_bytes_waiting(pc) >= n; });
}

void put(const PtyPair& pty, const Bytes& bytes)
{
    ASSERT_EQ(::write(pty.master_fd(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

TEST(TickClock, WaitsLastBetweenNAndNPlusOneTicks)
{
    struct Case {
        uint64_t start_ms;
        int n;
        uint64_t elapsed;
    };
    const Case cases[] = {
        {1000, 0, 10}, {1005, 0, 5}, {1009, 0, 1}, {1000, 10, 110}, {1003, 10, 107}, {1000, 1, 20},
    };
    for (const Case& c : cases) {
        FakeClock clock(c.start_ms);
        int32_t before = tick_now();
        tick_wait(c.n);
        EXPECT_EQ(clock.now() - c.start_ms, c.elapsed) << c.start_ms << " " << c.n;
        EXPECT_EQ(tick_now() - before, c.n + 1);
    }
}

TEST(TickClock, TickIsTheMillisecondClockOverTen)
{
    FakeClock clock(123456);
    EXPECT_EQ(tick_now(), 12345);
    clock.advance(9);
    EXPECT_EQ(tick_now(), 12346);
    int32_t end = tick_deadline(3);
    EXPECT_FALSE(tick_passed(end));
    clock.advance(30);
    EXPECT_TRUE(tick_passed(end));
}

class ComLink : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkProgram::CONSOLE_TERMINAL, pty, dir);
    void TearDown() override
    {
        FakeClock quick;  // no real pause on the way out
        com_close(pc);
    }
};

TEST_F(ComLink, OpensTheMappedDeviceWithItsSettings)
{
    pc.handshake = 1;
    ASSERT_EQ(com_open(pc, 3, 19200), 1) << com_last_error(pc);
    EXPECT_TRUE(com_is_open(pc));
    EXPECT_EQ(pty.baud(), 19200);
    EXPECT_TRUE(pty.handshake());
    EXPECT_EQ(com_get_baud(pc), 19200);
    EXPECT_EQ(pc.port, 3);

    com_set_handshake(pc, 0);
    EXPECT_FALSE(pty.handshake());
    EXPECT_EQ(com_set_baud(pc, 921600), 1);
    EXPECT_EQ(pty.baud(), 921600);
    EXPECT_EQ(pc.baud, 921600);
    EXPECT_EQ(com_set_baud(pc, 1234), 0);  // refused: the line keeps its rate
    EXPECT_EQ(pty.baud(), 921600);
}

TEST_F(ComLink, OpeningAgainClosesTheOldLinkFirst)
{
    FakeClock clock;
    ASSERT_EQ(com_open(pc, 3, 9600), 1);
    // The old descriptor would still hold the lock if it were leaked.
    ASSERT_EQ(com_open(pc, 3, 38400), 1) << com_last_error(pc);
    EXPECT_EQ(pty.baud(), 38400);
}

TEST_F(ComLink, ProfilesDecideTheHandshakeOfTheOpen)
{
    struct Case {
        LinkProgram program;
        int flag;
        int port;
        bool rtscts;
        int flag_after;
    };
    const Case cases[] = {
        {LinkProgram::CONSOLE_TERMINAL, 0, 3, false, 0},
        {LinkProgram::CONSOLE_TERMINAL, 1, 3, true, 1},
        {LinkProgram::LOM_COMPILER, 0, 3, true, 0},  // always RTS/CTS
        {LinkProgram::SIMULATOR, 0, 3, true, 0},
        {LinkProgram::FILE_SENDER, 1, PORT_PROGRAMMER, false, 0},  // the programmer: off
    };
    FakeClock clock;
    for (const Case& c : cases) {
        PortConfig p = link_on_pty(c.program, pty, dir, c.port);
        p.handshake = c.flag;
        ASSERT_EQ(com_open(p, c.port, 9600), 1) << com_last_error(p);
        EXPECT_EQ(pty.handshake(), c.rtscts) << int(c.program);
        EXPECT_EQ(p.handshake, c.flag_after) << int(c.program);
        com_close(p);
    }
    PortConfig p = link_on_pty(LinkProgram::ZOLT450_COMPILER, pty, dir, PORT_PROGRAMMER);
    EXPECT_EQ(com_open(p, PORT_PROGRAMMER, 9600), 0);  // this build has no programmer
    EXPECT_THAT(com_last_error(p), HasSubstr("programmer"));
}

TEST_F(ComLink, FailedOpensLeaveNothingOpenAndSayWhy)
{
    struct Case {
        int port;
        std::string device;
        const char* words;
    };
    const Case cases[] = {
        {4, "", "no device is known"},         {5, "/nonexistent/ttyUSB5", "does not exist"},
        {0, "", "not a port number"},          {257, "", "not a port number"},
        {PORT_PROGRAMMER, "", "not attached"},
    };
    FakeClock clock;
    for (const Case& c : cases) {
        PortConfig p = link_on_pty(LinkProgram::CONSOLE_TERMINAL, pty, dir);
        if (!c.device.empty())
            p.ports.overrides[c.port] = c.device;
        EXPECT_EQ(com_open(p, c.port, 9600), 0) << c.port;
        EXPECT_FALSE(com_is_open(p));
        EXPECT_THAT(com_last_error(p), HasSubstr(c.words)) << c.port;
        uint64_t before = clock.now();
        com_drain(p);
        EXPECT_EQ(clock.now(), before);  // returns at once
        EXPECT_EQ(com_read_byte(p, 5), -1);
        uint8_t buf[2];
        EXPECT_EQ(com_read_block(p, buf, 2, 5), -1);
        EXPECT_EQ(com_bytes_waiting(p), -1);
        EXPECT_EQ(com_output_pending(p), -1);
        EXPECT_EQ(com_write_byte(p, 'x'), 0);
        EXPECT_EQ(com_check_removed(p), 0);
    }
}

TEST_F(ComLink, AHeldPortFailsToOpenInAnotherProcess)
{
    ASSERT_EQ(com_open(pc, 3, 9600), 1);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FakeClock clock;
        PortConfig other = link_on_pty(LinkProgram::FILE_SENDER, pty, dir);
        int opened = com_open(other, 3, 9600);
        bool ok = opened == 0 && com_last_error(other).find("in use") != std::string::npos &&
                  com_last_error(other).find("COM3") != std::string::npos;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ComLink, ReadByteWithNoTicksTriesOnce)
{
    FakeClock clock;
    ASSERT_EQ(com_open(pc, 3, 9600), 1);
    uint64_t before = clock.now();
    EXPECT_EQ(com_read_byte(pc, 0), -1);
    EXPECT_EQ(clock.now(), before);
    put(pty, {0xA5});
    ASSERT_TRUE(await_waiting(pc, 1));
    EXPECT_EQ(com_read_byte(pc, 0), 0xA5);
}

TEST_F(ComLink, ReadTimeOutsCountTickChanges)
{
    FakeClock clock(1000);
    ASSERT_EQ(com_open(pc, 3, 9600), 1);
    uint64_t before = clock.now();
    EXPECT_EQ(com_read_byte(pc, 7), -1);
    EXPECT_EQ(clock.now() - before, 70u);
}

TEST_F(ComLink, ReadBlockLeavesAnIncompleteBlockQueued)
{
    ASSERT_EQ(com_open(pc, 3, 9600), 1);
    put(pty, {1, 2, 3, 4});
    ASSERT_TRUE(await_waiting(pc, 4));
    uint8_t buf[8] = {};
    {
        FakeClock clock(1000);
        EXPECT_EQ(com_read_block(pc, buf, 5, 50), 0);
        EXPECT_GE(clock.now() - 1000, 490u);
        EXPECT_LE(clock.now() - 1000, 500u);
    }
    EXPECT_EQ(com_bytes_waiting(pc), 4);
    put(pty, {5, 6});
    ASSERT_TRUE(await_waiting(pc, 6));
    EXPECT_EQ(com_read_block(pc, buf, 5, 50), 5);
    EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(com_read_byte(pc, 10), 6);
}

TEST_F(ComLink, ReadBlockTakesABlockThatArrivesWhileWaiting)
{
    ASSERT_EQ(com_open(pc, 3, 9600), 1);
    FakeModule module(pty, ModuleScript().delay(20).reply({9, 8}).delay(20).reply({7}));
    uint8_t buf[3];
    EXPECT_EQ(com_read_block(pc, buf, 3, 100), 3);
    EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{9, 8, 7}));
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(ComLink, SendWritesBlocksOfTheBlockSize)
{
    struct Case {
        int block_size;
        std::vector<size_t> writes;
    };
    const Case cases[] = {
        {3, {3, 3, 2}}, {1, {1, 1, 1, 1, 1, 1, 1, 1}}, {0, {1, 1, 1, 1, 1, 1, 1, 1}}, {8, {8}},
        {64, {8}},
    };
    for (const Case& c : cases) {
        PtyPair line;
        PortConfig p = link_on_pty(LinkProgram::CONSOLE_TERMINAL, line, dir);
        p.block_size = c.block_size;
        p.handshake = 1;
        ASSERT_EQ(com_open(p, 3, 9600), 1);
        // Every write asks for CTS first.
        int cts_asked = 0;
        p.dev.modem_override = [&] {
            ++cts_asked;
            return SerialModem{SerialModemState::OK, TIOCM_CTS};
        };
        std::vector<size_t> writes;
        p.dev.write_observer = [&](size_t n) { writes.push_back(n); };
        const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(com_send(p, data, 8), 1);
        EXPECT_EQ(writes, c.writes) << c.block_size;
        EXPECT_EQ(size_t(cts_asked), c.writes.size());
        ModuleSide side(line);
        EXPECT_EQ(side.read(8, 500), Bytes(data, data + 8));
        FakeClock quick;
        com_close(p);
    }
}

TEST_F(ComLink, CtsWaitGivesUpAfterTheLimit)
{
    struct Case {
        int handshake;
        SerialModemState state;
        int lines;
        int result;
        uint64_t waited;
    };
    const Case cases[] = {
        {1, SerialModemState::OK, 0, 0, 60},          // CTS low: cts_limit + 1 tick changes
        {1, SerialModemState::OK, TIOCM_CTS, 1, 0},   // CTS high: at once
        {0, SerialModemState::OK, 0, 1, 0},           // no handshake: CTS does not matter
        {1, SerialModemState::FAILED, 0, 0, 60},      // unreadable status counts as busy
        {1, SerialModemState::UNSUPPORTED, 0, 1, 0},  // no modem lines (a pty): not busy
    };
    for (const Case& c : cases) {
        PtyPair line;
        PortConfig p = link_on_pty(LinkProgram::CONSOLE_TERMINAL, line, dir);
        p.handshake = c.handshake;
        p.cts_limit = 5;
        ASSERT_EQ(com_open(p, 3, 9600), 1);
        p.dev.modem_override = [&] { return SerialModem{c.state, c.lines}; };
        FakeClock clock(2000);
        EXPECT_EQ(com_busy(p), c.result ? 0 : (c.state == SerialModemState::FAILED ? -1 : 1));
        EXPECT_EQ(com_write_byte(p, 'x'), c.result) << int(c.state) << " " << c.lines;
        EXPECT_EQ(clock.now() - 2000, c.waited);
        const uint8_t block[2] = {1, 2};
        EXPECT_EQ(com_write_block(p, block, 2), c.result);
        com_close(p);
    }
}

TEST_F(ComLink, DrainDropsWhatIsWaiting)
{
    ASSERT_EQ(com_open(pc, 3, 9600), 1);
    Bytes junk(300, 0x55);
    put(pty, junk);
    ASSERT_TRUE(await_waiting(pc, 300));
    com_drain(pc);
    EXPECT_EQ(com_bytes_waiting(pc), 0);
}

TEST_F(ComLink, CloseFollowsTheBuild)
{
    struct Case {
        LinkProgram program;
        bool open;
        int result;
        uint64_t slept;
    };
    const Case cases[] = {
        {LinkProgram::CONSOLE_TERMINAL, false, 0, 50},
        {LinkProgram::CONSOLE_TERMINAL, true, 1, 50},
        {LinkProgram::ZOLT450_COMPILER, false, 0, 0},
        {LinkProgram::ZOLT450_COMPILER, true, 1, 50},
        {LinkProgram::LOM_COMPILER, false, 0, 0},
        {LinkProgram::SIMULATOR, true, 1, 210},  // 20 ticks: 200 to 210 ms
    };
    for (const Case& c : cases) {
        PortConfig p = link_on_pty(c.program, pty, dir);
        if (c.open) {
            ASSERT_EQ(com_open(p, 3, 9600), 1);
        }
        FakeClock clock(5000);
        EXPECT_EQ(com_close(p), c.result) << int(c.program);
        EXPECT_EQ(clock.now() - 5000, c.slept) << int(c.program);
        EXPECT_FALSE(com_is_open(p));
    }
}

TEST_F(ComLink, BaudWithoutAPortFollowsTheBuild)
{
    struct Case {
        LinkProgram program;
        int result;
    };
    const Case cases[] = {{LinkProgram::CONSOLE_TERMINAL, 1},
                          {LinkProgram::ZOLT450_COMPILER, 1},
                          {LinkProgram::SIMULATOR, 0}};
    for (const Case& c : cases) {
        PortConfig p = port_config_for(c.program);
        EXPECT_EQ(com_set_baud(p, 115200), c.result);
        EXPECT_EQ(com_get_baud(p), 0);
    }
    FakeClock clock;
    PortConfig z = port_config_for(LinkProgram::ZOLT450_COMPILER);
    EXPECT_EQ(com_flush_sleep(z, 10), 0);
    EXPECT_EQ(clock.now(), 1000u);
    PortConfig t = port_config_for(LinkProgram::CONSOLE_TERMINAL);
    EXPECT_EQ(com_flush_sleep(t, 10), 1);
    EXPECT_EQ(clock.now(), 1100u);
}

TEST_F(ComLink, APulledAdapterIsDetectedAndForgotten)
{
    pc.handshake = 1;
    ASSERT_EQ(com_open(pc, 3, 9600), 1);
    EXPECT_EQ(com_check_removed(pc), 0);  // a pty has no modem lines, but it is there
    EXPECT_EQ(com_busy(pc), 0);
    pty.close_master();
    EXPECT_EQ(com_check_removed(pc), 1);
    EXPECT_FALSE(com_is_open(pc));
    EXPECT_EQ(com_check_removed(pc), 0);
    EXPECT_EQ(com_read_byte(pc, 1), -1);
}

TEST_F(ComLink, IoOnAPulledAdapterFailsAtOnce)
{
    ASSERT_EQ(com_open(pc, 3, 9600), 1);
    pty.close_master();
    FakeClock clock(1000);
    EXPECT_EQ(com_read_byte(pc, 100), -1);
    uint8_t buf[4];
    EXPECT_EQ(com_read_block(pc, buf, 4, 100), 0);
    EXPECT_EQ(com_write_byte(pc, 1), 0);
    com_drain(pc);
    EXPECT_EQ(clock.now(), 1000u);
}

TEST_F(ComLink, APulledProgrammerIsReopenedOrDropped)
{
    PortConfig p = link_on_pty(LinkProgram::CONSOLE_TERMINAL, pty, dir, PORT_PROGRAMMER);
    ASSERT_EQ(com_open(p, PORT_PROGRAMMER, 115200), 1);
    EXPECT_EQ(p.link, LinkType::PROGRAMMER);
    EXPECT_EQ(com_bytes_waiting(p), 0);
    pty.close_master();
    FakeClock clock;
    EXPECT_EQ(com_bytes_waiting(p), 0);  // the reading failed: reopened (which fails here)
    EXPECT_FALSE(com_is_open(p));
    EXPECT_EQ(com_bytes_waiting(p), -1);
}

}  // namespace
