#include "seriallink/module_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <numeric>

#include "applink/pipe_msg.h"
#include "seriallink/com_link.h"
#include "support/pty_link_test.h"
#include "support/pty_small_module.h"
#include "support/thread_wakes.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ModuleLinkTest : public PtyLinkTest {
protected:
    void SetUp() override { open_link(115200, PROTOCOL_SMALL); }

    std::vector<int> addresses(const std::vector<ModuleScanHit>& hits)
    {
        std::vector<int> out;
        for (const ModuleScanHit& h : hits)
            out.push_back(h.address);
        return out;
    }
};

TEST_F(ModuleLinkTest, ScanCoversTheAddressesAskedWithinTheSelectFrame)
{
    struct Case {
        int first, last;
        std::vector<int> found;
    };
    // Modules at 0 and 255: the range is kept within the 0..255 a select frame carries.
    const Case cases[] = {
        {254, 255, {255}},
        {253, 254, {}},
        {-3, 0, {0}},
        {255, 300, {255}},
    };
    for (const Case& c : cases) {
        SmallModule module(pty);
        module.set_addresses({0, 255});
        ModuleLink ml{.pc = &pc};
        ModuleScanOptions scan{
            .first = c.first, .last = c.last, .answer = ScanAnswer::VERSION, .answer_wait_ms = 50};
        std::vector<int> probed;
        scan.probing = [&](int a) { probed.push_back(a); };
        const std::vector<ModuleScanHit> hits = module_link_scan(ml, scan);
        EXPECT_EQ(addresses(hits), c.found) << c.first << ".." << c.last;
        for (const ModuleScanHit& h : hits)
            EXPECT_EQ(h.text, "QV Zolt 450 #" + std::to_string(h.address));
        ASSERT_FALSE(probed.empty());
        EXPECT_EQ(probed.front(), std::max(c.first, 0));
        EXPECT_EQ(probed.back(), std::min(c.last, 255));
        EXPECT_THAT(module.failures(), IsEmpty());
    }
}

TEST_F(ModuleLinkTest, ScanAsksTheNameAndKeepsThePortsSettings)
{
    SmallModule module(pty);
    module.set_addresses({5});
    pc.retries = 3;
    const ProtoTiming timing = pc.timing;
    ModuleLink ml{.pc = &pc};
    std::vector<std::pair<int, std::string>> found;
    ModuleScanOptions scan{.first = 4, .last = 5, .retries = 1};
    scan.found = [&](int a, const std::string& text) { found.emplace_back(a, text); };
    const std::vector<ModuleScanHit> hits = module_link_scan(ml, scan);
    EXPECT_THAT(addresses(hits), ElementsAre(5));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, 5);
    EXPECT_THAT(found[0].second, ::testing::HasSubstr("Zolt 450 #5"));
    EXPECT_EQ(pc.retries, 3);
    EXPECT_EQ(pc.timing.attempts, timing.attempts);
    EXPECT_EQ(pc.timing.ack_wait, timing.ack_wait);
}

TEST_F(ModuleLinkTest, ScanEndsWhereCancelledAndNeedsTheSmallProtocol)
{
    SmallModule module(pty);
    module.set_addresses({1, 2});
    ModuleLink ml{.pc = &pc};
    ModuleScanOptions scan{
        .first = 1, .last = 2, .answer = ScanAnswer::VERSION, .answer_wait_ms = 50};
    int asked = 0;
    scan.cancel = [&] { return ++asked > 1; };
    EXPECT_THAT(addresses(module_link_scan(ml, scan)), ElementsAre(1));

    pc.protocol = PROTOCOL_RAW;
    scan.cancel = nullptr;
    EXPECT_THAT(module_link_scan(ml, scan), IsEmpty());
    ModuleLink none;
    EXPECT_THAT(module_link_scan(none, scan), IsEmpty());
}

