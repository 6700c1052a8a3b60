// The module side of the small protocol without a port: requests and replies, data frames
// and the input ring's room, address frames.
#include <gtest/gtest.h>

#include <vector>

#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/sim_module.h"
#include "engine/small_proto.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Feeds bytes to the server and collects everything it sends.
Bytes exchange(SmallProtoServer& sp, SimModule& m, const Bytes& in, uint8_t own = 7)
{
    Bytes out;
    for (uint8_t b : in)
        if (smallproto_parse(sp, b, m.input.room())) {
            Bytes a = smallproto_answer(sp, m, own);
            out.insert(out.end(), a.begin(), a.end());
        }
    return out;
}

Bytes frame(uint8_t type, const Bytes& data)
{
    Bytes f = {type, uint8_t(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : f)
        sum = uint8_t(sum + b);
    f.push_back(sum);
    return f;
}

Bytes cat_bytes(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(SmallProto, RequestsAndReplies)
{
    auto m = sim_create(SIM_ZOLT436_D);
    SmallProtoServer sp = smallproto_new(7);
    // 'i' folds to 'I': output count 0, input room capped at 250.
    EXPECT_EQ((Bytes{0x06, 0x12, 2, 0, 250, uint8_t(0x12 + 2 + 250)}),
              exchange(sp, *m, {0x12, 0x01, 'i', 0x7C}));
    EXPECT_EQ((Bytes{0x06}), exchange(sp, *m, {0x12, 0x03, 'D', 100, 50, 0xEF}));
    EXPECT_EQ(64, sp.packet_size);
    EXPECT_EQ(50, sp.timeout);
    EXPECT_EQ((Bytes{0x06, 0x12, 3, 64, 64, 50, uint8_t(0x12 + 3 + 64 + 64 + 50)}),
              exchange(sp, *m, frame(0x12, {'P'})));
    // 'R' repeats the last reply.
    EXPECT_EQ((Bytes{0x06, 0x12, 3, 64, 64, 50, uint8_t(0x12 + 3 + 64 + 64 + 50)}),
              exchange(sp, *m, frame(0x12, {'R'})));
    EXPECT_EQ((Bytes{0x06, 0x11, 0x00, 0x11}), exchange(sp, *m, frame(0x12, {'S'})));
    m->output.write(Bytes{1, 2, 3});
    EXPECT_EQ((Bytes{0x06, 0x11, 3, 1, 2, 3, uint8_t(0x11 + 3 + 6)}),
              exchange(sp, *m, frame(0x12, {'S'})));
    // A wrong sum is refused; data frames go into the input ring.
    EXPECT_EQ((Bytes{0x15}), exchange(sp, *m, {0x11, 0x02, 'A', 'B', 0x00}));
    EXPECT_EQ((Bytes{0x06}), exchange(sp, *m, frame(0x11, {'A', 'B'})));
    EXPECT_EQ(2u, m->input.count());
    // Bytes before a frame are ignored.
    EXPECT_EQ((Bytes{0x06}), exchange(sp, *m, cat_bytes({0x55, 0xAA}, frame(0x12, {'X'}))));
}

TEST(SmallProto, DataWithoutRoomIsRefusedAndNothingStored)
{
    auto m = sim_create(SIM_ZOLT436_D);
    m->input.write(Bytes(RING_BYTES - 100, 0x20));
    SmallProtoServer sp = smallproto_new(7);
    EXPECT_EQ((Bytes{0x15}), exchange(sp, *m, frame(0x11, Bytes(200, 'x'))));
    EXPECT_EQ(RING_BYTES - 100, m->input.count());
}

TEST(SmallProto, AddressSelection)
{
    auto m = sim_create(SIM_ZOLT436_D);
    SmallProtoServer sp = smallproto_new(3);
    const Bytes info = frame(0x12, {'I'});
    EXPECT_EQ(Bytes{}, exchange(sp, *m, info, 3));  // deselected at the start
    EXPECT_EQ((Bytes{0x06}), exchange(sp, *m, frame(0x12, {'A', 'S', 3}), 3));
    EXPECT_EQ(6u, exchange(sp, *m, info, 3).size());
    EXPECT_EQ(Bytes{}, exchange(sp, *m, frame(0x12, {'A', 'S', 4}), 3));  // another module
    EXPECT_EQ(Bytes{}, exchange(sp, *m, info, 3));
    EXPECT_EQ((Bytes{0x06}), exchange(sp, *m, frame(0x12, {'A', 'D', 3}), 3));
    EXPECT_EQ(Bytes{}, exchange(sp, *m, info, 3));
    // Address 7 is selected from the start.
    SmallProtoServer seven = smallproto_new(7);
    EXPECT_EQ(6u, exchange(seven, *m, info, 7).size());
}

TEST(SmallProto, PowerOnValuesAndShortParameterFrames)
{
    auto m = sim_create(SIM_ZOLT436_D);
    SmallProtoServer sp = smallproto_new(7);
    // Time-out 200 (in 10 ms), packet size 64.
    EXPECT_EQ((Bytes{0x06, 0x12, 0x03, 0x40, 0x40, 0xC8, 0x5D}),
              exchange(sp, *m, frame(0x12, {'P'})));
    struct Case {
        Bytes d;
        uint8_t size, timeout;
    };
    const Case cases[] = {
        {.d = {'D', 0, 7}, .size = 0, .timeout = 7},     // size 0 is kept
        {.d = {'D', 200, 9}, .size = 64, .timeout = 9},  // never above 64
        {.d = {'D', 12}, .size = 12, .timeout = 9},      // no time-out byte: kept
        {.d = {'D'}, .size = 12, .timeout = 9},          // nothing carried: nothing changed
    };
    for (const Case& c : cases) {
        EXPECT_EQ((Bytes{0x06}), exchange(sp, *m, frame(0x12, c.d)));
        EXPECT_EQ(c.size, sp.packet_size);
        EXPECT_EQ(c.timeout, sp.timeout);
    }
    // With packet size 0 a send request takes nothing.
    sp.packet_size = 0;
    m->output.write(Bytes{1});
    EXPECT_EQ((Bytes{0x06, 0x11, 0x00, 0x11}), exchange(sp, *m, frame(0x12, {'S'})));
    EXPECT_EQ(1u, m->output.count());
    // An address frame too short to name an address is no request of another kind: a
    // selected module answers it neither way, and stays selected.
    for (const Bytes& a : {Bytes{'A'}, Bytes{'A', 'S'}})
        EXPECT_EQ(Bytes{}, exchange(sp, *m, frame(0x12, a)));
    EXPECT_EQ(6u, exchange(sp, *m, frame(0x12, {'I'})).size());
}

TEST(SmallProto, AnUnfinishedFrameIsDroppedWhenTheTimeOutRunsOut)
{
    auto m = sim_create(SIM_ZOLT436_D);
    SmallProtoServer sp = smallproto_new(7);
    const Bytes info = frame(0x12, {'I'});
    // 200 in 10 ms: 19 ticks keep the frame, the 20th drops it.
    exchange(sp, *m, {0x12, 0x05, 'I'});
    for (int i = 0; i < 19; ++i)
        smallproto_tick(sp);
    EXPECT_NE(SP_STATE_IDLE, sp.state);
    smallproto_tick(sp);
    EXPECT_EQ(SP_STATE_IDLE, sp.state);
    EXPECT_EQ(6u, exchange(sp, *m, info).size());
    // Every byte reloads the countdown; a time-out of 15 runs out in two ticks.
    sp.timeout = 15;
    exchange(sp, *m, {0x12, 0x05});
    smallproto_tick(sp);
    exchange(sp, *m, {'I'});
    smallproto_tick(sp);
    EXPECT_NE(SP_STATE_IDLE, sp.state);
    smallproto_tick(sp);
    EXPECT_EQ(SP_STATE_IDLE, sp.state);
    // Ticks while idle change nothing.
    for (int i = 0; i < 5; ++i)
        smallproto_tick(sp);
    EXPECT_EQ(6u, exchange(sp, *m, info).size());
}
