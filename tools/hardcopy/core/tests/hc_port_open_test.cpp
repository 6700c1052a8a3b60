#include "hardcopy/core/hc_port_open.h"

#include <gtest/gtest.h>

#include "seriallink/com_link.h"
#include "support/pty_module.h"

namespace {

TEST(HcPortOpen, HandshakeAndBlockSizeFollowThePortsKind)
{
    PortList ports;
    const int rows[][3] = {{PORT_KIND_SERIAL, 3, 1},
                           {PORT_KIND_CDC, 12, 0},
                           {PORT_KIND_PROGRAMMER, PORT_PROGRAMMER, 0}};
    for (const auto& r : rows) {
        PortEntry e;
        e.kind = r[0];
        e.number = r[1];
        e.handshake_allowed = r[2];
        ports.rows.push_back(e);
    }
    struct Case {
        int port;
        int handshake, block_size;
    };
    const Case cases[] = {
        {3, 1, 3}, {12, 0, 64}, {PORT_PROGRAMMER, 0, 3}, {7, 1, 3},  // not in the list
    };
    for (const Case& c : cases) {
        PortConfig pc;
        pc.handshake = -1;
        pc.block_size = -1;
        hc_port_settings(ports, c.port, pc);
        EXPECT_EQ(pc.handshake, c.handshake) << c.port;
        EXPECT_EQ(pc.block_size, c.block_size) << c.port;
    }
}

TEST(HcPortOpen, ABusyPortIsTriedOnceMore)
{
    EXPECT_EQ(hc_port_open_failed(false), HcOpenFailed::RETRY_LATER);
    EXPECT_EQ(hc_port_open_failed(true), HcOpenFailed::GIVE_UP);
}

TEST(HcPortOpen, TheReadoutPortIsLeftOpenAtTheChosenRate)
{
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    pc.com.close_pause_ms = 0;
    const HcPortOpened opened = hc_port_open_readout(pc, 3, 9600);
    EXPECT_TRUE(opened.open) << com_last_error(pc);
    EXPECT_TRUE(opened.high_rate);
    EXPECT_TRUE(com_is_open(pc));
    EXPECT_EQ(pc.open_baud, 9600);
    com_close(pc);

    PortConfig none = link_on_pty(LinkSetup{}, pty, dir);
    none.com.close_pause_ms = 0;
    const HcPortOpened missing = hc_port_open_readout(none, 9, 9600);
    EXPECT_FALSE(missing.open);
    EXPECT_FALSE(missing.high_rate);
}

}  // namespace