TEST_F(ModuleLinkTest, ReadFetchesWithOneAttemptAndKeepsTheRetries)
{
    SmallModule module(pty);
    module.queue_output({'A', 'B', 'C'});
    pc.retries = 4;
    ModuleLink ml{.pc = &pc};
    uint8_t buf[16];
    EXPECT_EQ(module_link_read(ml, buf, int(sizeof buf)), 3);
    EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{'A', 'B', 'C'}));
    EXPECT_EQ(pc.retries, 4);
    EXPECT_EQ(module_link_read(ml, buf, 0), 0);
}

TEST_F(ModuleLinkTest, OneExchangeAsksOnceWithThePortsRepeats)
{
    const Bytes ask = hex("12 01 53 66"), repeat = hex("12 01 52 65");
    uint8_t buf[SP_SMALL_MAX];
    {
        // A full frame does not make it ask again, and nothing is kept back for later.
        SmallModule module(pty);
        module.set_answer_max(100);
        module.queue_output(Bytes(300, 'x'));
        ModuleLink ml{.pc = &pc, .one_exchange = true};
        EXPECT_EQ(module_link_read(ml, buf, int(sizeof buf)), 100);
        EXPECT_EQ(module.frames_seen(ask), 1);
        EXPECT_THAT(pc.carry, IsEmpty());
    }
    {
        // Damaged answers are asked for again as often as the port says; then the failure is
        // the result.
        SmallModule module(pty);
        module.queue_output(text_bytes("XY"));
        module.corrupt_answers(-1);
        pc.retries = 3;
        ModuleLink ml{.pc = &pc, .one_exchange = true};
        EXPECT_EQ(module_link_read(ml, buf, int(sizeof buf)),
                  link_error_result(LinkError::BAD_CHECK));
        EXPECT_EQ(ml.last, LinkError::BAD_CHECK);
        EXPECT_EQ(module.frames_seen(repeat), 3);
        EXPECT_EQ(pc.retries, 3);
    }
}

TEST(ModuleLinkRows, OnlyTheColourAndLabelRowsLeaveTheProtocolForAHardcopy)
{
    for (int row = -1; row <= MODULE_ROW_COUNT; ++row) {
        const bool colour = row >= MODULE_ZOLTTFT61_R && row <= MODULE_ZOLTTFT72_R;
        EXPECT_EQ(module_row_leaves_protocol(row), colour || row == MODULE_GRYFON34_R) << row;
    }
    // Rows after the Zolt450-E that keep it: the Wexo rows and the newest series.
    EXPECT_FALSE(module_row_leaves_protocol(MODULE_WEXO406_C));
    EXPECT_FALSE(module_row_leaves_protocol(MODULE_MARVEX));
}

TEST_F(ModuleLinkTest, ReadoutEndsBySilenceStopLossOrRefusal)
{
    // A port where nothing ever comes, also in a protocol where the module does not answer.
    int ticks = 0;
    ReadoutSink sink;
    sink.tick = [&](bool got) { ticks += got ? 100 : 1; };
    for (const int protocol : {PROTOCOL_RAW, PROTOCOL_SMALL}) {
        pc.protocol = protocol;
        pc.timing.ack_wait = 1;
        ModuleLink silent{.pc = &pc};
        ticks = 0;
        EXPECT_EQ(module_link_readout(silent, {.tick_ms = 1, .silent_ticks = 3}, sink),
                  ReadoutEnd::SILENT);
        EXPECT_EQ(ticks, 3);
        EXPECT_EQ(module_link_readout(silent, {.tick_ms = 1, .silent_ms = 30}, sink),
                  ReadoutEnd::SILENT);
    }
    // Without port or simulator there is nothing to wait for.
    ModuleLink none;
    EXPECT_EQ(module_link_readout(none, {.tick_ms = 1, .silent_ticks = 1000}, sink),
              ReadoutEnd::GONE);
    EXPECT_EQ(none.last, LinkError::NOT_OPEN);

    std::atomic<bool> stop{true};
    ModuleLink stopped{.stop = &stop};
    EXPECT_EQ(module_link_readout(stopped, {.tick_ms = 1, .silent_ticks = 1000}, sink),
              ReadoutEnd::STOPPED);
    sink.done = [] { return true; };
    EXPECT_EQ(module_link_readout(stopped, {.tick_ms = 1}, sink), ReadoutEnd::DONE);
}

