// A long run of frames through a module side that loses, damages and delays bytes at fixed
// rates. Whatever happens, every payload must arrive exactly once and in order, or the host
// must say that it failed; it must never report a success that did not happen.
//
// The run is seeded; set DMS_FAULT_SEED to replay a reported seed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"
#include "support/pty_module.h"

namespace {

constexpr int EXCHANGES = 2500;
// Per frame that reaches the module: lost (no answer at all), damaged (fails its check),
// delayed (answered a little late, well within the host's wait).
constexpr double LOSE = 0.005, DAMAGE = 0.03, DELAY = 0.03;
// Per reply of the module: damaged on the way, cut off after its header, delayed.
constexpr double REPLY_DAMAGE = 0.03, REPLY_CUT = 0.004, REPLY_DELAY = 0.03;

struct ModuleLog {
    std::vector<Bytes> accepted;  // payloads the module took, in order
    Bytes handed_out;             // output the module gave away with 'S'
};

// The module: takes data frames, answers 'S' from an endless output stream and 'R' with its
// last reply; every fault is decided by the seeded generator.
void run_module(ModuleSide& m, uint64_t seed, ModuleLog& log)
{
    std::mt19937_64 rng(seed ^ 0x9E3779B97F4A7C15ull);
    std::uniform_real_distribution<double> roll(0.0, 1.0);
    std::uniform_int_distribution<int> small_delay(1, 5);
    std::uniform_int_distribution<int> chunk_len(0, 40);
    uint32_t next_out = 0;
    Bytes last_reply;
    while (!m.stopped()) {
        std::optional<ModuleSide::Frame> f = m.read_small(50);
        if (!f)
            continue;
        double r = roll(rng);
        if (r < LOSE)
            continue;                         // the frame never arrived whole
        if (r < LOSE + DAMAGE || !f->good) {  // a byte was damaged on the way
            m.nak();
            continue;
        }
        if (r < LOSE + DAMAGE + DELAY)
            m.sleep_ms(small_delay(rng));
        if (f->type == SP_DC1) {
            log.accepted.push_back(f->data);
            m.ack();
            continue;
        }
        if (f->type != SP_DC2 || f->data.size() != 1) {
            m.fail("unexpected frame " + hex_of(f->data));
            m.ack();
            continue;
        }
        if (f->data[0] == SP_REQ_SEND_BUFFER) {
            Bytes out;
            for (int n = chunk_len(rng); n > 0; --n)
                out.push_back(uint8_t(next_out++ * 7));
            log.handed_out.insert(log.handed_out.end(), out.begin(), out.end());
            last_reply = plain_small_frame(SP_DC1, out);
        } else if (f->data[0] != SP_REQ_REPEAT) {
            m.fail("unexpected request " + hex_of(f->data));
        }
        Bytes reply = last_reply;
        double q = roll(rng);
        if (q < REPLY_DAMAGE) {
            // A data or check byte: the sum catches any one of them. (A damaged type byte
            // makes the host ask 'S' anew, and a damaged length can fool an 8-bit sum: both
            // are limits of the protocol, not of the host.)
            reply[std::uniform_int_distribution<size_t>(2, reply.size() - 1)(rng)] ^= 0x40;
        } else if (q < REPLY_DAMAGE + REPLY_CUT) {
            reply.resize(std::min<size_t>(reply.size(), 3));
        } else if (q < REPLY_DAMAGE + REPLY_CUT + REPLY_DELAY) {
            m.ack();
            m.sleep_ms(small_delay(rng));
            m.write(reply);
            continue;
        }
        reply.insert(reply.begin(), SP_ACK);
        m.write(reply);
    }
}

TEST(ProtoFaults, EveryPayloadOnceAndInOrderOrAReportedFailure)
{
    uint64_t seed = 20261213;
    if (const char* s = std::getenv("DMS_FAULT_SEED"))
        seed = std::strtoull(s, nullptr, 10);
    SCOPED_TRACE("seed " + std::to_string(seed) +
                 " (replay with DMS_FAULT_SEED=" + std::to_string(seed) + ")");

    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    pc.handshake = 0;
    pc.protocol = PROTOCOL_SMALL;
    pc.retries = 6;
    // Waits of 500 ms: far above the module's own delays and above what a loaded machine
    // holds its thread off for; an acknowledge later than the wait makes the host send a
    // frame again that the module took (the protocol has no sequence numbers).
    pc.timing = {50, 50, 50, 50, 50, 0, 0};
    ASSERT_TRUE(com_open(pc, 3, 115200)) << com_last_error(pc);

    ModuleLog log;
    FakeModule module(pty, [&](ModuleSide& m) { run_module(m, seed, log); });

    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> len(1, 60);
    std::vector<Bytes> sent;  // payloads the host reported as delivered
    Bytes fetched;            // output the host reported as fetched
    std::string failure;
    Bytes in_doubt;  // a payload whose send failed (it may have arrived)
    for (int i = 0; i < EXCHANGES && failure.empty(); ++i) {
        if (i % 4 == 3) {
            uint8_t out[64];
            long got = proto_fetch_output(pc, out);
            if (got < 0)
                failure = "fetch " + std::to_string(i) + " failed";
            else
                fetched.insert(fetched.end(), out, out + got);
            continue;
        }
        Bytes payload(size_t(len(rng)));
        for (size_t k = 0; k < payload.size(); ++k)
            payload[k] = uint8_t(rng());
        payload[0] = uint8_t(i);
        payload.push_back(uint8_t(i >> 8));
        if (proto_send_data(pc, payload)) {
            sent.push_back(payload);
        } else {
            failure = "send " + std::to_string(i) + " failed";
            in_doubt = payload;
        }
    }
    module.stop();
    EXPECT_THAT(module.finish(), ::testing::IsEmpty());
    {
        FakeClock quick;
        com_close(pc);
    }

    // Payloads: exactly the ones reported, in order; after a reported failure the failed
    // one may or may not have arrived.
    std::vector<Bytes> accepted = log.accepted;
    if (!failure.empty() && accepted.size() == sent.size() + 1 && accepted.back() == in_doubt)
        accepted.pop_back();
    EXPECT_EQ(accepted.size(), sent.size()) << failure;
    EXPECT_TRUE(accepted == sent) << "payloads lost, doubled or changed; " << failure;

    // Output: what the host got is exactly what the module gave away (after a failed fetch
    // the module may have given away one more reply).
    ASSERT_LE(fetched.size(), log.handed_out.size());
    EXPECT_TRUE(std::equal(fetched.begin(), fetched.end(), log.handed_out.begin())) << failure;
    if (failure.empty()) {
        EXPECT_EQ(fetched.size(), log.handed_out.size());
    }
    EXPECT_GT(sent.size(), size_t(EXCHANGES / 2));  // the run got far
}

}  // namespace
