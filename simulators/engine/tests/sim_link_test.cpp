// The host side: rings, feeds and the link message handlers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "applink/pipe_msg.h"
#include "applink/pipe_pack.h"
#include "sim_harness.h"

namespace fs = std::filesystem;

namespace {

using TempDir = SimTempDir;

TEST(Rings, FullRingsDropAndCountInsteadOfOverwriting)
{
    ByteRing r(4);
    EXPECT_EQ(r.get(), -1);
    EXPECT_EQ(r.count(), 0u);
    EXPECT_EQ(r.write(Bytes{1, 2, 3, 4, 5, 6}), 4u);
    EXPECT_EQ(r.dropped(), 2u);
    EXPECT_FALSE(r.put(7));
    EXPECT_FALSE(r.write_all(Bytes{8}));
    EXPECT_EQ(r.get(), 1);
    EXPECT_TRUE(r.write_all(Bytes{9}));
    uint8_t out[8];
    EXPECT_EQ(r.read(out), 4u);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{2, 3, 4, 9}));
    EXPECT_EQ(r.dropped(), 3u);
}

TEST(Feeds, ATickMovesSlicesUntilMoreThanTheMarkIsQueued)
{
    SimHarness h(SIM_LOM450_E, 0, false);  // nothing takes bytes from the ring
    sim_set_feed(h.m(), Bytes(100000, 'a'));
    EXPECT_EQ(sim_feed_chunk(h.m()), 68000u);
    EXPECT_EQ(h.m().input.count(), 68000u);
    EXPECT_TRUE(sim_feed_active(h.m()));
    EXPECT_EQ(sim_feed_chunk(h.m()), 0u);  // still above the mark
    for (int i = 0; i < 5000; ++i)
        h.m().input.get();
    EXPECT_EQ(sim_feed_chunk(h.m()), 4000u);
    for (int i = 0; i < 60000; ++i)
        h.m().input.get();
    EXPECT_EQ(sim_feed_chunk(h.m()), 28000u);
    EXPECT_FALSE(sim_feed_active(h.m()));
}