TEST_F(ModuleLinkTest, ReadoutFeedsTheReplyUntilDoneOrRefused)
{
    pc.protocol = PROTOCOL_RAW;
    for (const bool refuse : {false, true}) {
        SmallModule module(pty, true);
        module.queue_output({1, 2, 3, 4, 5, 6});
        ModuleLink ml{.pc = &pc};
        Bytes got;
        ReadoutSink sink;
        sink.done = [&] { return got.size() >= 6; };
        sink.room = [&] { return 6 - got.size(); };
        sink.feed = [&](std::span<const uint8_t> in) {
            got.insert(got.end(), in.begin(), in.end());
            return !refuse;
        };
        const ReadoutEnd end =
            module_link_readout(ml, {.chunk = 4, .tick_ms = 5, .silent_ms = 5000}, sink);
        EXPECT_EQ(end, refuse ? ReadoutEnd::REFUSED : ReadoutEnd::DONE);
        if (!refuse) {
            EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5, 6}));
        }
    }
}

// In a packet protocol a module sends nothing unasked: stray bytes on the line (more than
// the port holds) are dropped until the line is quiet, before the module is asked for its
// output, so that none is taken for an acknowledge; the frame after the drain goes through.
TEST_F(ModuleLinkTest, DrainInAPacketProtocolDropsStrayBytesFirst)
{
    Bytes stray(20000);
    for (size_t i = 0; i < stray.size(); ++i)
        stray[i] = uint8_t(i * 7 + i / 5);  // acknowledges and frame types among them
    FakeModule module(pty, [&](ModuleSide& s) {
        s.write(stray);  // blocks while the port is full
        for (const Bytes& answer : {text_bytes("ABC"), Bytes{}}) {
            auto ask = s.read_small();
            if (!ask || ask->data != Bytes{'S'})
                return s.fail("expected 'S'");
            s.ack();
            s.send_small(SP_DC1, answer);
        }
        auto data = s.read_small();
        if (!data || data->data != text_bytes("go"))
            return s.fail("expected the data frame");
        s.ack();
    });
    ASSERT_TRUE(eventually([&] { return pty.pending_input() > 0; }));
    ModuleLink ml{.pc = &pc};
    EXPECT_EQ(module_link_drain(ml), stray.size() + 3);
    EXPECT_TRUE(module_link_send_text(ml, "go"));
    EXPECT_THAT(module.finish(), IsEmpty());
}

// The adapter pulled during a read-out ends it at once, not after the silence.
TEST_F(ModuleLinkTest, ReadoutEndsWhenThePortGoes)
{
    pc.protocol = PROTOCOL_RAW;
    ModuleLink ml{.pc = &pc};
    ReadoutSink sink;
    bool pulled = false;
    sink.tick = [&](bool) {
        if (!pulled)
            pty.close_master();
        pulled = true;
    };
    EXPECT_EQ(module_link_readout(ml, {.tick_ms = 1, .silent_ms = 600000}, sink), ReadoutEnd::GONE);
    EXPECT_EQ(ml.last, LinkError::REMOVED);
    EXPECT_STREQ(module_link_error_message(ml), link_error_message(LinkError::REMOVED));
    EXPECT_FALSE(com_is_open(pc));
}

