// Pixterm with a simulator as its destination: a stand-in simulator on its own link answers
// the output, key and hardcopy requests as a simulator does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "applink/term_window.h"
#include "applink/pipe_msg.h"
#include "eventually.h"
#include "fake_preview.h"
#include "applink/pipe_pack.h"
#include "imaging/codecs/bmp.h"
#include "support/pty_module.h"
#include "term_display.h"
#include "term_hardcopy.h"
#include "term_keys.h"
#include "term_loop.h"
#include "term_send.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A simulator of one model: module input arrives as posted bytes; its output and key
// buffer are read back with POLL, READ and READ_KEY. ESC '?' queues an identification,
// a hardcopy request queues a screen.
struct FakeSimulator {
    std::string dir;
    std::mutex mutex;
    std::deque<uint8_t> output, keys;
    std::vector<uint8_t> input;
    std::vector<uint8_t> ident, screen;
    std::atomic<bool> stop{false}, ready{false};
    std::thread thread;

    // title: the window's, "QV <model> simulator" when empty.
    FakeSimulator(std::string d, std::string model, std::string title = {}) : dir(std::move(d))
    {
        if (title.empty())
            title = "QV " + model + " simulator";
        thread = std::thread([this, model, title] {
            LinkPtr link = link_open(dir);
            link_create(*link, model, title, [this](const LinkMessage& m) -> int32_t {
                std::lock_guard<std::mutex> lock(mutex);
                if (m.msg >= PIPE_MSG_BYTES && m.msg <= PIPE_MSG_BYTES_LAST) {
                    PipeUnpacked b;
                    size_t n = pipe_unpack_bytes(b, m.msg, m.wparam, m.lparam);
                    input.insert(input.end(), b.begin(), b.begin() + long(n));
                    if (input.size() >= 2 && input[input.size() - 2] == 0x1B && input.back() == '?')
                        output.insert(output.end(), ident.begin(), ident.end());
                    if (input.size() >= 6 && input[input.size() - 6] == 0x1B &&
                        input[input.size() - 5] == 'H')
                        output.insert(output.end(), screen.begin(), screen.end());
                    return 0;
                }
                if (m.msg == PIPE_MSG_POLL)
                    return int32_t(std::min<size_t>(output.size(), 0xFFFFFF) | keys.size() << 24);
                if (m.msg >= PIPE_MSG_READ && m.msg <= PIPE_MSG_READ_LAST) {
                    uint32_t v = 0;
                    for (uint32_t i = 0; i <= m.msg - PIPE_MSG_READ; ++i) {
                        uint8_t b = 0xFF;
                        if (!output.empty()) {
                            b = output.front();
                            output.pop_front();
                        }
                        v |= uint32_t(b) << (8 * i);
                    }
                    return int32_t(v);
                }
                if (m.msg == PIPE_MSG_READ_KEY) {
                    if (keys.empty())
                        return -1;
                    int k = keys.front();
                    keys.pop_front();
                    return k;
                }
                return 0;
            });
            ready = true;
            while (!stop)
                link_pump(*link, 10);
        });
        eventually([&] { return ready.load(); });
    }
    ~FakeSimulator()
    {
        stop = true;
        thread.join();
    }
};

struct TermSim : ::testing::Test {
    PtyTempDir dir;
    LinkPtr link = link_open(dir.path() + "/link");
    Term t;
    std::string out;
    void SetUp() override
    {
        t.link = link.get();
        t.capture = &out;
        t.tl.sims = {"LOM436-D"};
        t.tl.sim_dest = 0;
        t.tl.hardcopy_base = dir / "Hardcopy";
        t.self = link_create(*link, TERM_WINDOW_CLASS, "REZ Uvorirar",
                             [](const LinkMessage&) { return 0; });
    }
};

