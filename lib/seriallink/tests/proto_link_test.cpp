/*
 * Runs the host's side of the frame exchange against a scripted module at the other end of a pty:
 * sending with retries, reading replies, and the questions built on both. A test gives FakeModule
 * the bytes it must hear and what it answers, calls a proto_ function on the link pc, then checks
 * the result, the state left in pc and that module.finish() comes back empty. The module has to
 * exist before the call, since the host starts waiting for its answer at once. Settings changed in
 * pc stay for the later cases of the same test, but each test opens a link of its own.
 */
#include "seriallink/proto_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "eventually.h"
#include "proto_internal.h"
#include "support/pty_link_test.h"

using ::testing::IsEmpty;
using namespace std::literals;

namespace {

// The acknowledge and the reply frame go out as one run of bytes, so the host must take exactly
// one byte as the acknowledge and leave the rest for the reply.
Bytes ack_then(const Bytes& frame)
{
    Bytes out{SP_ACK};
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

// Requests are frames with a single letter as data. 'R' asks for the last reply again, while 'S'
// takes new output from the module, so the two are not interchangeable after a failure.
const Bytes REQ_I = hex("12 01 49 5C");
const Bytes REQ_R = hex("12 01 52 65");
const Bytes REQ_S = hex("12 01 53 66");
const Bytes SHORT_I = hex("14 01 00 49 4B BB");

// Starts each test on a freshly opened small-protocol link. Tests for the short protocol switch
// pc.protocol themselves, without opening the link again.
class Proto : public PtyLinkTest {
protected:
    void SetUp() override { open_link(115200, PROTOCOL_SMALL); }
};

TEST_F(Proto, NakThenAck)
{
    FakeModule module(pty,
                      ModuleScript().expect(REQ_I).reply({SP_NAK}).expect(REQ_I).reply({SP_ACK}));
    const uint8_t i[] = {'I'};
    EXPECT_TRUE(proto_small_send(pc, SP_DC2, i));
    EXPECT_EQ(pc.last, LinkError::NONE);
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(Proto, AttemptsEndAfterTheRetryCount)
{
    // retries is the total number of attempts, not the number of extra ones: with 1 the frame goes
    // out once and is given up. A refusal, silence and a byte that is neither answer all use up
    // one attempt and end alike in NO_ACK.
    struct Case {
        int retries;
        Bytes answer;  // what the module answers each attempt (empty: nothing)
    };
    const Case cases[] = {{1, {SP_NAK}}, {1, {}}, {3, {SP_NAK}}, {2, {'x'}}};
    for (const Case& c : cases) {
        pc.retries = c.retries;
        ModuleScript script;
        for (int a = 0; a < c.retries; ++a)
            script.expect(REQ_I).reply(c.answer);
        script.expect_silence(80);  // no further attempt
        FakeModule module(pty, script);
        const uint8_t i[] = {'I'};
        EXPECT_FALSE(proto_small_send(pc, SP_DC2, i)) << c.retries;
        EXPECT_EQ(pc.last, LinkError::NO_ACK);
        EXPECT_THAT(module.finish(), IsEmpty()) << c.retries;
    }
}

TEST_F(Proto, ATimedOutAcknowledgeMakesTheHostSendAgain)
{
    // The first copy gets no answer at all, so the second can only come from the acknowledge wait
    // running out; the same frame must then go out unchanged.
    FakeModule module(pty, ModuleScript().expect(REQ_I).expect(REQ_I).reply({SP_ACK}));
    const uint8_t i[] = {'I'};
    EXPECT_TRUE(proto_small_send(pc, SP_DC2, i));
    EXPECT_THAT(module.finish(), IsEmpty());
}

// A data frame sent again after a copy the module may have taken (no answer, or another byte
// than an acknowledge) counts as resent: the module may take its data twice. A refused copy, a
// request sent again and a frame acknowledged at once do not count.
TEST_F(Proto, ADataFrameSentAgainAfterACopyTheModuleMayHaveTakenCounts)
{
    struct Case {
        const char* what;
        int protocol;
        uint8_t type;
        std::vector<Bytes> answers;  // to each attempt (empty: none)
        uint64_t resent;
    };
    // The type alone separates "no acknowledge" from "a request": same data and same answers, but
    // the SP_DC1 frame counts 1 and the SP_DC2 frame 0. A refusal shows that the module did not
    // take the copy, so sending it again cannot double anything.
    const Case cases[] = {
        {"acknowledged at once", PROTOCOL_SMALL, SP_DC1, {{SP_ACK}}, 0},
        {"no acknowledge", PROTOCOL_SMALL, SP_DC1, {{}, {SP_ACK}}, 1},
        {"another byte", PROTOCOL_SMALL, SP_DC1, {{'x'}, {SP_ACK}}, 1},
        {"refused", PROTOCOL_SMALL, SP_DC1, {{SP_NAK}, {SP_ACK}}, 0},
        {"a request", PROTOCOL_SMALL, SP_DC2, {{}, {SP_ACK}}, 0},
        {"short frame", PROTOCOL_SHORT, SP_DC3, {{}, {SP_ACK}}, 1},
    };
    const Bytes data = text_bytes("ab");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc.protocol = c.protocol;
        const Bytes frame = c.protocol == PROTOCOL_SMALL ? plain_small_frame(c.type, data)
                                                         : plain_short_frame(c.type, data);
        ModuleScript script;
        for (const Bytes& answer : c.answers)
            script.expect(frame).reply(answer);
        FakeModule module(pty, script);
        // pc.resent keeps growing over the cases, which share one link, so each case compares the
        // difference.
        const uint64_t before = pc.resent;
        EXPECT_TRUE(c.protocol == PROTOCOL_SMALL ? proto_small_send(pc, c.type, data)
                                                 : proto_short_send(pc, c.type, data));
        EXPECT_EQ(pc.resent - before, c.resent);
        EXPECT_THAT(module.finish(), IsEmpty());
    }
}

TEST_F(Proto, ShortFramesAreRetriedToo)
{
    pc.protocol = PROTOCOL_SHORT;
    // 600 bytes are more than a small frame can hold (255), so this also shows that
    // proto_send_data follows pc.protocol and puts them into one SP_DC3 frame.
    Bytes data(600, 0x42);
    Bytes frame = plain_short_frame(SP_DC3, data);
    FakeModule module(pty,
                      ModuleScript().expect(frame).reply({SP_NAK}).expect(frame).reply({SP_ACK}));
    EXPECT_TRUE(proto_send_data(pc, data));
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(Proto, WithoutAcknowledgesAWrittenFrameCounts)
{
    // The script never answers. With read_acks off the send must succeed once the frame is
    // written, instead of waiting for an acknowledge and trying again.
    pc.read_acks = false;
    FakeModule module(pty, ModuleScript().expect(plain_small_frame(SP_DC1, {'a', 'b'})));
    EXPECT_TRUE(proto_send_data(pc, text_bytes("ab")));
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(Proto, DataTooLongForItsFrameIsRefusedUnsent)
{
    FakeModule module(pty, ModuleScript().expect_silence(60));
    // Each call is one byte over its limit: 256 for a one-byte length, SP_SHORT_MAX + 1 for a
    // short frame. The length has to be tested before anything is written, which the module's
    // silence proves.
    Bytes big(SP_SHORT_MAX + 1, 1);
    EXPECT_FALSE(proto_small_send(pc, SP_DC1, std::span(big).first(256)));
    EXPECT_EQ(pc.last, LinkError::TOO_LONG);
    EXPECT_FALSE(proto_short_send(pc, SP_DC3, big));
    EXPECT_EQ(pc.last, LinkError::TOO_LONG);
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(Proto, BufferInformation)
{
    struct Case {
        int protocol;
        Bytes request;
        Bytes reply;  // after the acknowledge
        int result;
        int send_count;
    };
    // The reply holds the send count first, then the input room, which is also the result. Small
    // frames give each one byte: {5, 0x80} is 5 and 128. Short frames give each two bytes, low
    // byte first: 34 12 is 0x1234 and 00 08 is 0x800, or 2048.
    const Case cases[] = {
        {PROTOCOL_SMALL, REQ_I, plain_small_frame(SP_DC2, {5, 0x80}), 0x80, 5},
        {PROTOCOL_SHORT, SHORT_I, plain_short_frame(SP_DC4, {0x34, 0x12, 0x00, 0x08}), 0x800,
         0x1234},
        // A good reply of the wrong length or type is refused at once.
        {PROTOCOL_SMALL, REQ_I, plain_small_frame(SP_DC2, {5, 0x80, 0}), -1, -7},
        {PROTOCOL_SMALL, REQ_I, plain_small_frame(SP_DC1, {5, 0x80}), -1, -7},
        {PROTOCOL_SHORT, SHORT_I, plain_short_frame(SP_DC4, {1, 0, 2}), -1, -7},
        {PROTOCOL_SHORT, SHORT_I, plain_short_frame(SP_DC3, {1, 0, 2, 0}), -1, -7},
    };
    for (const Case& c : cases) {
        pc.protocol = c.protocol;
        // -7 is a marker no reply here contains: finding it afterwards shows that a refused reply
        // left the old count untouched.
        pc.module_send_count = -7;
        // The silence at the end matters for the refused replies: their check was good, so asking
        // with 'R' would only bring the same frame again.
        FakeModule module(
            pty, ModuleScript().expect(c.request).reply(ack_then(c.reply)).expect_silence(80));
        EXPECT_EQ(proto_buffer_info(pc), c.result) << hex_of(c.reply);
        EXPECT_EQ(pc.module_send_count, c.send_count);
        if (c.result >= 0) {
            EXPECT_EQ(pc.module_input_room, c.result);
        }
        EXPECT_EQ(pc.last, c.result >= 0 ? LinkError::NONE : LinkError::BAD_REPLY);
        EXPECT_THAT(module.finish(), IsEmpty()) << hex_of(c.reply);
    }
}

TEST_F(Proto, ADamagedOrMissingReplyIsAskedForWithRepeat)
{
    // The second data byte, 200, is the room and so the result expected once an undamaged copy
    // arrives. Each 'R' is itself acknowledged before its reply, just like the first request.
    Bytes good = plain_small_frame(SP_DC2, {0, 200});
    struct Case {
        const char* what;
        ModuleScript script;
    };
    Case cases[] = {
        {"damaged", ModuleScript()
                        .expect(REQ_I)
                        .reply(Bytes{SP_ACK})
                        .reply_corrupted(good, 3)
                        .expect(REQ_R)
                        .reply(ack_then(good))},
        {"missing",
         ModuleScript().expect(REQ_I).reply({SP_ACK}).expect(REQ_R).reply(ack_then(good))},
        {"damaged twice", ModuleScript()
                              .expect(REQ_I)
                              .reply(Bytes{SP_ACK})
                              .reply_corrupted(good, 2)
                              .expect(REQ_R)
                              .reply(Bytes{SP_ACK})
                              .reply_corrupted(good, 2)
                              .expect(REQ_R)
                              .reply(ack_then(good))},
    };
    // These cases run with the retries the link was opened with, which must allow at least the two
    // repeats of "damaged twice"; the count is lowered only after the loop.
    for (Case& c : cases) {
        FakeModule module(pty, c.script);
        EXPECT_EQ(proto_buffer_info(pc), 200) << c.what;
        EXPECT_THAT(module.finish(), IsEmpty()) << c.what;
    }
    pc.retries = 1;  // one repeat only: the second damaged reply ends it
    FakeModule module(pty, ModuleScript()
                               .expect(REQ_I)
                               .reply(Bytes{SP_ACK})
                               .reply_corrupted(good, 2)
                               .expect(REQ_R)
                               .reply(Bytes{SP_ACK})
                               .reply_corrupted(good, 2)
                               .expect_silence(60));
    // The first reply and the one to the single 'R' are both damaged, which uses up retries = 1.
    // The caller sees the failure of the last reply, BAD_CHECK, and not a timeout.
    EXPECT_EQ(proto_buffer_info(pc), -1);
    EXPECT_EQ(pc.last, LinkError::BAD_CHECK);
    EXPECT_THAT(module.finish(), IsEmpty());

    // A program that asks once: no repeat at all, whatever its retries.
    pc.retries = 3;
    pc.timing.repeats = PROTO_NO_REPEATS;
    // The earlier module must have finished before this one starts: two readers on the same pty
    // would split the request's bytes between them.
    FakeModule once(pty, ModuleScript()
                             .expect(REQ_I)
                             .reply(Bytes{SP_ACK})
                             .reply_corrupted(good, 2)
                             .expect_silence(150));
    EXPECT_EQ(proto_buffer_info(pc), -1);
    EXPECT_EQ(pc.last, LinkError::BAD_CHECK);
    EXPECT_THAT(once.finish(), IsEmpty());
}

TEST_F(Proto, ProtocolInformation)
{
    // The result is the first value of the reply, one byte in a small frame (128) and two in a
    // short one, low byte first: FA 07 is 0x07FA, or 2042. The values behind it do not affect the
    // result.
    FakeModule module(pty,
                      ModuleScript()
                          .expect(hex("12 01 50 63"))
                          .reply(ack_then(plain_small_frame(SP_DC2, {128, 1, 2})))
                          .expect(plain_short_frame(SP_DC4, {'P'}))
                          .reply(ack_then(plain_short_frame(SP_DC4, {0xFA, 0x07, 0, 0, 0, 0}))));
    EXPECT_EQ(proto_protocol_info(pc), 128);
    pc.protocol = PROTOCOL_SHORT;
    EXPECT_EQ(proto_protocol_info(pc), 2042);
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(Proto, FetchOutput)
{
    Bytes hello = plain_small_frame(SP_DC1, text_bytes("hello"));
    struct Case {
        const char* what;
        ModuleScript script;
        long result;
        LinkError status;
        std::string bytes;
    };
    // The result is the number of bytes copied, 0 for an empty frame, or -1 with the reason in
    // pc.last. A refused 'S' goes out again as 'S', three attempts in all in "not sent". Once 'S'
    // is acknowledged only 'R' may follow, three times in "never" and "always damaged". The last
    // failure decides the error: TIMEOUT for a reply that did not come, BAD_CHECK for a damaged
    // one.
    Case cases[] = {
        {"plain", ModuleScript().expect(REQ_S).reply(ack_then(hello)), 5, LinkError::NONE, "hello"},
        {"empty", ModuleScript().expect(REQ_S).reply(ack_then(plain_small_frame(SP_DC1, {}))), 0,
         LinkError::NONE, ""},
        {"damaged: R",
         ModuleScript()
             .expect(REQ_S)
             .reply(Bytes{SP_ACK})
             .reply_corrupted(hello, 4)
             .expect(REQ_R)
             .reply(ack_then(hello)),
         5, LinkError::NONE, "hello"},
        {"cut off: R",
         ModuleScript()
             .expect(REQ_S)
             .reply(ack_then(Bytes(hello.begin(), hello.begin() + 4)))
             .expect(REQ_R)
             .reply(ack_then(hello)),
         5, LinkError::NONE, "hello"},
        // The module acknowledged 'S': its output went into the reply, which is asked for
        // again, never with 'S' (that would take the output behind it).
        {"missing: R",
         ModuleScript().expect(REQ_S).reply({SP_ACK}).expect(REQ_R).reply(ack_then(hello)), 5,
         LinkError::NONE, "hello"},
        {"foreign type byte: R",
         ModuleScript()
             .expect(REQ_S)
             .reply(ack_then(hex("41 42 43")))
             .expect(REQ_R)
             .reply(ack_then(hello)),
         5, LinkError::NONE, "hello"},
        // The reply comes late, just as 'R' asks for it again, and the answer to 'R' right
        // behind it: both are let go by until the line is quiet, then 'R' asks once more.
        {"late: R",
         ModuleScript()
             .expect(REQ_S)
             .reply({SP_ACK})
             .expect(REQ_R)
             .reply(hello)
             .reply(ack_then(hello))
             .expect(REQ_R)
             .reply(ack_then(hello)),
         5, LinkError::NONE, "hello"},
        {"not a data frame",
         ModuleScript()
             .expect(REQ_S)
             .reply(ack_then(plain_small_frame(SP_DC2, {7})))
             .expect_silence(60),
         -1, LinkError::BAD_REPLY, ""},
        {"not sent",
         ModuleScript()
             .expect(REQ_S)
             .reply({SP_NAK})
             .expect(REQ_S)
             .reply({SP_NAK})
             .expect(REQ_S)
             .reply({SP_NAK}),
         -1, LinkError::NO_ACK, ""},
        {"never",
         ModuleScript()
             .expect(REQ_S)
             .reply({SP_ACK})
             .expect(REQ_R)
             .reply({SP_ACK})
             .expect(REQ_R)
             .reply({SP_ACK})
             .expect(REQ_R)
             .reply({SP_ACK})
             .expect_silence(60),
         -1, LinkError::TIMEOUT, ""},
        {"always damaged",
         ModuleScript()
             .expect(REQ_S)
             .reply(Bytes{SP_ACK})
             .reply_corrupted(hello, 2)
             .expect(REQ_R)
             .reply(Bytes{SP_ACK})
             .reply_corrupted(hello, 2)
             .expect(REQ_R)
             .reply(Bytes{SP_ACK})
             .reply_corrupted(hello, 2)
             .expect(REQ_R)
             .reply(Bytes{SP_ACK})
             .reply_corrupted(hello, 2),
         -1, LinkError::BAD_CHECK, ""},
    };
    for (Case& c : cases) {
        FakeModule module(pty, c.script);
        uint8_t out[16] = {};
        long got = proto_fetch_output(pc, out);
        EXPECT_EQ(got, c.result) << c.what;
        EXPECT_EQ(pc.last, c.status) << c.what;
        // A failed fetch returns -1, which would put the end of the range before its start; the
        // max turns it into an empty string.
        EXPECT_EQ(std::string(out, out + std::max(got, 0L)), c.bytes) << c.what;
        EXPECT_THAT(module.finish(), IsEmpty()) << c.what;
        com_drain(pc);
    }
}

// A caller's on_retry (and cancel) can tell a request the module has not taken, whose giving up
// loses nothing, from an answer on its way.
TEST_F(Proto, AFetchSaysWhetherTheModuleTookItsRequest)
{
    Bytes hello = plain_small_frame(SP_DC1, text_bytes("hello"));
    std::vector<FetchStage> seen;
    // The callback runs before each further attempt and notes the stage at that moment; returning
    // true lets the fetch go on.
    pc.on_retry = [&](int) {
        seen.push_back(pc.fetch);
        return true;
    };
    FakeModule module(pty, ModuleScript()
                               .expect(REQ_S)
                               .reply({SP_NAK})
                               .expect(REQ_S)
                               .reply({SP_ACK})
                               .expect(REQ_R)
                               .reply(ack_then(hello)));
    uint8_t out[16] = {};
    EXPECT_EQ(proto_fetch_output(pc, out), 5);
    // The first retry follows the refused 'S', so the module still holds its output: ASKING. The
    // second follows an acknowledged 'S' whose reply did not come, so output may already be on its
    // way: ANSWERING. Giving up at that point could lose it.
    EXPECT_THAT(seen, ::testing::ElementsAre(FetchStage::ASKING, FetchStage::ANSWERING));
    EXPECT_EQ(pc.fetch, FetchStage::NONE);
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(Proto, FetchNeverWritesPastTheCallersBuffer)
{
    // 20 characters read through a buffer of 8 come out as 8, 8 and 4. What does not fit has to be
    // kept in the link for the next call, as the module has already handed it over.
    Bytes text = text_bytes("0123456789abcdefghij");
    // The module's script and the test run at the same time and take turns through these flags.
    // fetched says that the three reads are done, checked that the module has looked for an early
    // request. Without this order the 'S' of the fourth fetch could be mistaken for one sent too
    // soon.
    std::atomic<bool> fetched{false}, checked{false};
    FakeModule module(pty, [&](ModuleSide& m) {
        m.expect(REQ_S);
        m.write(ack_then(plain_small_frame(SP_DC1, text)));
        // stopped() is the way out if the test ends before it sets fetched; otherwise the module
        // would wait on for a flag nobody sets.
        eventually([&] { return fetched.load() || m.stopped(); });
        m.expect_silence(0);  // the module was asked nothing meanwhile
        checked = true;
        // The longer wait is for the host's side, which sends this 'S' only after it has noticed
        // checked.
        m.expect(REQ_S, int(EVENTUALLY_DEADLINE.count()));
        m.write(ack_then(plain_small_frame(SP_DC1, text_bytes("!"))));
    });
    uint8_t buf[10];
    uint8_t guard[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(proto_fetch_output(pc, std::span(buf, 8)), 8);
    EXPECT_EQ(std::string(buf, buf + 8), "01234567");
    EXPECT_EQ(proto_fetch_output(pc, std::span(buf, 8)), 8);  // the rest, without asking
    EXPECT_EQ(std::string(buf, buf + 8), "89abcdef");
    EXPECT_EQ(proto_fetch_output(pc, std::span(buf, 8)), 4);
    EXPECT_EQ(std::string(buf, buf + 4), "ghij");
    fetched = true;
    // The fourth fetch must not start before the module has made its silence check, since this
    // fetch finds nothing kept and does put an 'S' on the line.
    ASSERT_TRUE(eventually([&] { return checked.load(); }));
    EXPECT_EQ(proto_fetch_output(pc, std::span(buf, 8)), 1);  // now the module is asked
    EXPECT_EQ(buf[0], '!');
    EXPECT_EQ(guard[0], 0xEE);
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(Proto, ShortFrameLongerThanAnyFrameIsRefused)
{
    // A short frame that claims 3000 bytes: refused, nothing read beyond the header.
    FakeModule module(pty, ModuleScript().reply(hex("13 B8 0B 01 02")));
    // B8 0B is 0x0BB8, or 3000. The length that comes back counts the bytes read as part of the
    // frame, here just type and two length bytes, although two more were sent.
    size_t length = 0;
    EXPECT_EQ(proto_read_reply(pc, true, &length), LinkError::TOO_LONG);
    EXPECT_EQ(length, size_t(SP_SHORT_HEADER));
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(Proto, ReceiveResults)
{
    struct Case {
        Bytes bytes;
        size_t length;  // of the frame read so far
        LinkError error;
    };
    // In the second case the sum should be 12+01+01 = 14 but 00 came, so the whole frame of 4
    // bytes was read before it failed. A frame cut off within its data reports 2, the header
    // alone: the one data byte that did arrive is not counted.
    const Case cases[] = {
        {plain_small_frame(SP_DC2, {1}), 4, LinkError::NONE},
        {hex("12 01 01 00"), 4, LinkError::BAD_CHECK},
        {{}, 0, LinkError::TIMEOUT},
        {hex("12 03 01"), 2, LinkError::CUT_OFF},
        {hex("13 01 00"), 2, LinkError::BAD_REPLY},  // a short frame's type
        {hex("55 01 00"), 2, LinkError::BAD_REPLY},
    };
    for (const Case& c : cases) {
        // Short waits keep the cases that run into a timeout quick. They are set on the link and
        // would be too short for a module that has yet to write, hence the wait for its bytes
        // below.
        pc.timing.small_header = pc.timing.small_data = 3;
        FakeModule module(pty, ModuleScript().reply(c.bytes));
        // The reply is on the line before the short waits start.
        ASSERT_TRUE(eventually([&] { return com_waiting(pc) >= long(c.bytes.size()); }));
        size_t length = 0;
        EXPECT_EQ(proto_read_reply(pc, false, &length), c.error) << hex_of(c.bytes);
        EXPECT_EQ(length, c.length) << hex_of(c.bytes);
        EXPECT_THAT(module.finish(), IsEmpty());
        // A refused header leaves bytes behind: of 13 01 00 only two are read. They must be gone
        // before the next case, or its frame would seem to start with the leftover 00.
        com_drain(pc);
    }
}

TEST_F(Proto, ReceiveFramesOfEitherProtocol)
{
    Bytes bad_crc = plain_short_frame(SP_DC4, text_bytes("hello"));
    // One flipped bit in the last CRC byte damages the check while type, length and data stay
    // right, so what the receiver still hands over can be compared.
    bad_crc.back() ^= 1;
    struct Case {
        bool short_frame;
        Bytes bytes;
        size_t room;  // of the caller's buffer
        int result;
        uint8_t type;  // 0xEE: left as it was
        uint16_t n;
        std::string data;  // what lands in the buffer
        LinkError error;
    };
    // The result is 1 for a good frame, 0 for a complete one with a bad check, whose data is still
    // handed over, and -1 when there is no complete frame to use. Type and length are set as soon
    // as the header is in, even if the frame is then refused. n is the length the frame states,
    // not what was copied: "abc" into a room of 2 gives n = 3 and "ab".
    const Case cases[] = {
        {false, plain_small_frame(SP_DC1, text_bytes("abc")), 8, 1, SP_DC1, 3, "abc",
         LinkError::NONE},
        {false, plain_small_frame(SP_DC2, text_bytes("abc")), 2, 1, SP_DC2, 3, "ab",
         LinkError::NONE},
        {false, hex("12 01 01 00"), 8, 0, SP_DC2, 1, "\x01", LinkError::BAD_CHECK},
        {false, {}, 8, -1, 0xEE, 0xEEEE, "", LinkError::TIMEOUT},
        {false, hex("12 03 01"), 8, -1, SP_DC2, 3, "", LinkError::CUT_OFF},
        {false, hex("13 01 00"), 8, -1, SP_DC3, 1, "", LinkError::BAD_REPLY},
        {true, plain_short_frame(SP_DC3, text_bytes("hello")), 8, 1, SP_DC3, 5, "hello",
         LinkError::NONE},
        {true, bad_crc, 8, 0, SP_DC4, 5, "hello", LinkError::BAD_CHECK},
        {true, hex("11 01 00"), 8, -1, SP_DC1, 1, "", LinkError::BAD_REPLY},
        {true, hex("13 B8 0B 01 02"), 8, -1, SP_DC3, 3000, "", LinkError::TOO_LONG},
        {true, hex("14 04 00 01"), 8, -1, SP_DC4, 4, "", LinkError::CUT_OFF},
    };
    for (const Case& c : cases) {
        pc.timing.small_header = pc.timing.small_data = 3;
        pc.timing.short_header = pc.timing.short_data = 3;
        FakeModule module(pty, ModuleScript().reply(c.bytes));
        // The reply is on the line before the short waits start.
        ASSERT_TRUE(eventually([&] { return com_waiting(pc) >= long(c.bytes.size()); }));
        uint8_t type = 0xEE;
        uint16_t n = 0xEEEE;
        // The buffer is as large as the case's room and filled with 0xEE, so the check further
        // down finds any byte written behind the expected data, also after a frame that was
        // refused.
        std::vector<uint8_t> buf(c.room, 0xEE);
        const int result = c.short_frame ? proto_short_receive(pc, type, n, buf)
                                         : proto_small_receive(pc, type, n, buf);
        EXPECT_EQ(result, c.result) << hex_of(c.bytes);
        EXPECT_EQ(pc.last, c.error) << hex_of(c.bytes);
        EXPECT_EQ(type, c.type) << hex_of(c.bytes);
        EXPECT_EQ(n, c.n) << hex_of(c.bytes);
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + long(c.data.size())), c.data)
            << hex_of(c.bytes);
        EXPECT_TRUE(std::all_of(buf.begin() + long(c.data.size()), buf.end(), [](uint8_t b) {
            return b == 0xEE;
        })) << hex_of(c.bytes);
        EXPECT_THAT(module.finish(), IsEmpty());
        com_drain(pc);
    }
}

// A reply frame takes its line time to come: at 1200 baud 255 data bytes take 2.1 s, longer
// than the reply's data wait (0.5 s), which counts from when the line could have carried them;
// small and short frames alike.
TEST_F(Proto, AReplyAtALowRateIsGivenTheLineTimeOfItsBytes)
{
    {
        // The fake clock lasts for the close alone. It must be gone before the replies below,
        // whose pacing and waits depend on time really passing.
        FakeClock quick;
        com_close(pc);
    }
    open_link(1200, PROTOCOL_SMALL);
    for (const bool short_frame : {false, true}) {
        SCOPED_TRACE(short_frame ? "short" : "small");
        // Both frames outlast the 0.5 s wait by far. At ten bits a byte the line carries 120 bytes
        // a second: 258 bytes for the small frame take about 2.1 s, 205 for the short one about
        // 1.7 s.
        Bytes data(short_frame ? 200 : 255);
        // Steps of 3 wrap at 256 without repeating a value within 255 bytes, so a lost, doubled or
        // swapped byte shows in the comparison.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 3);
        const Bytes frame =
            short_frame ? plain_short_frame(SP_DC3, data) : plain_small_frame(SP_DC1, data);
        // 16 bytes each 133 ms: the pace of a 1200-baud line.
        ModuleScript script;
        // The small frame goes out as 16 pieces of 16 bytes and a last one of 2, which is why the
        // end is clamped. The first piece has no delay, so the reply starts within the header
        // wait.
        for (size_t at = 0; at < frame.size(); at += 16)
            script.delay(at == 0 ? 0 : 133)
                .reply(Bytes(frame.begin() + long(at),
                             frame.begin() + long(std::min(at + 16, frame.size()))));
        FakeModule module(pty, std::move(script));
        uint8_t type = 0;
        uint16_t n = 0;
        std::vector<uint8_t> buf(data.size());
        const int result = short_frame ? proto_short_receive(pc, type, n, buf)
                                       : proto_small_receive(pc, type, n, buf);
        EXPECT_EQ(result, 1) << link_error_message(pc.last);
        EXPECT_EQ(n, data.size());
        EXPECT_EQ(Bytes(buf.begin(), buf.end()), data);
        EXPECT_THAT(module.finish(), IsEmpty());
    }
}

TEST_F(Proto, SelectAndGet)
{
    // The address 7 and the number after 'G' travel as plain bytes within the data: 12+03+41+53+07
    // = B0. A good reply of the wrong length is not asked for again, so the next request is a new
    // 'G'; a refused 'G' is tried three times before it ends in NO_ACK.
    FakeModule module(pty, ModuleScript()
                               .expect(hex("12 03 41 53 07 B0"))
                               .reply({SP_ACK})
                               .expect(hex("12 02 47 01 5C"))
                               .reply(ack_then(plain_small_frame(SP_DC2, {4})))
                               .expect(hex("12 02 47 00 5B"))
                               .reply(ack_then(plain_small_frame(SP_DC2, {4, 4})))
                               .expect(hex("12 02 47 00 5B"))
                               .reply({SP_NAK})
                               .expect(hex("12 02 47 00 5B"))
                               .reply({SP_NAK})
                               .expect(hex("12 02 47 00 5B"))
                               .reply({SP_NAK}));
    EXPECT_TRUE(proto_select_address(pc, 7));
    EXPECT_EQ(proto_get_byte(pc, 1), 4);
    EXPECT_EQ(proto_get_byte(pc, 0), -1);  // two bytes: not a value
    EXPECT_EQ(pc.last, LinkError::BAD_REPLY);
    EXPECT_EQ(proto_get_byte(pc, 0), -1);  // not acknowledged
    EXPECT_EQ(pc.last, LinkError::NO_ACK);
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(Proto, ModuleName)
{
    // The result tells which question was answered: 2 for the newest series, 1 for the older one,
    // 0 for neither, with a fixed name in place of the missing one. The question for the newest
    // series comes first, and the older one's follows only after that has failed.
    struct Case {
        const char* what;
        std::function<void(ModuleSide&)> body;
        int result;
        std::string name;
    };
    auto answer_s = [](ModuleSide& m, const Bytes& output) {
        m.expect(REQ_S);
        m.write(ack_then(plain_small_frame(SP_DC1, output)));
    };
    Case cases[] = {
        {"newest series",
         [&](ModuleSide& m) {
             m.expect(hex("12 02 47 00 5B"));
             m.write(ack_then(plain_small_frame(SP_DC2, {1})));
             m.expect(plain_small_frame(SP_DC1, text_bytes("#XIV0\n")));
             m.ack();
             // The sv suffix keeps the zero byte inside the text; as a plain C string it would end
             // there and the name would never be sent. The name starts behind the four bytes 1B 56
             // 0A 00.
             answer_s(m, text_bytes("\x1bV\x0a\x00Marvex 7 V1.2"sv));
         },
         2, "Marvex 7 V1.2"},
        {"older series",
         [&](ModuleSide& m) {
             m.expect(hex("12 02 47 00 5B"));
             m.ack();  // but no reply: not the newest series
             m.expect(plain_small_frame(SP_DC1, hex("1B 53 56")));
             m.ack();
             // Here only three bytes come before the name, and a zero byte ends it, so "junk" must
             // not show up in the result.
             answer_s(m, text_bytes("\x1bV\x09Zolt436-D V2.1\0junk"sv));
         },
         1, "Zolt436-D V2.1"},
        {"silent", [&](ModuleSide& m) { m.read_burst(300, 100); }, 0, "unknown Module"},
    };
    // One attempt for each question is enough for these scripts, and it shortens the case where
    // nothing is ever answered.
    pc.retries = 1;
    for (Case& c : cases) {
        FakeModule module(pty, c.body);
        std::string name;
        EXPECT_EQ(proto_module_name(pc, name), c.result) << c.what;
        EXPECT_EQ(name, c.name) << c.what;
        EXPECT_THAT(module.finish(), IsEmpty()) << c.what;
        com_drain(pc);
    }
}

// A question for the name that its caller ended (a key, a signal) is the last: the older
// series' question does not follow it onto the line.
TEST_F(Proto, AModuleNameQuestionTheCallerEndedAsksNothingMore)
{
    // The callback asks to stop from the very beginning, yet the first question still goes out
    // whole: the cancel takes effect while its answer is awaited.
    pc.cancel = [] { return true; };
    FakeModule module(pty, ModuleScript().expect(hex("12 02 47 00 5B")).expect_silence(300));
    std::string name;
    EXPECT_EQ(proto_module_name(pc, name), 0);
    EXPECT_EQ(name, "unknown Module");
    // Result and name are the same as for a silent module, so pc.last is what tells a caller that
    // the question was ended on request.
    EXPECT_EQ(pc.last, LinkError::CANCELLED);
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(Proto, ModuleNamesAreBounded)
{
    pc.retries = 1;
    pc.protocol = PROTOCOL_SHORT;  // a short-protocol answer may be far longer than a name
    FakeModule module(pty, [](ModuleSide& m) {
        // This first question comes as a small frame although the link is set to the short
        // protocol; the data frame and the 'S' after it are short ones.
        m.expect(hex("12 02 47 00 5B"));
        m.write(ack_then(plain_small_frame(SP_DC2, {1})));
        m.expect(plain_short_frame(SP_DC3, text_bytes("#XIV0\n")));
        m.ack();
        m.expect(plain_short_frame(SP_DC4, {'S'}));
        // Four leading bytes are skipped as in the newest series' answer above, then 1000
        // characters follow with no zero byte to end them, so the cut at PROTO_NAME_MAX is what
        // bounds the name.
        Bytes answer(4, 0);
        answer.insert(answer.end(), 1000, 'N');
        m.write(ack_then(plain_short_frame(SP_DC3, answer)));
    });
    std::string name;
    EXPECT_EQ(proto_module_name(pc, name), 2);
    EXPECT_EQ(name, std::string(PROTO_NAME_MAX, 'N'));
    EXPECT_THAT(module.finish(), IsEmpty());
}

}  // namespace
