#include "seriallink/module_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "seriallink/com_link.h"
#include "support/pty_link_test.h"
#include "support/pty_small_module.h"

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
        // Damaged answers are asked for again as often as the port says; the failure is left
        // in pc.last.
        SmallModule module(pty);
        module.queue_output(text_bytes("XY"));
        module.corrupt_answers(-1);
        pc.retries = 3;
        ModuleLink ml{.pc = &pc, .one_exchange = true};
        EXPECT_EQ(module_link_read(ml, buf, int(sizeof buf)), 0);
        EXPECT_EQ(pc.last, LinkError::BAD_CHECK);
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

TEST(ModuleLinkReadout, EndsBySilenceStopOrRefusal)
{
    // Without port or simulator nothing ever comes.
    ModuleLink silent;
    int ticks = 0;
    ReadoutSink sink;
    sink.tick = [&](bool got) { ticks += got ? 100 : 1; };
    EXPECT_EQ(module_link_readout(silent, {.tick_ms = 1, .silent_ticks = 3}, sink),
              ReadoutEnd::SILENT);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(module_link_readout(silent, {.tick_ms = 1, .silent_ms = 30}, sink),
              ReadoutEnd::SILENT);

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

}  // namespace