// A read gives bytes, 0 for silence, or why it failed: a module that did not answer the
// exchange is no lost link; a port that has gone is.
TEST_F(ModuleLinkTest, ReadTellsSilenceFromALostPort)
{
    uint8_t buf[16];
    ModuleLink ml{.pc = &pc};
    pc.protocol = PROTOCOL_RAW;
    EXPECT_EQ(module_link_read(ml, buf, int(sizeof buf)), 0);
    EXPECT_EQ(ml.last, LinkError::NONE);

    pc.protocol = PROTOCOL_SMALL;
    pc.timing.ack_wait = 1;
    const int unanswered = module_link_read(ml, buf, int(sizeof buf));
    EXPECT_LT(unanswered, 0);
    EXPECT_EQ(link_error_of(unanswered), ml.last);
    EXPECT_EQ(ml.last, LinkError::NO_ACK);
    EXPECT_FALSE(link_error_lost(ml.last));

    pty.close_master();
    for (const int protocol : {PROTOCOL_SMALL, PROTOCOL_RAW}) {
        pc.protocol = protocol;
        const int lost = module_link_read(ml, buf, int(sizeof buf));
        EXPECT_LT(lost, 0) << protocol;
        EXPECT_TRUE(link_error_lost(link_error_of(lost))) << link_error_message(ml.last);
    }
    EXPECT_FALSE(com_is_open(pc));

    ModuleLink none;
    EXPECT_EQ(module_link_read(none, buf, int(sizeof buf)), link_error_result(LinkError::NOT_OPEN));
    EXPECT_FALSE(module_link_send(none, Bytes{1}));
    EXPECT_EQ(none.last, LinkError::NOT_OPEN);
}

// An answer awaited on a raw port ends at once when the link is stopped or the port goes,
// however long it may take otherwise; the caller's pause is served while it waits.
TEST_F(ModuleLinkTest, ARawAnswerEndsWhenStoppedOrThePortGoes)
{
    pc.protocol = PROTOCOL_RAW;
    uint8_t reply[16];
    const ModuleAnswerOptions forever{.answer_ms = 600000};

    int pauses = 0;
    ModuleLink stopped{.pc = &pc, .pause = [&](int) { ++pauses; }};
    stopped.stopped_by = [&] { return pauses >= 3; };
    EXPECT_EQ(module_link_answer(stopped, reply, 9, forever), 0);
    EXPECT_EQ(pauses, 3);

    ModuleLink pulled{.pc = &pc, .pause = [&](int) { pty.close_master(); }};
    EXPECT_EQ(module_link_answer(pulled, reply, 9, forever), 0);
    EXPECT_TRUE(link_error_lost(pulled.last)) << link_error_message(pulled.last);
}

// A wait on a port sleeps its time through, waking for no tick, where nothing can stop it and
// where what may stop it wakes it by a cancel descriptor (counted as the thread's wake-ups).
TEST_F(ModuleLinkTest, AWaitSleepsThroughWhereNothingNeedsAsking)
{
    const int wake = eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(wake, 0);
    const std::pair<const char*, bool> cases[] = {
        {"nothing can stop it", false},
        {"a stop wakes it by its descriptor", true},
    };
    for (const auto& [what, stoppable] : cases) {
        SCOPED_TRACE(what);
        ModuleLink ml{.pc = &pc};
        if (stoppable) {
            pc.cancel = [] { return false; };
            pc.cancel_fd = wake;
        }
        const long before = thread_wakes();
        EXPECT_TRUE(module_link_wait(ml, 300));
        EXPECT_LE(thread_wakes() - before, 5);
        pc.cancel = {};
        pc.cancel_fd = -1;
    }
    ::close(wake);
}