TEST_F(TermSim, OutputAndKeysGoBothWays)
{
    FakeSimulator sim(dir.path() + "/link", "LOM436-D");
    {
        std::lock_guard<std::mutex> lock(sim.mutex);
        for (char c : std::string("Hello"))
            sim.output.push_back(uint8_t(c));
        sim.keys.push_back('k');
    }
    t.pending_key = '\r';
    t.pending_typed = true;
    for (int i = 0; i < 12; ++i)
        term_pass(t);
    EXPECT_THAT(out, HasSubstr("Hello"));
    std::lock_guard<std::mutex> lock(sim.mutex);
    // The typed CR went as CR LF; the simulator's key came back and was sent like a typed one.
    EXPECT_EQ(sim.input, (std::vector<uint8_t>{'\r', '\n', 'k'}));
}

// One link while the destination stays: the window found once is kept; when it has gone,
// the simulator's next window is found; another destination gets its own.
TEST_F(TermSim, TheLinkIsKeptUntilItsWindowGoesOrTheDestinationChanges)
{
    uint32_t first = 0;
    {
        FakeSimulator sim(dir.path() + "/link", "LOM436-D");
        first = term_module_link(t).sim;
        EXPECT_NE(first, 0u);
        EXPECT_EQ(&term_module_link(t), &t.dest.ml);
    }
    FakeSimulator again(dir.path() + "/link", "LOM436-D");
    {
        std::lock_guard<std::mutex> lock(again.mutex);
        again.output = {'H', 'i'};
    }
    EXPECT_TRUE(eventually([&] {
        term_pass(t);
        return out.find("Hi") != std::string::npos;
    }));
    EXPECT_NE(term_module_link(t).sim, first);

    FakeSimulator other(dir.path() + "/link", "Zolt436-D");
    t.tl.sims.push_back("Zolt436-D");
    t.tl.sim_dest = 1;
    EXPECT_EQ(term_module_link(t).sim, link_find_class(*link, "Zolt436-D"));
}

TEST_F(TermSim, HardcopyFromTheSimulator)
{
    FakeSimulator sim(dir.path() + "/link", "LOM436-D");
    sim.ident = {0xF0, 0x80, 'H'};
    sim.screen.assign(2 + 30 * 128, 0);
    sim.screen[0] = 240;
    sim.screen[1] = 128;
    sim.screen[2] = 0xC0;
    EXPECT_EQ(term_hardcopy(t), 1) << out;
    DibImage pic;
    ASSERT_TRUE(bmp_read(pic, dir / "Hardcopy.bmp")) << out;
    EXPECT_EQ(pic.row(0)[0], 0xC0);
    std::lock_guard<std::mutex> lock(sim.mutex);
    EXPECT_EQ(sim.input, (std::vector<uint8_t>{0x1B, '?', 0x1B, 'H', 0, 0, 0xEF, 0x7F}));
}

// A simulator that serves its COM port answers there: the hardcopy key says so at once and
// asks it nothing, also while the viewer's preview is open (which reads a simulator itself).
TEST_F(TermSim, ASimulatorOnItsComPortIsNamedAtOnce)
{
    FakeSimulator sim(dir.path() + "/link", "Zolt436-D",
                      "QV Zolt436-D simulator COM4:115200 [Smallprotocol]");
    t.tl.sims = {"Zolt436-D"};
    for (bool viewer : {false, true}) {
        SCOPED_TRACE(viewer ? "with the viewer's preview" : "alone");
        std::unique_ptr<FakePreview> preview;
        if (viewer)
            preview = std::make_unique<FakePreview>(dir, 0);
        out.clear();
        EXPECT_TRUE(term_handle_key(t, ConKey{.vk = CON_VK_F1, .mods = CON_CTRL}));
        EXPECT_THAT(out, HasSubstr("The simulator answers on its port COM4: read it there"));
        EXPECT_THAT(out, Not(HasSubstr("ERROR")));
        std::lock_guard<std::mutex> lock(sim.mutex);
        EXPECT_TRUE(sim.input.empty());
    }
}

}  // namespace
