// A link that pauses after a frame the module did not acknowledge: the next attempt waits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "seriallink/proto_link.h"
#include "support/pty_link_test.h"

namespace {

class ProtoPause : public PtyLinkTest {
protected:
    void SetUp() override { open_link(115200, PROTOCOL_SMALL); }
};

TEST_F(ProtoPause, TheAttemptAfterARefusalWaitsThePause)
{
    const Bytes frame = hex("12 01 49 5C");
    FakeModule module(pty,
                      ModuleScript().expect(frame).reply({SP_NAK}).expect(frame).reply({SP_ACK}));
    pc.timing.retry_pause_ms = 300;
    const uint8_t i[] = {'I'};
    const uint64_t start = clock_now_ms();
    EXPECT_TRUE(proto_small_send(pc, SP_DC2, i));
    EXPECT_GE(clock_now_ms() - start, 300u);  // at least the pause; never an upper bound
    EXPECT_THAT(module.finish(), ::testing::IsEmpty());
}

}  // namespace
