// The mirror into a simulator window: which titles are found, the messages of one send, and
// sends to a fake simulator on a private link, answering or not.
#include "bme_fixture.h"
#include "applink/pipe_pack.h"
#include "pixelforge/core/bme_sim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::vector<uint32_t> counts(const std::vector<LinkPost>& msgs)
{
    std::vector<uint32_t> out;
    for (const LinkPost& p : msgs)
        out.push_back(p.msg - PIPE_WM_USER);
    return out;
}

// A simulator on its own link, served by a thread: answers the size question with `answer`
// (or not at all) and keeps the bytes it is posted.
class FakeSimulator {
public:
    FakeSimulator(const std::string& dir, const std::string& title, uint32_t answer, bool answers)
        : link_(link_open(dir)), answer_(answer)
    {
        handle_ = link_create(*link_, "FakeSim", title, [this](const LinkMessage& m) {
            if (m.msg == SIM_MSG_SIZE)
                return int32_t(answer_);
            std::lock_guard<std::mutex> lock(mutex_);
            PipeUnpacked8 b;
            const size_t n = pipe_unpack_bytes8(b, m.msg - PIPE_WM_USER, m.wparam, m.lparam);
            bytes_.insert(bytes_.end(), b.begin(), b.begin() + long(n));
            messages_.push_back(m.msg - PIPE_WM_USER);
            changed_.notify_all();
            return int32_t(0);
        });
        if (answers)
            thread_ = std::thread([this] {
                while (!stop_)
                    link_pump(*link_, 10);
            });
    }
    ~FakeSimulator()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Waits (up to 10 s) until n bytes have come; the bytes and message sizes then.
    std::pair<std::vector<uint8_t>, std::vector<uint32_t>> wait_bytes(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return bytes_.size() >= n; });
        return {bytes_, messages_};
    }

private:
    LinkPtr link_;
    uint32_t answer_;
    uint32_t handle_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> messages_;
};

}  // namespace

TEST(BmeSim, TitlesOfSimulatorWindows)
{
    for (const char* yes : {"KYVX t", "KYVM", "KYVS-128", "QV Gryfon34-R", "VESKS", "VESKL 2",
                            "J4180", "J4401x", "QV Zolt436-D simulator"})
        EXPECT_TRUE(bme_sim_title_accepted(yes)) << yes;
    for (const char* no : {"KYVA", "KYV", "VESKA", "J4182", "J440", "my KYVX", "xxxVESKS",
                           "PixelForge - KYVX.bmp", "QV Gryf", "QVZolt simulator"})
        EXPECT_EQ(bme_sim_title_accepted(no), std::string(no) == "QV Gryf") << no;
}

TEST(BmeSim, MessagesOfOneSend)
{
    PixelForgeState st;
    show_single(st, mono_dib({std::string(19, '.') + "#", std::string(20, '.')}));
    const SimDisplay mono{128, 64, 0};
    auto msgs = bme_sim_messages(st, mono, SIM_SEND_PREPARE | SIM_SEND_PICTURE);
    // Preparation and header one message of 7 each, then 3-byte rows.
    EXPECT_EQ(counts(msgs), (std::vector<uint32_t>{7, 7, 3, 3}));
    PipeUnpacked8 b;
    pipe_unpack_bytes8(b, 7, msgs[0].wparam, msgs[0].lparam);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 7),
              (std::vector<uint8_t>{27, 'T', 'C', 0, 27, 'D', 'L'}));
    pipe_unpack_bytes8(b, 7, msgs[1].wparam, msgs[1].lparam);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 7),
              (std::vector<uint8_t>{27, 'U', 'L', 0, 0, 20, 2}));
    pipe_unpack_bytes8(b, 3, msgs[2].wparam, msgs[2].lparam);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 3), (std::vector<uint8_t>{0, 0, 0x10}));
    // Picture only: no preparation.
    EXPECT_EQ(counts(bme_sim_messages(st, mono, SIM_SEND_PICTURE)).size(), 3u);
    // A display of 12384 pixels never gets the preparation, yet the picture.
    EXPECT_EQ(counts(bme_sim_messages(st, {172, 72, 0}, SIM_SEND_PREPARE | SIM_SEND_PICTURE)),
              (std::vector<uint32_t>{7, 3, 3}));
    // Larger than the display: nothing at all.
    EXPECT_TRUE(bme_sim_messages(st, {19, 64, 0}, 5).empty());
}

TEST(BmeSim, GreyDisplaysGetSixteenLevelsWithTheKeyWhite)
{
    PixelForgeState st;
    DibImage d = blank_dib(100, 1, 24);
    dib_set_pixel(d, 0, 0, 0);
    dib_set_pixel(d, 1, 0, rgb_colorref(10, 200, 30));
    st.pictures.transparent = 1;
    st.pictures.key = {30, 200, 10};
    show_single(st, d);
    auto msgs = bme_sim_messages(st, {128, 64, 1}, SIM_SEND_PICTURE);
    // Header, then a row of 50 bytes as six messages of 8 and one of 2.
    EXPECT_EQ(counts(msgs), (std::vector<uint32_t>{7, 8, 8, 8, 8, 8, 8, 2}));
    PipeUnpacked8 b;
    pipe_unpack_bytes8(b, 7, msgs[0].wparam, msgs[0].lparam);
    EXPECT_EQ(b[2], 'G');
    pipe_unpack_bytes8(b, 8, msgs[1].wparam, msgs[1].lparam);
    EXPECT_EQ(b[0], 0x0F);  // black, then the key shown white
    EXPECT_EQ(b[1], 0xFF);
    // The same picture on a monochrome display is one bit a pixel.
    EXPECT_EQ(counts(bme_sim_messages(st, {128, 64, 0}, SIM_SEND_PICTURE)),
              (std::vector<uint32_t>{7, 8, 5}));
}

TEST(BmeSim, PicturesWiderThan255AreNotSent)
{
    PixelForgeState st;
    show_single(st, blank_dib(256, 2, 1));
    EXPECT_TRUE(bme_sim_messages(st, {320, 240, 0}, 5).empty());
    EXPECT_EQ(bme_sim_display(bme_sim_answer({320, 240, 1})).width, 320);
    EXPECT_EQ(bme_sim_display((240u << 16) | 130u | 2u).height, 128);
}

TEST(BmeSim, SendsToTheFirstSimulatorAndSkipsOneThatDoesNotAnswer)
{
    TempDir dir;
    LinkPtr editor = link_open(dir.path);
    ASSERT_TRUE(editor);
    PixelForgeState st;
    show_single(st, mono_dib({"#......."}));
    {
        FakeSimulator sim(dir.path, "KYVX test", bme_sim_answer({128, 64, 0}), true);
        ASSERT_TRUE(bme_sim_send(st, *editor, SIM_SEND_PREPARE | SIM_SEND_PICTURE));
        auto [bytes, msgs] = sim.wait_bytes(15);
        EXPECT_EQ(bytes, (std::vector<uint8_t>{27, 'T', 'C', 0, 27, 'D', 'L', 27, 'U', 'L', 0, 0, 8,
                                               1, 0x80}));
        EXPECT_EQ(msgs, (std::vector<uint32_t>{7, 7, 1}));
    }
    {
        // A window that never answers: the send gives up after the time-out.
        FakeSimulator silent(dir.path, "KYVM silent", 0, false);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(bme_sim_send(st, *editor, 5, 200));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    }
    EXPECT_FALSE(bme_sim_send(st, *editor, 5));  // no simulator window at all
}
