#include "hardcopy/core/hc_ports.h"

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "seriallink/com_config.h"
#include "support/pty_module.h"

namespace {

TEST(HcPorts, SimulatorListFromTheIniThenTheNewestSeries)
{
    PtyTempDir dir;
    const std::string text = "[Zolt436-D]\r\nx=1\r\n[LOM450-E]\r\n";
    ASSERT_TRUE(file_write_replace(dir / "simulator.ini",
                                   {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
    EXPECT_EQ(hc_simulator_list(dir / "simulator.ini"),
              (std::vector<std::string>{"QV Zolt436-D simulator", "QV LOM450-E simulator",
                                        HC_NEWEST_SIMULATOR}));
    EXPECT_EQ(hc_simulator_list(dir / "missing.ini").size(), 1u);
}

TEST(HcPorts, ChosenNamesBecomeDestinations)
{
    const std::vector<std::string> sims = {"QV Zolt436-D simulator", HC_NEWEST_SIMULATOR};
    PortList ports;
    PortEntry uart, cdc;
    uart.kind = PORT_KIND_SERIAL;
    uart.number = 3;
    uart.friendly_name = "UART (COM3)";
    cdc.kind = PORT_KIND_CDC;
    cdc.number = 12;
    cdc.friendly_name = "USB Serial Port (COM12)";
    ports.rows = {uart, cdc};
    struct Row {
        const char* name;
        int port, sim_index;
        const char* sim_class;
        bool manual, baud;
    };
    const Row rows[] = {
        {"QV Zolt436-D simulator", 0, 0, "Zolt436-D", false, false},
        {"QV LOM436-D simulator", 0, -1, "LOM436-D", false, false},  // running, not listed
        {"manual", 7, -1, "", true, true},
        {"UART (COM3)", 3, -1, "", false, true},
        {"USB Serial Port (COM12)", 12, -1, "", false, false},  // USB CDC: no rate
        {"QV 5512-xUSB", PORT_PROGRAMMER, -1, "", false, true},
        {"something else", 0, -1, "", false, true},
    };
    for (const Row& r : rows) {
        HcDestination d = hc_destination(r.name, sims, ports, 7);
        EXPECT_EQ(d.port, r.port) << r.name;
        EXPECT_EQ(d.sim_index, r.sim_index) << r.name;
        EXPECT_EQ(d.sim_class, r.sim_class) << r.name;
        EXPECT_EQ(d.manual, r.manual) << r.name;
        EXPECT_EQ(d.baud_enabled, r.baud) << r.name;
    }
}

TEST(HcPorts, ClaimsMatchOnlyTheirOwnKind)
{
    const HcClaim sim3{HcClaim::SIMULATOR, 3};
    EXPECT_TRUE(hc_claim_matches(sim3, true, 3));
    EXPECT_FALSE(hc_claim_matches(sim3, false, 3));  // COM3 is not simulator 3
    EXPECT_FALSE(hc_claim_matches(HcClaim{}, false, -1));
    EXPECT_TRUE(hc_claim_matches({HcClaim::PORT, 5}, false, 5));
}

TEST(HcPorts, StartingATerminal)
{
    using Argv = std::vector<std::string>;
    using enum HcProtocolSeen;
    // First start: what the last read-out on the port found. A raw module keeps the windowed
    // terminal raw over its own stored choice (-p0); unknown leaves each to itself.
    const struct {
        bool console;
        HcProtocolSeen seen;
        Argv tail;
    } first[] = {
        {true, PACKETS, {"-p64"}},  {true, RAW, {}},       {true, UNKNOWN, {}},
        {false, PACKETS, {"-p64"}}, {false, RAW, {"-p0"}}, {false, UNKNOWN, {}},
    };
    for (const auto& c : first) {
        const std::string program = c.console ? "/bin/Pixterm" : "/bin/Zoltterminal";
        const HcTerminalStart s =
            hc_terminal_start(program, c.console, std::nullopt, 3, 9600, c.seen);
        Argv want = {program, "-c3", "-b9600"};
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(s.argv, want) << program << " " << int(c.seen);
        EXPECT_FALSE(s.bring_to_front || s.close_running);
    }
    // The same rate: only to the front.
    HcTerminalStart s = hc_terminal_start(
        "/bin/Pixterm", true, "REZ Uvorirar - COM3: 115200 baud  [ASCII]", 3, 115200, PACKETS);
    EXPECT_TRUE(s.bring_to_front);
    EXPECT_TRUE(s.argv.empty());
    // Another rate: closed and started again in the protocol it ran in.
    s = hc_terminal_start("/bin/Pixterm", true, "REZ Uvorirar - COM3: 9600 baud  [ASCII]", 3,
                          115200, PACKETS);
    EXPECT_TRUE(s.close_running);
    EXPECT_EQ(s.argv, (Argv{"/bin/Pixterm", "-c3", "-b115200"}));
    s = hc_terminal_start("/bin/Pixterm", true, "REZ Uvorirar - COM3: 9600 baud smallprotocol", 3,
                          115200, RAW);
    EXPECT_EQ(s.argv.back(), "-p64");
    // The windowed terminal is never closed by the viewer.
    s = hc_terminal_start("/bin/Zoltterminal", false, "Zolt Terminal - COM3: 9600", 3, 115200, RAW);
    EXPECT_TRUE(s.bring_to_front);
    EXPECT_FALSE(s.close_running);
    // A simulator's class travels as one argument, whatever it holds.
    s = hc_terminal_on_simulator("/bin/Pixterm", std::nullopt, "Zolt436-D; rm -rf x");
    EXPECT_EQ(s.argv, (Argv{"/bin/Pixterm", "Zolt436-D; rm -rf x"}));
}

// What a read-out tells of the module's protocol.
TEST(HcPorts, ProtocolFoundByTheIdentification)
{
    using enum HcProtocolSeen;
    const struct {
        int row;
        int protocol_after;
        bool switched;
        HcProtocolSeen seen;
    } cases[] = {
        {MODULE_LOM450_E, PROTOCOL_RAW, false, RAW},         // answered ESC '?' raw
        {MODULE_LOM450K_E, PROTOCOL_RAW, false, RAW},        // likewise
        {MODULE_ZOLT436_D, PROTOCOL_SMALL, false, PACKETS},  // answered in the small protocol
        {MODULE_ZOLTTFT61_R, PROTOCOL_RAW, true, PACKETS},   // switched off and left off (silent)
        {MODULE_MARVEX, PROTOCOL_SHORT, false, PACKETS},     // the newest series: no raw bytes
        {-1, PROTOCOL_SMALL, false, UNKNOWN},                // nobody answered
        {-1, PROTOCOL_RAW, false, UNKNOWN},
    };
    for (const auto& c : cases) {
        HcReceived r;
        r.row = c.row;
        r.proto_switched = c.switched;
        EXPECT_EQ(hc_protocol_seen(r, c.protocol_after), c.seen) << c.row;
    }
}

}  // namespace