// The port follows the module's new rate only when the command went out.
TEST_F(ModuleLinkTest, SetBaudMovesThePortOnlyWhenTheCommandWentOut)
{
    ModuleLink ml{.pc = &pc};
    pc.timing.ack_wait = 1;
    const ModuleBaudOptions quick{.settle_ms = 0};
    {
        SmallModule module(pty);
        module.ignore_frames(-1);  // acknowledges nothing: the command is not taken
        EXPECT_EQ(module_link_set_baud(ml, 9600, quick), link_error_result(LinkError::NO_ACK));
        EXPECT_EQ(ml.last, LinkError::NO_ACK);
        EXPECT_EQ(pc.baud, 115200);
        EXPECT_EQ(pty.baud(), 115200);
    }
    pc.timing.ack_wait = 100;  // a module that answers is given its time
    {
        SmallModule module(pty);
        EXPECT_EQ(module_link_set_baud(ml, 9600, quick), 6);  // ESC 'X' 1 ESC '+' 3
        EXPECT_EQ(pc.baud, 9600);
        EXPECT_EQ(pty.baud(), 9600);
        EXPECT_EQ(module.data(), (Bytes{0x1B, 'X', 1, 0x1B, '+', 3}));
    }
    pty.close_master();
    pc.protocol = PROTOCOL_RAW;
    ModuleBaudOptions raw = quick;
    raw.frame_unacknowledged = true;
    EXPECT_LT(module_link_set_baud(ml, 19200, raw), 0);
    EXPECT_TRUE(link_error_lost(ml.last)) << link_error_message(ml.last);
    EXPECT_EQ(pc.baud, 9600);
}

// The module hears only of a rate the port has taken when tried: a rate outside the
// platform's table or one the driver refuses is never told; a port that took the rate when
// tried and then does not follow has the module told its old rate again.
TEST_F(ModuleLinkTest, SetBaudTellsTheModuleOnlyARateThePortTakes)
{
    ModuleLink ml{.pc = &pc};
    const ModuleBaudOptions quick{.settle_ms = 0};
    const Bytes to_230400 = {0x1B, 'X', 1, 0x1B, '+', 8}, to_115200 = {0x1B, 'X', 1, 0x1B, '+', 7};
    {
        SmallModule module(pty);
        pc.dev.refuses_rate = [](int baud) { return baud == 230400; };
        for (int rate : {230400, 250000}) {
            EXPECT_EQ(module_link_set_baud(ml, rate, quick), link_error_result(LinkError::SETUP))
                << rate;
            EXPECT_EQ(ml.last, LinkError::SETUP);
            EXPECT_EQ(pc.baud, 115200);
            EXPECT_EQ(pty.baud(), 115200);
        }
        EXPECT_THAT(pc.error, ::testing::HasSubstr("not supported"));  // 250000: no such rate
        EXPECT_THAT(module.host_bytes(), IsEmpty());
    }
    {
        SmallModule module(pty);
        int tries = 0;
        pc.dev.refuses_rate = [&](int baud) { return baud == 230400 && ++tries > 1; };
        EXPECT_EQ(module_link_set_baud(ml, 230400, quick), link_error_result(LinkError::SETUP));
        EXPECT_THAT(pc.error, ::testing::HasSubstr("does not take 230400 baud"));
        EXPECT_EQ(pc.baud, 115200);
        EXPECT_EQ(pty.baud(), 115200);
        Bytes told = to_230400;
        told.insert(told.end(), to_115200.begin(), to_115200.end());
        EXPECT_EQ(module.data(), told);
    }
    pc.dev.refuses_rate = {};
}

