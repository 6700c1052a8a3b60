// A GoogleTest fixture: an open link (COM3 on a pty, no handshake) with short frame waits,
// and a module side ready to be scripted. Closed again without a real pause.
#pragma once

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "support/pty_module.h"

class PtyLinkTest : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);

    // Opens at baud with the given protocol. Waits of 1 s for acknowledges and 500 ms for
    // replies: a scripted module thread on a loaded machine (sanitizers, several times more
    // threads than cores) can be held off the processor for a few hundred milliseconds, so
    // shorter waits make answers that do come look missing.
    void open_link(int baud, int protocol)
    {
        pc.handshake = 0;
        pc.protocol = protocol;
        pc.cts_limit = 10;
        pc.timing = {100, 50, 50, 50, 50, 0, 0};
        ASSERT_TRUE(com_open(pc, 3, baud)) << com_last_error(pc);
    }
    void TearDown() override
    {
        FakeClock quick;
        com_close(pc);
    }
};