TEST(Feeds, AFileFeedRunsThroughTheInterpreterAndANewFeedReplacesTheOldOne)
{
    TempDir dir;
    SimHarness h(SIM_ZOLT436_D);
    const std::string path = dir.file("up.bin", cat({esc("?"), text_bytes("#SB1,5;")}));
    ASSERT_TRUE(sim_open_feed_file(h.m(), path));
    h.idle();
    EXPECT_EQ(h.replies().size(), 10u);
    std::string error;
    EXPECT_FALSE(sim_open_feed_file(h.m(), (dir.path / "missing").string(), &error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    sim_set_feed(h.m(), Bytes(10, 'x'));
    sim_set_feed(h.m(), text_bytes("#SB1,6;"));
    h.idle();
    EXPECT_EQ(h.replies(), Bytes{6});
}

// A name as a command line or a message brings it: one leading and one trailing quote go.
TEST(Feeds, QuotesAroundAFileNameAreDropped)
{
    TempDir dir;
    SimHarness h(SIM_LOM436_D);
    const std::string path = dir.file("q.txt", esc("?"));
    for (const std::string& name : {'"' + path + '"', "'" + path + "'", '"' + path}) {
        std::string error;
        EXPECT_TRUE(sim_open_feed_file(h.m(), name, &error)) << name << ": " << error;
        h.idle();
        EXPECT_EQ(h.replies(), (Bytes{0xF0, 0x80, 0x48})) << name;
        EXPECT_TRUE(sim_load_file(h.m(), name, 0, 0, &error)) << name << ": " << error;
        h.idle();
        EXPECT_EQ(h.replies(), (Bytes{0xF0, 0x80, 0x48})) << name;
    }
}

TEST(Feeds, APictureWithoutAnImportOfTheModelIsRefusedAndOtherFilesAreFedRaw)
{
    TempDir dir;
    SimHarness h(SIM_LOM436_D);
    std::string error;
    EXPECT_FALSE(
        sim_load_file(h.m(), dir.file("p.bmp", text_bytes("BM not really")), 0, 0, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(sim_feed_active(h.m()));
    EXPECT_TRUE(sim_load_file(h.m(), dir.file("x.txt", esc("?")), 0, 0));
    h.idle();
    EXPECT_EQ(h.replies(), (Bytes{0xF0, 0x80, 0x48}));
}

// Sends a text the way the program link does: BEGIN, chunks of up to six, the closing code.
void send_text(SimModule& m, const std::string& text, uint32_t code)
{
    sim_link_message(m, PIPE_MSG_TEXT, PIPE_TEXT_BEGIN, 0);
    for (size_t i = 0; i < text.size(); i += 6) {
        const size_t n = std::min<size_t>(6, text.size() - i);
        uint32_t w = 0, l = 0;
        pipe_pack_bytes({reinterpret_cast<const uint8_t*>(text.data()) + i, n}, w, l);
        sim_link_message(m, PIPE_MSG_TEXT + uint32_t(n), w, l);
    }
    sim_link_message(m, PIPE_MSG_TEXT, code, 0);
}

TEST(LinkMessages, BytesAndTextsFeedTheModuleAndACutPathIsNeverOpened)
{
    TempDir dir;
    SimHarness h(SIM_LOM450K_E);
    uint32_t w = 0, l = 0;
    const Bytes cmd = text_bytes("#SB1,9");
    pipe_pack_bytes(cmd, w, l);
    sim_link_message(h.m(), PIPE_MSG_BYTES + 5, w, l);  // "#SB1," and then the rest
    pipe_pack_bytes(text_bytes(",9;"), w, l);
    sim_link_message(h.m(), PIPE_MSG_BYTES + 2, w, l);
    h.idle();
    EXPECT_EQ(h.replies(), Bytes{9});

    send_text(h.m(), dir.file("a.txt", text_bytes("#SB1,3;")), PIPE_TEXT_OPEN);
    h.idle();
    EXPECT_EQ(h.replies(), Bytes{3});

    // A path longer than the buffer is cut and then not opened, even when the cut names a file.
    const std::string longname = std::string(200, 'n');
    const std::string target = dir.file(longname, text_bytes("#SB1,4;"));
    const std::string cut_at = target.substr(0, SIM_TEXT_MAX);
    dir.file(fs::path(cut_at).filename().string(), text_bytes("#SB1,4;"));
    send_text(h.m(), target + std::string(100, 'z'), PIPE_TEXT_DROP);
    h.idle();
    EXPECT_TRUE(h.replies().empty());
    EXPECT_FALSE(sim_feed_active(h.m()));
}

// A picture handed over by a second start is refused with the same message as File -> Open.
TEST(LinkMessages, AHandedOverBrokenPictureIsReportedAsWhenOpened)
{
    TempDir dir;
    SimHarness h(SIM_LOM436_D);
    Bytes bmp(70, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[2] = 200;  // the stored size says 200 bytes
    bmp[28] = 1;   // 1 bit per pixel
    const std::string path = dir.file("broken.bmp", bmp);
    std::string opened;
    EXPECT_FALSE(sim_load_file(h.m(), path, 0, 0, &opened));
    EXPECT_EQ(opened, "Picturefilelength is false!");
    send_text(h.m(), path, PIPE_TEXT_DROP);
    EXPECT_EQ(h.observer.messages,
              std::vector<std::string>{"Error: QV LOM436-D simulator|" + opened});
    EXPECT_FALSE(sim_feed_active(h.m()));
}

TEST(LinkMessages, TheBitmapEditorsSizeQuestionAndEightByteMessages)
{
    SimHarness h(SIM_ZOLT436_D);
    EXPECT_EQ(sim_link_message(h.m(), SIM_MSG_SIZE, 0, 0), 240 << 16 | 128);
    uint32_t w = 0, l = 0;
    pipe_pack_bytes8(text_bytes("#SB1,7;#"), w, l);
    sim_link_message(h.m(), PIPE_MSG_BYTES + 7, w, l);  // eight bytes
    pipe_pack_bytes8(text_bytes("SB1,8;"), w, l);
    sim_link_message(h.m(), PIPE_MSG_BYTES + 5, w, l);
    h.idle();
    EXPECT_EQ(h.replies(), (Bytes{7, 8}));
}

TEST(LinkMessages, PollReadReadKeyAndRegisterAnswerAsTheTablesSay)
{
    SimHarness h(SIM_ZOLT436_D);
    EXPECT_FALSE(sim_key_put(h.m(), 'k'));  // no terminal yet: keys are not kept
    EXPECT_EQ(sim_link_message(h.m(), PIPE_MSG_READ_KEY, 0, 0), -1);
    EXPECT_EQ(sim_link_message(h.m(), PIPE_MSG_READ + 3, 0, 0), -1);  // four bytes of 0xFF
    EXPECT_EQ(sim_link_message(h.m(), PIPE_MSG_READ + 1, 0, 0), 0xFFFF);

    EXPECT_EQ(sim_link_message(h.m(), PIPE_MSG_REGISTER, 0, 77), 1);
    EXPECT_TRUE(sim_key_put(h.m(), 'k'));
    EXPECT_TRUE(sim_key_put(h.m(), 'l'));
    h.run(esc("SB", {3, 1, 2, 3}));
    EXPECT_EQ(sim_link_message(h.m(), PIPE_MSG_POLL, 0, 78), 3 | 2 << 24);
    EXPECT_EQ(h.m().client.load(), 78u);
    EXPECT_EQ(sim_link_message(h.m(), PIPE_MSG_READ + 1, 0, 0), 0x0201);
    EXPECT_EQ(sim_link_message(h.m(), PIPE_MSG_READ_KEY, 0, 0), 'k');
    // While the COM link is in use the output count reads 0, the key count stays.
    h.m().com_open = true;
    EXPECT_EQ(sim_link_message(h.m(), PIPE_MSG_POLL, 0, 78), 1 << 24);
    h.m().com_open = false;
    EXPECT_EQ(sim_link_message(h.m(), PIPE_MSG_READ, 0, 0), 3);
    EXPECT_EQ(sim_link_message(h.m(), PIPE_MSG_POLL, 0, 78), 1 << 24);
}

}  // namespace

namespace {

TEST(Feeds, TheProgramTimerMovesTheFeedAndTicksTheModule)
{
    SimHarness h(SIM_LOM436_D, 0, false);
    put_macro(h.m(), h.m().model.tables.normal, 1, esc("S", {1, 'a'}), 5000);
    h.start();
    h.run(esc("MA", {1, 1, 1}));
    EXPECT_EQ(h.replies(), Bytes{'a'});
    sim_set_feed(h.m(), esc("?"));
    sim_timer_tick(h.m());  // the feed's bytes stop the sequence; the tick finds it stopped
    h.idle();
    EXPECT_FALSE(sim_feed_active(h.m()));
    EXPECT_EQ(h.replies(), (Bytes{0xF0, 0x80, 0x48}));
    sim_timer_tick(h.m());
    h.idle();
    EXPECT_TRUE(h.replies().empty());
}

}  // namespace
