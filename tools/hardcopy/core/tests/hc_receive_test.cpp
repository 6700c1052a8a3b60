// The viewer's read-out against a module played on a pseudo-terminal: every row's reply
// decodes to its golden picture (the viewer's own greys for the 4-bit rows), the rate is
// raised and set back, a module that falls silent leaves a blank picture and its rate, and
// stale or late bytes are never taken for the picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include "eventually.h"
#include "golden_files.h"
#include "hc_replies.h"
#include "hardcopy/core/hc_receive.h"
#include "imaging/codecs/bmp.h"
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
#include "seriallink/proto_frame.h"
#include "support/pty_module.h"

using ::testing::IsEmpty;

namespace {

// The viewer's own goldens, then those it shares with Pixterm's read-out.
const std::vector<std::string> GOLDEN = {golden_own_dir(), golden_shared_dir("hardcopy")};
const Bytes ID_REQUEST_BYTES = {0x1B, '?'};

struct PortRig {
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(HC_PORT_SETUP, pty, dir);
    ModuleLink link{.pc = &pc};
    PortRig() { pc.handshake = 0; }
    ~PortRig() { com_close(pc); }
};

// A picture of the module's size with every dot white (index 0).
void expect_blank(const DibImage& picture, const ModuleInfo& m)
{
    ASSERT_EQ(picture.width(), m.width);
    ASSERT_EQ(picture.height(), m.height);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(dib_get_index(picture, x, y), 0u) << x << "," << y;
}

HcPlan plan_of(int row)
{
    HcPlan plan;
    EXPECT_TRUE(hc_plan(module_table_full()[size_t(row)], HC_PLAN_VIEWER, plan));
    return plan;
}

struct Case {
    int row;
    char mark;
    const char* file;
};

class ViewerGolden : public ::testing::TestWithParam<Case> {};

TEST_P(ViewerGolden, ReplyDecodesToTheGoldenPicture)
{
    const Case c = GetParam();
    PortRig rig;
    const ModuleInfo& m = module_table_full()[size_t(c.row)];
    HcPlan plan = plan_of(c.row);
    ASSERT_TRUE(com_open(rig.pc, 3, 115200));
    HcReceived got;
    int batches = 0;
    {
        FakeModule module(rig.pty, ModuleScript()
                                       .expect(ID_REQUEST_BYTES)
                                       .reply(hc_test_identification(m, c.row))
                                       .expect(plan.request)
                                       .reply(hc_test_reply(plan.cfg, c.row, c.mark)));
        got = hc_receive(rig.link, {.baud = 115200, .fast_receive = false},
                         [&](const DibImage&, size_t, int) { ++batches; });
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    ASSERT_EQ(got.outcome, HcOutcome::DONE);
    EXPECT_EQ(got.row, c.row);
    EXPECT_GT(batches, 0);
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(bmp_encode(got.picture, bmp));
    EXPECT_EQ(hc_test_golden(GOLDEN, c.file, bmp), "");
}

// Row 2 is the same display as row 3 and is never the one identified; the newest series
// answers only in the packet protocol (its runs are the decoder's tests).
INSTANTIATE_TEST_SUITE_P(
    Rows, ViewerGolden,
    ::testing::Values(
        Case{MODULE_LOM412_B, 0, "LOM412-B.bmp"}, Case{MODULE_LOM414_B, 0, "LOM414-B.bmp"},
        Case{MODULE_LOM416_C, 0, "LOM416-C.bmp"}, Case{MODULE_LOM422_C, 0, "LOM422-C.bmp"},
        Case{MODULE_LOM422_D, 0, "LOM422-D.bmp"}, Case{MODULE_LOM436_C, 0, "LOM436-C.bmp"},
        Case{MODULE_LOM436_D, 0, "LOM436-D.bmp"}, Case{MODULE_LOM450_E, 0, "LOM450-E.bmp"},
        Case{MODULE_LOM450K_E, 0, "LOM450K-E.bmp"}, Case{MODULE_ZOLT418_C, 0, "Zolt418-C.bmp"},
        Case{MODULE_ZOLT422_D, 'G', "Zolt422-D-grey.bmp"},
        Case{MODULE_ZOLT422_D, 'L', "Zolt422-D-mono.bmp"},
        Case{MODULE_ZOLT436_D, 0, "Zolt436-D.bmp"}, Case{MODULE_ZOLT450_E, 0, "Zolt450-E.bmp"},
        Case{MODULE_ZOLTTFT61_R, 0, "ZoltTFT61-R.bmp"},
        Case{MODULE_ZOLTTFT66_R, 0, "ZoltTFT66-R.bmp"},
        Case{MODULE_ZOLTTFT68_R, 0, "ZoltTFT68-R.bmp"},
        Case{MODULE_ZOLTTFT72_R, 0, "ZoltTFT72-R.bmp"},
        Case{MODULE_GRYFON34_R, 0, "Gryfon34-R.bmp"}, Case{MODULE_WEXO406_C, 0, "Wexo406-C.bmp"},
        Case{MODULE_WEXO418_C, 0, "Wexo418-C.bmp"}),
    [](const ::testing::TestParamInfo<Case>& i) {
        std::string n = i.param.file;
        n = n.substr(0, n.size() - 4);
        for (char& ch : n)
            if (!std::isalnum(uint8_t(ch)))
                ch = '_';
        return n;
    });

TEST(ViewerReadout, FastReceiveRaisesTheRateAndSetsItBack)
{
    struct Row {
        int row, baud;
        bool fast, high_rate;
        int raised;  // 0: the rate stays
    };
    // At least 115200; 230400 for the TFT rows where the port takes it; nothing when off.
    for (const Row& c : {Row{MODULE_ZOLT436_D, 9600, true, false, 115200},
                         Row{MODULE_ZOLTTFT61_R, 115200, true, true, 230400},
                         Row{MODULE_ZOLTTFT61_R, 115200, true, false, 0},
                         Row{MODULE_ZOLT436_D, 9600, false, true, 0}}) {
        SCOPED_TRACE(c.row);
        PortRig rig;
        const ModuleInfo& m = module_table_full()[size_t(c.row)];
        HcPlan plan = plan_of(c.row);
        ASSERT_TRUE(com_open(rig.pc, 3, c.baud));
        ModuleScript script;
        script.expect(ID_REQUEST_BYTES).reply(hc_test_identification(m, c.row));
        if (c.raised)
            script.expect(baud_command(BaudForm::LONG, c.raised, false)).await_baud(c.raised);
        script.expect(plan.request).reply(hc_test_reply(plan.cfg, c.row, 0));
        if (c.raised)
            script.expect(baud_command(BaudForm::LONG, c.baud, false)).await_baud(c.baud);
        HcReceived got;
        {
            FakeModule module(rig.pty, std::move(script));
            got = hc_receive(rig.link,
                             {.baud = c.baud, .fast_receive = c.fast, .high_rate = c.high_rate});
            EXPECT_THAT(module.finish(), IsEmpty());
        }
        EXPECT_EQ(got.outcome, HcOutcome::DONE);
        EXPECT_EQ(got.rate_changed, c.raised != 0);
        EXPECT_EQ(rig.pty.baud(), c.baud);
    }
}

// A faster rate the port does not take is never told to the module, and the read-out goes
// on at the rate the port has; a port that takes the rate when tried but then does not
// follow has the module told its old rate again before the request.
TEST(ViewerReadout, ARateThePortDoesNotTakeLeavesTheReadoutAtTheOldRate)
{
    const int row = MODULE_ZOLTTFT61_R;
    const ModuleInfo& m = module_table_full()[size_t(row)];
    const HcPlan plan = plan_of(row);
    for (int refused_from : {1, 2}) {  // the try of 230400 the port refuses first
        SCOPED_TRACE(refused_from);
        PortRig rig;
        ASSERT_TRUE(com_open(rig.pc, 3, 115200));
        int tries = 0;
        rig.pc.dev.refuses_rate = [&](int baud) {
            return baud == 230400 && ++tries >= refused_from;
        };
        ModuleScript script;
        script.expect(ID_REQUEST_BYTES).reply(hc_test_identification(m, row));
        if (refused_from > 1)
            script.expect(baud_command(BaudForm::LONG, 230400, false))
                .expect(baud_command(BaudForm::LONG, 115200, false));
        script.expect(plan.request).reply(hc_test_reply(plan.cfg, row, 0));
        HcReceived got;
        {
            FakeModule module(rig.pty, std::move(script));
            got = hc_receive(rig.link, {.baud = 115200, .fast_receive = true, .high_rate = true});
            EXPECT_THAT(module.finish(), IsEmpty());
        }
        EXPECT_EQ(got.outcome, HcOutcome::DONE);
        EXPECT_FALSE(got.rate_changed);
        EXPECT_EQ(got.refused_rate, 230400);
        EXPECT_EQ(hc_outcome_text(got), "Hardcopy ready (the port does not take 230400 baud)");
        EXPECT_EQ(rig.pty.baud(), 115200);
    }
}

// A Zolt436-D that sends the first half of its screen and no more.
struct HalfReply {
    int row = MODULE_ZOLT436_D;
    const ModuleInfo& m = module_table_full()[MODULE_ZOLT436_D];
    HcPlan plan = plan_of(MODULE_ZOLT436_D);
    Bytes reply = first_half(hc_test_reply(plan.cfg, row, 0));
    static Bytes first_half(Bytes b)
    {
        b.resize(b.size() / 2);
        return b;
    }
};

TEST(ViewerReadout, SilenceLeavesABlankPictureAndTheRaisedRate)
{
    PortRig rig;
    const HalfReply half;
    const int row = half.row;
    const ModuleInfo& m = half.m;
    const HcPlan& plan = half.plan;
    const Bytes& reply = half.reply;
    ASSERT_TRUE(com_open(rig.pc, 3, 9600));
    HcReceived got;
    Bytes after;  // what the host sends once the reply has stopped
    {
        FakeModule module(rig.pty, [&](ModuleSide& s) {
            s.expect(ID_REQUEST_BYTES);
            s.write(hc_test_identification(m, row));
            s.expect(baud_command(BaudForm::LONG, 115200, false));
            s.await_baud(115200);
            s.expect(plan.request);
            s.write(reply);
            while (!s.stopped()) {
                Bytes b = s.read(1, 50);
                after.insert(after.end(), b.begin(), b.end());
            }
        });
        got = hc_receive(rig.link, {.baud = 9600, .fast_receive = true, .silent_ticks = 5});
        module.stop();
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    EXPECT_THAT(after, IsEmpty()) << "the rate was set back: " << hex_of(after);
    EXPECT_EQ(got.outcome, HcOutcome::SILENT);
    EXPECT_EQ(rig.pty.baud(), 115200);
    expect_blank(got.picture, m);
}

// An adapter pulled halfway through the reply ends the read-out at once, not after the
// silence, with a blank picture and a status that says so.
TEST(ViewerReadout, APulledAdapterEndsTheReadOutAtOnce)
{
    PortRig rig;
    const HalfReply half;
    ASSERT_TRUE(com_open(rig.pc, 3, 115200));
    HcReceived got;
    {
        FakeModule module(rig.pty, ModuleScript()
                                       .expect(ID_REQUEST_BYTES)
                                       .reply(hc_test_identification(half.m, half.row))
                                       .expect(half.plan.request)
                                       .reply(half.reply)
                                       .hang_up());
        got = hc_receive(rig.link, {.baud = 115200, .silent_ticks = 1000000});
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    EXPECT_EQ(got.outcome, HcOutcome::GONE);
    EXPECT_EQ(hc_outcome_text(got), "The port has gone (adapter unplugged?): no hardcopy");
    expect_blank(got.picture, half.m);
}

TEST(ViewerReadout, NoAnswerIdentifiesNothing)
{
    PortRig rig;
    ASSERT_TRUE(com_open(rig.pc, 3, 115200));
    HcReceived got;
    {
        // Neither ESC '?' nor the raw probe gets an answer.
        FakeModule module(rig.pty,
                          ModuleScript()
                              .expect(ID_REQUEST_BYTES)
                              .expect(Bytes(std::begin(ID_SMALL_PROBE), std::end(ID_SMALL_PROBE))));
        // The answer to ESC '?' is awaited 0.5 s here (the silence time-out).
        got = hc_receive(rig.link, {.baud = 115200, .silent_ticks = 25});
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    EXPECT_EQ(got.outcome, HcOutcome::NO_MODULE);
    EXPECT_TRUE(got.picture.empty());
}

// A newest-series module: silent to ESC '?', it acknowledges the raw probe, shows its
// interface value only on the second 'G' 1, identifies itself to "#XID" in the small
// protocol and sends its screen (4 x 2 dots, 65536 colours) in runs in the short protocol.
// The 'G' 0 that closes the read-out is answered; with closing_at it is not acknowledged,
// and when each copy of it came goes there.
void newest_series_module(ModuleSide& s, const Bytes& screen,
                          std::vector<uint64_t>* closing_at = nullptr)
{
    const Bytes probe(std::begin(ID_SMALL_PROBE), std::end(ID_SMALL_PROBE));
    auto answer = [&](uint8_t type, const Bytes& data) {
        s.ack();
        s.send_small(type, data);
    };
    auto request = [&](uint8_t want) {
        auto f = s.read_small();
        if (!f || f->type != SP_DC2 || f->data.empty() || f->data[0] != want)
            s.fail("expected request " + std::string(1, char(want)));
        return f;
    };
    s.expect(ID_REQUEST_BYTES);
    s.expect(probe);
    s.write({SP_ACK, SP_DC2, 0x01, 0x00, 0x13});  // interface value 0 at first
    auto version = s.read_small();                // "#XIV0\n" as data
    if (!version || version->data != text_bytes("#XIV0\n"))
        s.fail("expected #XIV0");
    s.ack();
    request('S');
    answer(SP_DC1, text_bytes("V1.2"));
    request('G');
    answer(SP_DC2, {0x00});  // still not the value
    request('G');
    answer(SP_DC2, {0x01});  // now: the newest series on a serial port
    request('S');
    answer(SP_DC1, {});  // nothing more waiting
    auto id = s.read_small();
    if (!id || id->data != text_bytes("#XID\r\n"))
        s.fail("expected #XID");
    s.ack();
    request('S');
    answer(SP_DC1, {0, 0, 0, 0, 4, 0, 2, 0, 16, 0, 4, 0, 2, 0});
    auto drain = s.read_short();  // what waits before the request is dropped
    if (!drain || drain->type != SP_DC4)
        s.fail("expected a short 'S' before the request");
    s.ack();
    s.send_short(SP_DC3, {});
    auto hs = s.read_short();
    if (!hs || hs->type != SP_DC3 || hs->data != text_bytes("#XHS22\r\n"))
        s.fail("expected #XHS22 in a short frame");
    s.ack();
    auto fetch = s.read_short();
    if (!fetch || fetch->type != SP_DC4)
        s.fail("expected a short 'S'");
    s.ack();
    s.send_short(SP_DC3, screen);
    if (!closing_at) {
        request('G');  // 'G' 0 at the end
        answer(SP_DC2, {0x00});
        return;
    }
    // Every copy until the host has been quiet for longer than its acknowledge wait.
    while (auto f = s.read_small(1500)) {
        if (f->type != SP_DC2 || f->data != Bytes{'G', 0})
            return s.fail("expected 'G' 0, got " + hex_of(f->data));
        closing_at->push_back(clock_now_ms());
    }
}

// The newest series' screen: a red dot six times (bottom row and two of the top row), then
// two literal dots, behind the reply header.
Bytes newest_series_screen()
{
    Bytes screen(32, 0);
    for (uint8_t b : Bytes{0x06, 0x40, 0x00, 0xF8, 0x04, 0x00, 0xE0, 0x07, 0x1F, 0x00})
        screen.push_back(b);
    return screen;
}

TEST(ViewerReadout, NewestSeriesFoundOnTheSecondInterfaceQueryAndReadInRuns)
{
    PortRig rig;
    ASSERT_TRUE(com_open(rig.pc, 3, 115200));
    const Bytes screen = newest_series_screen();
    HcReceived got;
    {
        FakeModule module(rig.pty, [&](ModuleSide& s) { newest_series_module(s, screen); });
        got = hc_receive(rig.link, {.baud = 115200, .fast_receive = false, .silent_ticks = 25});
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    ASSERT_EQ(got.outcome, HcOutcome::DONE);
    EXPECT_EQ(got.row, MODULE_MARVEX);
    EXPECT_EQ(rig.pc.protocol, PROTOCOL_SHORT);
    ASSERT_EQ(got.picture.width(), 4);
    ASSERT_EQ(got.picture.height(), 2);
    const ColorRef red = rgb_colorref(255, 0, 0);
    for (auto [x, y] : {std::pair{0, 1}, {3, 1}, {0, 0}, {1, 0}})
        EXPECT_EQ(dib_pixel(got.picture, x, y), red) << x << "," << y;
    EXPECT_EQ(dib_pixel(got.picture, 2, 0), rgb_colorref(0, 255, 0));
    EXPECT_EQ(dib_pixel(got.picture, 3, 0), rgb_colorref(0, 0, 255));
}

// The 'G' 0 that closes a newest-series read-out comes after fetches of the module's output:
// a module that does not acknowledge it is asked three times, an acknowledge wait (50 ticks)
// apart; the picture stays whole.
TEST(ViewerReadout, TheNewestSeriesClosingQuestionGoesThreeTimes)
{
    PortRig rig;
    ASSERT_TRUE(com_open(rig.pc, 3, 115200));
    const Bytes screen = newest_series_screen();
    std::vector<uint64_t> closing_at;
    HcReceived got;
    {
        FakeModule module(rig.pty,
                          [&](ModuleSide& s) { newest_series_module(s, screen, &closing_at); });
        got = hc_receive(rig.link, {.baud = 115200, .fast_receive = false, .silent_ticks = 25});
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    ASSERT_EQ(got.outcome, HcOutcome::DONE);
    ASSERT_EQ(closing_at.size(), 3u);
    for (size_t i = 1; i < closing_at.size(); ++i)
        EXPECT_GE(closing_at[i] - closing_at[i - 1], 450u) << i;
}

}  // namespace

namespace {

// Output the module sent before the read-out (a stale answer) is dropped before ESC '?';
// bytes that come late, between the request and the reply, are dropped by the reply's head;
// an identification that comes only after half a second is still awaited.
TEST(ViewerReadout, StaleAndLateBytesAreNotTakenForThePicture)
{
    const int row = MODULE_LOM436_D;
    const ModuleInfo& m = module_table_full()[row];
    const HcPlan plan = plan_of(row);
    const Bytes reply = hc_test_reply(plan.cfg, row, 0);
    PortRig rig;
    ASSERT_TRUE(com_open(rig.pc, 3, 115200));
    // An earlier answer still waiting in the port.
    const Bytes stale = hc_test_identification(module_table_full()[MODULE_LOM416_C], 0);
    ASSERT_EQ(::write(rig.pty.master_fd(), stale.data(), stale.size()), ssize_t(stale.size()));
    ASSERT_TRUE(eventually([&] { return rig.pty.pending_input() >= stale.size(); }));
    HcReceived got;
    {
        FakeModule module(rig.pty, [&](ModuleSide& s) {
            s.expect(ID_REQUEST_BYTES);
            s.sleep_ms(500);  // a slow module
            s.write(hc_test_identification(m, row));
            s.expect(plan.request);
            s.write(stale);
            s.write(reply);
        });
        got = hc_receive(rig.link, {.baud = 115200, .fast_receive = false});
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    ASSERT_EQ(got.outcome, HcOutcome::DONE);
    EXPECT_EQ(got.row, row);
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(bmp_encode(got.picture, bmp));
    EXPECT_EQ(hc_test_golden(GOLDEN, "LOM436-D.bmp", bmp), "");
}

TEST(ViewerReadout, AnAnswerThatIsNoHardcopyLeavesABlankPicture)
{
    const int row = MODULE_LOM450_E;
    const ModuleInfo& m = module_table_full()[row];
    const HcPlan plan = plan_of(row);
    PortRig rig;
    ASSERT_TRUE(com_open(rig.pc, 3, 115200));
    HcReceived got;
    {
        FakeModule module(rig.pty, ModuleScript()
                                       .expect(ID_REQUEST_BYTES)
                                       .reply(hc_test_identification(m, row))
                                       .expect(plan.request)
                                       .reply(Bytes(HC_HEAD_DROP_MAX + 100, 'x')));
        got = hc_receive(rig.link, {.baud = 115200, .fast_receive = false});
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    EXPECT_EQ(got.outcome, HcOutcome::BAD_REPLY);
    ASSERT_EQ(got.picture.width(), 320);
    EXPECT_EQ(dib_get_index(got.picture, 0, 0), 0u);
}

// A module of the older series in the small protocol ignores the raw ESC '?' and only
// acknowledges the probe (it has no 'G' answer): it is asked again in the small protocol and
// read out there.
TEST(ViewerReadout, SmallProtocolModuleThatOnlyAcknowledgesTheProbe)
{
    const int row = MODULE_ZOLT436_D;
    const ModuleInfo& m = module_table_full()[row];
    const HcPlan plan = plan_of(row);
    const Bytes reply = hc_test_reply(plan.cfg, row, 0);
    PortRig rig;
    ASSERT_TRUE(com_open(rig.pc, 3, 115200));
    HcReceived got;
    {
        FakeModule module(rig.pty, [&](ModuleSide& s) {
            // Serves 'S' with its output in frames of 64 and acknowledges data frames, until
            // a data frame carries `want`.
            auto serve_until = [&](const Bytes& want, Bytes out) {
                while (auto f = s.read_small()) {
                    s.ack();
                    if (f->type == SP_DC1) {
                        if (f->data != want)
                            s.fail("unexpected data frame");
                        return;
                    }
                    const size_t n = std::min<size_t>(out.size(), 64);
                    s.send_small(SP_DC1, Bytes(out.begin(), out.begin() + long(n)));
                    out.erase(out.begin(), out.begin() + long(n));
                }
                s.fail("the host went quiet");
            };
            s.expect(ID_REQUEST_BYTES);  // raw: not for this module
            s.expect(Bytes(std::begin(ID_SMALL_PROBE), std::end(ID_SMALL_PROBE)));
            s.write({SP_ACK});
            serve_until(ID_REQUEST_BYTES, {});
            serve_until(plan.request, hc_test_identification(m, row));
            for (Bytes out = reply; !out.empty();) {
                auto f = s.read_small();
                if (!f || f->type != SP_DC2)
                    return s.fail("expected 'S'");
                s.ack();
                const size_t n = std::min<size_t>(out.size(), 64);
                s.send_small(SP_DC1, Bytes(out.begin(), out.begin() + long(n)));
                out.erase(out.begin(), out.begin() + long(n));
            }
        });
        got = hc_receive(rig.link, {.baud = 115200, .fast_receive = false, .silent_ticks = 25});
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    ASSERT_EQ(got.outcome, HcOutcome::DONE);
    EXPECT_EQ(got.row, row);
    EXPECT_EQ(rig.pc.protocol, PROTOCOL_SMALL);
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(bmp_encode(got.picture, bmp));
    EXPECT_EQ(hc_test_golden(GOLDEN, "Zolt436-D.bmp", bmp), "");
}

// Output nobody read, more than the port holds, is still coming when the read-out starts:
// it is all dropped before the module is asked who it is.
TEST(ViewerReadout, StaleOutputLargerThanThePortsBufferIsDrainedFirst)
{
    const int row = MODULE_LOM436_D;
    const ModuleInfo& m = module_table_full()[row];
    const HcPlan plan = plan_of(row);
    Bytes stale;
    for (int i = 0; i < 2500; ++i) {
        const Bytes id = hc_test_identification(module_table_full()[MODULE_LOM416_C], 0);
        stale.insert(stale.end(), id.begin(), id.end());
        stale.insert(stale.end(), {'x', 'y', 'z', 0xFF, 0xFF, 'H', 1});
    }
    ASSERT_GT(stale.size(), 20000u);
    PortRig rig;
    ASSERT_TRUE(com_open(rig.pc, 3, 115200));
    HcReceived got;
    {
        FakeModule module(rig.pty, ModuleScript()
                                       .reply(stale)  // blocks while the port is full
                                       .expect(ID_REQUEST_BYTES)
                                       .reply(hc_test_identification(m, row))
                                       .expect(plan.request)
                                       .reply(hc_test_reply(plan.cfg, row, 0)));
        got = hc_receive(rig.link, {.baud = 115200, .fast_receive = false});
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    ASSERT_EQ(got.outcome, HcOutcome::DONE);
    EXPECT_EQ(got.row, row);
}

}  // namespace
