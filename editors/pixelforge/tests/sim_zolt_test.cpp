// The picture mirrored into the real Zolt436-D simulator, read back from its screen with the
// hardcopy request as the suite's programs read it.
#include "pf_fixture.h"

#include "applink/app_window.h"
#include "applink/pipe_post.h"
#include "applink/pipe_read.h"
#include "platform/process.h"

#include <filesystem>

#include <signal.h>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t SCREEN_BYTES = 30 * 128;

// The simulator's whole screen as rows of 30 bytes (a set bit a dark pixel); empty when no
// reply came within the deadline.
Bytes screen(Link& link, uint32_t sim)
{
    const Bytes request = {27, 'U', 'H', 0, 0, 239, 127};
    if (!pipe_post_bytes(link, sim, request))
        return {};
    Bytes got;
    eventually_qt(
        [&] {
            Bytes part = pipe_read_output(link, sim, 0, 7 + SCREEN_BYTES - got.size());
            got.insert(got.end(), part.begin(), part.end());
            return got.size() >= 7 + SCREEN_BYTES;
        },
        std::chrono::milliseconds(10000));
    if (got.size() < 7 + SCREEN_BYTES || got[0] != 27 || got[2] != 'L')
        return {};
    return Bytes(got.begin() + 7, got.begin() + 7 + SCREEN_BYTES);
}

}  // namespace

TEST(PfSimulator, PictureAppearsOnTheZolt436DScreen)
{
    const std::string program = std::string(DMS_BIN_DIR) + "/Zolt436-D";
    if (!std::filesystem::exists(program))
        GTEST_SKIP() << "Zolt436-D is not built";
    PfFixture fx;
    // The simulator keeps its settings and memory image beside itself: a copy of its own.
    std::filesystem::create_directories(fx.dir / "sim");
    const std::string bin = fx.dir / "sim/Zolt436-D";
    std::filesystem::copy_file(program, bin);
    setenv("DMS_LINK_DIR", (fx.dir / "link").c_str(), 1);
    ProcStart s = proc_start({bin}, fx.dir / "sim", ProcMode::Waitable);
    unsetenv("DMS_LINK_DIR");
    ASSERT_TRUE(s.ok()) << platform_failure_text(s.failure);
    uint32_t sim = 0;
    const bool up =
        eventually_qt([&] { return (sim = app_find_class(*fx.link, "Zolt436-D")) != 0; });
    if (up) {
        // The module programs its demonstration into the empty image, restarts and shows its
        // start screen (framed: the top row is dark) first: wait until that screen stands
        // still. A blank screen before the restart stands still too, and the restart would
        // then clear the picture.
        Bytes before = screen(*fx.link, sim), now;
        eventually_qt(
            [&] {
                now = screen(*fx.link, sim);
                const bool settled = now.size() == SCREEN_BYTES && now[0] == 0xFF && now == before;
                before = now;
                return settled;
            },
            std::chrono::milliseconds(20000));
        // The editor mirrors the picture it opens: a frame with a diagonal, 16 x 8 pixels.
        PfMainWindow& w = fx.start(
            {fx.mono_file("frame.bmp", {"################", "##.............#", "#.#............#",
                                        "#..#...........#", "#...#..........#", "#....#.........#",
                                        "#.....#........#", "################"})});
        Bytes rows;
        const Bytes want_top = {0xFF, 0xFF, 0x00};
        eventually_qt(
            [&] {
                rows = screen(*fx.link, sim);
                if (rows.size() == SCREEN_BYTES &&
                    Bytes(rows.begin(), rows.begin() + 3) == want_top)
                    return true;
                // Should the module's start screen still have been drawing, the simulator's
                // request for the picture brings it again.
                link_post(*fx.link, w.link_handle(), SIM_MSG_RESEND, 0, 0);
                return false;
            },
            std::chrono::milliseconds(20000));
        ASSERT_EQ(rows.size(), SCREEN_BYTES);
        EXPECT_EQ(Bytes(rows.begin(), rows.begin() + 3), want_top);
        EXPECT_EQ(Bytes(rows.begin() + 30 * 3, rows.begin() + 30 * 3 + 3), (Bytes{0x90, 0x01, 0}));
        EXPECT_EQ(Bytes(rows.begin() + 30 * 7, rows.begin() + 30 * 7 + 3), want_top);
        // The rest of the display was cleared first.
        EXPECT_EQ(rows[30 * 100 + 20], 0);
        // An edit is mirrored too (the picture only).
        w.command(421);
        eventually_qt(
            [&] {
                rows = screen(*fx.link, sim);
                return rows.size() == SCREEN_BYTES && rows[30] == 0x3F;
            },
            std::chrono::milliseconds(20000));
        ASSERT_EQ(rows.size(), SCREEN_BYTES);
        EXPECT_EQ(rows[0], 0x00);
        EXPECT_EQ(rows[30], 0x3F);  // "..##..." inverted: the second row
        EXPECT_EQ(rows[2], 0x00);   // beyond the picture the display stays clear
        app_close_window(*fx.link, sim);
    }
    EXPECT_TRUE(up) << "the simulator's window did not appear";
    if (proc_wait(s.pid, 20000) == PROC_STILL_RUNNING) {
        kill(s.pid, SIGKILL);
        proc_wait(s.pid, 5000);
    }
}
