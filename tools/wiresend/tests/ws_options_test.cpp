/*
 * Feeds argument lists to ws_parse and checks the options that come out, with ws_usable telling
 * whether they are enough for a send. No port is opened: lookups by name go against a made-up port
 * list, and the other cases pass an empty one.
 */
#include "ws_options.h"

#include <gtest/gtest.h>

namespace {

// One row of each port kind, three in all; the names differ so that a part of one picks a single
// row.
PortList two_ports()
{
    PortList list;
    list.rows.push_back(
        {PORT_KIND_PROGRAMMER, PORT_PROGRAMMER, 0, "QV 5512-xUSB", "/dev/x", "/dev/x"});
    list.rows.push_back({PORT_KIND_SERIAL, 3, 1, "FT232R USB UART (COM3)", "/dev/y", "/dev/y"});
    list.rows.push_back({PORT_KIND_CDC, 12, 0, "Zolt Programmer (COM12)", "/dev/z", "/dev/z"});
    return list;
}

TEST(WsOptions, ProtocolBlockAndPacketSizes)
{
    struct Case {
        std::vector<std::string> args;
        int protocol, packet, block;
    };
    // A packet size picks the protocol: 128 stays in protocol 1, 300 needs protocol 2, and 5000 is
    // cut to 2042. Without -p the block is 3 bytes, and -s is held within 1 to 256, so 1000 gives
    // 256 and 0 gives 1.
    const Case cases[] = {
        {{"f"}, 0, 64, 3},
        {{"f", "-p"}, 1, 64, 16},
        {{"f", "-p128"}, 1, 128, 16},
        {{"f", "-P300"}, 2, 300, 16},
        {{"f", "-p5000"}, 2, 2042, 16},
        {{"f", "-p0"}, 1, 64, 16},  // a packet size below 1 keeps 64
        {{"f", "-s1000"}, 0, 64, 256},
        {{"f", "-s0"}, 0, 64, 1},
    };
    for (const Case& c : cases) {
        WsOptions o = ws_parse(c.args, {});
        EXPECT_EQ(o.protocol, c.protocol) << c.args.back();
        EXPECT_EQ(o.packet_size, c.packet) << c.args.back();
        EXPECT_EQ(o.block_size, c.block) << c.args.back();
    }
}

TEST(WsOptions, RatesPortsAndUsage)
{
    WsOptions o = ws_parse({}, {});
    EXPECT_FALSE(ws_usable(o));
    // A file name alone is enough; port, rate and CTS limit have defaults.
    o = ws_parse({"up.DF"}, {});
    EXPECT_TRUE(ws_usable(o));
    EXPECT_EQ(o.port, 1);
    EXPECT_EQ(o.baud, 9600);
    EXPECT_EQ(o.cts_limit, 300);

    // A refused rate becomes 0 and leaves a message, in argument order. The bad -b is what makes
    // the options unusable; a bad -n alone still lets the file go out.
    o = ws_parse({"up.DF", "-b12345", "-n7"}, {});
    EXPECT_EQ(o.baud, 0);
    EXPECT_EQ(o.new_baud, 0);
    EXPECT_EQ(o.messages, (std::vector<std::string>{"\nBaudrate 12345 is not supported !",
                                                    "\nNew Baudrate 7 is not supported !"}));
    EXPECT_FALSE(ws_usable(o));

    // A later argument overrides an earlier one.
    o = ws_parse({"a.DF", "-b12345", "-b921600", "b.DF", "-c5512", "-t50", "-a0", "-h1"}, {});
    // The 0 left by -b12345 is not final: the later 921600 replaces it, as b.DF replaces a.DF. The
    // number 5512 selects the programmer.
    EXPECT_TRUE(ws_usable(o));
    EXPECT_EQ(o.file, "b.DF");
    EXPECT_EQ(o.baud, 921600);
    EXPECT_EQ(o.port, PORT_PROGRAMMER);
    EXPECT_EQ(o.cts_limit, 50);
    EXPECT_EQ(o.read_acks, 0);
    EXPECT_EQ(o.handshake, 1);
}

TEST(WsOptions, PortByNameIgnoresCase)
{
    PortList list = two_ports();
    // The quotes are not part of the name, and a part of the row's name is enough: this finds
    // "Zolt Programmer (COM12)" and takes port 12 from its row.
    WsOptions o = ws_parse({"f", "-c\"zolt programmer\""}, list);
    EXPECT_EQ(o.port, 12);
    EXPECT_TRUE(o.by_name);
    EXPECT_EQ(o.named.kind, PORT_KIND_CDC);
    o = ws_parse({"f", "-cft232"}, list);
    EXPECT_EQ(o.port, 3);
    EXPECT_EQ(o.named.handshake_allowed, 1);
    // A name that matches no row gives port 0, which is not usable, instead of falling back to the
    // default port 1.
    o = ws_parse({"f", "-cnothing"}, list);
    EXPECT_EQ(o.port, 0);
    EXPECT_FALSE(ws_usable(o));
}

TEST(WsOptions, TerminalPathJoinsQuotedParts)
{
    WsOptions o = ws_parse({"f", "-r"}, {});
    EXPECT_TRUE(o.restart);
    EXPECT_EQ(o.terminal, "Pixterm.exe");
    // The quote opens in one argument and closes in the next, so the two are joined with a space;
    // after the closing quote -b19200 is read as an option again.
    o = ws_parse({"f", "-r'/opt/my", "tools/Pixterm'", "-b19200"}, {});
    EXPECT_EQ(o.terminal, "/opt/my tools/Pixterm");
    EXPECT_EQ(o.baud, 19200);
    o = ws_parse({"f", "-r/usr/bin/Pixterm"}, {});
    EXPECT_EQ(o.terminal, "/usr/bin/Pixterm");
}

}  // namespace