// The paced send: each way of waiting for room, its limits and why it stopped.
TEST_F(ModuleLinkTest, PacedSendWaitsForRoomAsAskedAndSaysWhyItStopped)
{
    const Bytes data(250, 'x');
    const Bytes room_request = plain_small_frame(SP_DC2, {'I'});
    struct Case {
        const char* what;
        PacedRoom room;
        Bytes rooms;     // the module's answers to 'I'
        Bytes output;    // what the module has to say
        int room_asks;   // limit of asks
        int stop_after;  // chunks before the stop check says stop (-1: never)
        long sent;       // bytes sent
        LinkError last;  // why it stopped
        int asks;        // 'I' frames seen
    };
    const Case cases[] = {
        // Room for 10, none, then 255: the first chunk waits; the others fit what is left.
        {"asked", PacedRoom::ASK, {10, 0, 255}, {}, 0, -1, 250, LinkError::NONE, 3},
        {"asks run out", PacedRoom::ASK, {0, 0, 0}, {}, 2, -1, 0, LinkError::TIMEOUT, 2},
        {"refused by 'E'", PacedRoom::ASK, {}, {'E'}, 0, -1, 0, LinkError::CANCELLED, 1},
        {"assumed", PacedRoom::ASSUME, {}, {}, 0, -1, 250, LinkError::NONE, 0},
        {"frame after frame", PacedRoom::NONE, {}, {}, 0, -1, 250, LinkError::NONE, 0},
        {"stopped", PacedRoom::NONE, {}, {}, 0, 1, 100, LinkError::CANCELLED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallModule module(pty);
        module.set_rooms(c.rooms);
        module.queue_output(c.output);
        pc.retries = 2;
        pc.timing.ack_wait = 100;
        ModuleLink ml{.pc = &pc};
        PacedSendOptions paced{.chunk = 100,
                               .room = c.room,
                               .room_asks = c.room_asks,
                               .room_pause_ms = 1,
                               .ack_wait = c.room == PacedRoom::ASSUME ? 0 : 150,
                               .retries = 3};
        int chunks = 0;
        std::vector<size_t> progress;
        paced.stop = [&] { return c.stop_after >= 0 && chunks >= c.stop_after; };
        paced.progress = [&](size_t sent, size_t total) {
            EXPECT_EQ(total, data.size());
            EXPECT_EQ(pc.retries, 3);
            progress.push_back(sent);
            return ++chunks > 0;
        };
        Bytes said;
        paced.output = [&](std::span<const uint8_t> out, size_t) {
            said.assign(out.begin(), out.end());
            return out[0] != 'E';
        };
        EXPECT_EQ(module_link_send_paced(ml, data, paced), c.sent);
        EXPECT_EQ(ml.last, c.last);
        // Frames that were not acknowledged may still be on their way.
        module.wait_until([&] { return module.data().size() >= size_t(c.sent); });
        EXPECT_EQ(module.data(), Bytes(data.begin(), data.begin() + c.sent));
        EXPECT_EQ(module.frames_seen(room_request), c.asks);
        if (c.sent == 250) {
            EXPECT_EQ(progress, (std::vector<size_t>{100, 200, 250}));
            EXPECT_EQ(module.frames_seen(plain_small_frame(SP_DC1, Bytes(50, 'x'))), 1);
        }
        EXPECT_EQ(said, c.output);
        // The port's settings are its own again.
        EXPECT_EQ(pc.retries, 2);
        EXPECT_EQ(pc.timing.ack_wait, 100);
        EXPECT_TRUE(pc.read_acks);
        EXPECT_THAT(module.failures(), IsEmpty());
    }
}

// Chunks as the module's largest packet, the port's block size raw, nothing without a port.
TEST_F(ModuleLinkTest, PacedSendChunksAsTheModuleOrThePortSays)
{
    const Bytes data(100, 'y');
    std::vector<size_t> steps;
    PacedSendOptions paced{.ask_packet = true, .room = PacedRoom::NONE};
    paced.progress = [&](size_t sent, size_t) {
        steps.push_back(sent);
        return true;
    };
    {
        SmallModule module(pty);
        module.set_packet_size(40);
        ModuleLink ml{.pc = &pc};
        EXPECT_EQ(module_link_send_paced(ml, data, paced), 100);
        EXPECT_EQ(steps, (std::vector<size_t>{40, 80, 100}));
    }
    pc.protocol = PROTOCOL_RAW;
    pc.block_size = 64;
    steps.clear();
    {
        SmallModule module(pty, true);
        ModuleLink ml{.pc = &pc};
        EXPECT_EQ(module_link_send_paced(ml, data, paced), 100);
        EXPECT_EQ(steps, (std::vector<size_t>{64, 100}));
        EXPECT_TRUE(module.wait_until([&] { return module.host_bytes() == data; }));
    }
    ModuleLink none;
    EXPECT_EQ(module_link_send_paced(none, data, paced), link_error_result(LinkError::NOT_OPEN));
}

// The port's cancel (a program ending on a signal) ends a send between its chunks, also where
// nothing on the line waits (raw bytes that the line takes at once).
TEST_F(ModuleLinkTest, PacedSendEndsWhenThePortIsCancelled)
{
    pc.protocol = PROTOCOL_RAW;
    pc.block_size = 64;
    SmallModule module(pty, true);
    const Bytes data(200, 'z');
    bool cancelled = false;
    pc.cancel = [&] { return cancelled; };
    PacedSendOptions paced{.room = PacedRoom::NONE};
    paced.progress = [&](size_t, size_t) {
        cancelled = true;
        return true;
    };
    ModuleLink ml{.pc = &pc};
    EXPECT_EQ(module_link_send_paced(ml, data, paced), 64);
    EXPECT_EQ(ml.last, LinkError::CANCELLED);
    pc.cancel = {};
}

// A stop (the port's cancel) while the module is to acknowledge a packet that went out whole:
// with settle_stopped its acknowledge is still awaited for the rest of the wait and the packet
// counts when it comes. No packet is sent again after the stop.
TEST_F(ModuleLinkTest, APacketInFlightAtAStopCountsOnceTheModuleTakesIt)
{
    const Bytes data = text_bytes("#TA");
    const Bytes frame = plain_small_frame(SP_DC1, data);
    struct Case {
        const char* what;
        bool settle;
        Bytes answer;  // the module's, well after the stop (empty: none)
        bool ending;   // the program ends meanwhile (settle_abort)
        bool sent;
    };
    const Case cases[] = {
        {"acknowledged after the stop", true, {SP_ACK}, false, true},
        {"refused after the stop", true, {SP_NAK}, false, false},
        {"never acknowledged", true, {}, false, false},
        {"not settled", false, {SP_ACK}, false, false},
        {"the program ends", true, {SP_ACK}, true, false},
    };
    for (const Case& c : cases) {
        std::atomic<bool> stopped{false};
        pc.cancel = [&] { return stopped.load(); };
        FakeModule module(pty, [&](ModuleSide& m) {
            m.expect(frame);
            stopped = true;
            m.sleep_ms(150);
            if (!c.answer.empty())
                m.write(c.answer);
            m.expect_silence(200);
        });
        ModuleLink ml{
            .pc = &pc, .settle_stopped = c.settle, .settle_abort = [&] { return c.ending; }};
        EXPECT_EQ(module_link_send(ml, data), c.sent) << c.what;
        EXPECT_EQ(ml.input_sent, c.sent ? data.size() : 0u) << c.what;
        EXPECT_EQ(ml.last, c.sent ? LinkError::NONE : LinkError::CANCELLED) << c.what;
        EXPECT_EQ(pc.in_flight.waiting, !c.settle) << c.what;  // left for the caller to settle
        EXPECT_THAT(module.finish(), IsEmpty()) << c.what;
        com_drain(pc);
    }
    pc.cancel = {};
}

// A paced send stopped while its second packet waits for the acknowledge counts that packet
// once the module takes it, and sends no further one.
TEST_F(ModuleLinkTest, APacedSendStoppedInAPacketsWaitCountsThatPacket)
{
    Bytes data(150);
    std::iota(data.begin(), data.end(), uint8_t(1));
    std::atomic<bool> stopped{false};
    pc.cancel = [&] { return stopped.load(); };
    FakeModule module(pty, [&](ModuleSide& m) {
        m.expect(plain_small_frame(SP_DC1, Bytes(data.begin(), data.begin() + 64)));
        m.ack();
        m.expect(plain_small_frame(SP_DC1, Bytes(data.begin() + 64, data.begin() + 128)));
        stopped = true;
        m.sleep_ms(150);
        m.ack();
        m.expect_silence(200);
    });
    ModuleLink ml{.pc = &pc, .settle_stopped = true};
    PacedSendOptions paced{.chunk = 64, .room = PacedRoom::NONE};
    EXPECT_EQ(module_link_send_paced(ml, data, paced), 128);
    EXPECT_EQ(ml.last, LinkError::CANCELLED);
    EXPECT_EQ(ml.input_sent, 128u);
    EXPECT_THAT(module.finish(), IsEmpty());
    pc.cancel = {};
}

TEST_F(ModuleLinkTest, LargestPacketIsAskedOnlyInAPacketProtocol)
{
    const Bytes ask = hex("12 01 50 63");
    {
        SmallModule module(pty);
        module.set_packet_size(40);
        ModuleLink ml{.pc = &pc};
        EXPECT_EQ(module_link_largest_packet(ml), 40);
        EXPECT_EQ(ml.last, LinkError::NONE);
        EXPECT_EQ(module.frames_seen(ask), 1);
    }
    {
        // A module that does not answer: the exchange's failure, after the port's attempts.
        FakeClock quick;
        SmallModule module(pty);
        module.ignore_frames(-1);
        pc.retries = 2;
        ModuleLink ml{.pc = &pc};
        EXPECT_EQ(module_link_largest_packet(ml), link_error_result(LinkError::NO_ACK));
        EXPECT_EQ(ml.last, LinkError::NO_ACK);
        module.wait_until([&] { return module.frames_seen(ask) >= 2; });
        EXPECT_EQ(module.frames_seen(ask), 2);
    }
    {
        // Raw bytes: nothing is asked (the request would be display commands).
        pc.protocol = PROTOCOL_RAW;
        SmallModule module(pty, true);
        ModuleLink ml{.pc = &pc};
        EXPECT_EQ(module_link_largest_packet(ml), 0);
        EXPECT_TRUE(holds_throughout([&] { return module.host_bytes().empty(); },
                                     std::chrono::milliseconds(50)));
    }
    ModuleLink none;
    EXPECT_EQ(module_link_largest_packet(none), link_error_result(LinkError::NOT_OPEN));
}

// A simulator's window: not there, busy, gone.
TEST(ModuleLinkSimulator, ReadAndSendTellAMissingOrGoneWindow)
{
    PtyTempDir dir;
    LinkPtr link = link_open(dir.path());
    ASSERT_TRUE(link);
    uint8_t buf[8];
    ModuleLink none{.link = link.get()};
    EXPECT_EQ(module_link_read(none, buf, 8), link_error_result(LinkError::NOT_OPEN));
    EXPECT_STREQ(module_link_error_message(none), "the simulator is not running");

    int32_t waiting = 3;
    const uint32_t sim = link_create(*link, "LOM436-D", "QV LOM436-D simulator",
                                     [&](const LinkMessage& m) -> int32_t {
                                         if (m.msg == PIPE_MSG_POLL)
                                             return waiting;
                                         return m.msg > PIPE_MSG_POLL ? 0x414141 : 0;
                                     });
    ModuleLink ml{.link = link.get(), .sim = sim};
    EXPECT_EQ(module_link_read(ml, buf, 8), 3);
    EXPECT_EQ(ml.last, LinkError::NONE);
    waiting = 0;
    EXPECT_EQ(module_link_read(ml, buf, 8), 0);
    EXPECT_TRUE(module_link_send(ml, Bytes{0x1B, '?'}));

    link_destroy(*link, sim);
    EXPECT_EQ(module_link_read(ml, buf, 8), link_error_result(LinkError::REMOVED));
    EXPECT_STREQ(module_link_error_message(ml), "the simulator has gone");
    EXPECT_FALSE(module_link_send(ml, Bytes{0x1B, '?'}));
    EXPECT_EQ(ml.last, LinkError::REMOVED);
}

}  // namespace
