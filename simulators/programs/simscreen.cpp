// simscreen: the demo script's helper that saves a running simulator's screen as a PNG file
// and closes the simulator. It reads the screen as the suite's programs do: it finds the
// simulator's window by its class (the model name) on the program link, sends the hardcopy
// request ESC 'U' 'H' 0 0 239 127 as module input and reads the reply, a load-picture
// command ESC 'U' 'L' x y width height and the rows, from the simulator's output.
//
//   simscreen <model> <out.png> [--settle <ms>] [--close]
//
// It waits for the window (up to 30 s), then for the screen to settle (two equal read-outs,
// at least --settle ms after the window appeared), writes the picture in the simulator's
// default LCD colours and, with --close, asks the simulator to close (and ends it after
// 10 s when it does not). Exit 0 when the picture was written.
#include <QImage>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "applink/app_window.h"
#include "applink/pipe_post.h"
#include "applink/pipe_read.h"
#include "platform/link_core.h"
#include "simshell/lcd_colours.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int SCREEN_W = 240, SCREEN_H = 128;
constexpr size_t ROW_BYTES = (SCREEN_W + 7) / 8;
constexpr size_t REPLY_BYTES = 7 + ROW_BYTES * SCREEN_H;

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Asks for the hardcopy and collects the reply; empty when none came within 5 s.
std::vector<uint8_t> read_screen(Link& link, uint32_t sim)
{
    const uint8_t request[] = {27, 'U', 'H', 0, 0, SCREEN_W - 1, SCREEN_H - 1};
    // Whatever the module sent before belongs to someone else: drop it.
    while (pipe_poll_bytes(link_send(link, sim, 1044, 0, 0)) > 0)
        if (pipe_read_output(link, sim, 0, 4096).empty())
            break;
    if (!pipe_post_bytes(link, sim, request))
        return {};
    std::vector<uint8_t> got;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
        std::vector<uint8_t> part = pipe_read_output(link, sim, 0, REPLY_BYTES);
        got.insert(got.end(), part.begin(), part.end());
        for (size_t i = 0; i + REPLY_BYTES <= got.size(); ++i)
            if (got[i] == 27 && got[i + 1] == 'U' && got[i + 2] == 'L' && got[i + 5] == SCREEN_W &&
                got[i + 6] == SCREEN_H)
                return {got.begin() + ptrdiff_t(i) + 7, got.begin() + ptrdiff_t(i + REPLY_BYTES)};
        if (part.empty())
            pause_ms(20);
    }
    return {};
}

bool write_png(const std::vector<uint8_t>& rows, const std::string& path)
{
    const LcdColours c = lcd_mix(lcd_record_index(lcd_variant_type(0, LcdType{})), 1);
    QImage img(SCREEN_W, SCREEN_H, QImage::Format_Indexed8);
    img.setColorCount(2);
    img.setColor(0, 0xFF000000u | c.clear);
    img.setColor(1, 0xFF000000u | c.set);
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x)
            img.setPixel(x, y, (rows[size_t(y) * ROW_BYTES + size_t(x / 8)] >> (7 - x % 8)) & 1);
    const std::string tmp = path + ".tmp";
    if (!img.save(QString::fromStdString(tmp), "PNG"))
        return false;
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: simscreen <model> <out.png> [--settle <ms>] [--close]\n");
        return 2;
    }
    const std::string model = argv[1], out = argv[2];
    int settle_ms = 1500;
    bool close = false;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--close"))
            close = true;
        else if (!std::strcmp(argv[i], "--settle") && i + 1 < argc)
            settle_ms = std::atoi(argv[++i]);
    }
    std::string error;
    Link* link = link_global(&error);
    if (!link) {
        std::fprintf(stderr, "simscreen: no program link: %s\n", error.c_str());
        return 1;
    }
    uint32_t sim = 0;
    for (auto end = Clock::now() + std::chrono::seconds(30); !sim && Clock::now() < end;
         pause_ms(100))
        sim = app_find_class(*link, model);
    if (!sim) {
        std::fprintf(stderr, "simscreen: no %s simulator is running\n", model.c_str());
        return 1;
    }
    pid_t owner = 0;
    for (const LinkEndpoint& e : link_list(*link))
        if (e.handle == sim)
            owner = pid_t(e.pid);

    // The upload is fed and run: wait, then read until two read-outs agree.
    pause_ms(settle_ms);
    std::vector<uint8_t> screen, previous;
    for (int i = 0; i < 20; ++i) {
        screen = read_screen(*link, sim);
        if (!screen.empty() && screen == previous)
            break;
        previous = screen;
        pause_ms(300);
    }
    int status = 0;
    if (screen.empty()) {
        std::fprintf(stderr, "simscreen: the simulator gave no screen\n");
        status = 1;
    } else if (!write_png(screen, out)) {
        std::fprintf(stderr, "simscreen: cannot write %s\n", out.c_str());
        status = 1;
    }
    if (close) {
        app_close_window(*link, sim);
        bool gone = false;
        for (auto end = Clock::now() + std::chrono::seconds(10); !gone && Clock::now() < end;
             pause_ms(100))
            gone = !link_alive(*link, sim);
        if (!gone && owner > 0) {
            std::fprintf(stderr, "simscreen: the simulator did not close; ending it\n");
            kill(owner, SIGTERM);
        }
    }
    return status;
}
