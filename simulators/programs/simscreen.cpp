// simscreen: the demo script's helper that saves a running simulator's screen as a PNG file
// and closes the simulator. It reads the screen as the suite's programs do: it finds the
// simulator's window by its class (the model name) on the program link, sends the hardcopy
// request ESC 'U' 'H' 0 0 w-1 h-1 (the display's size from the model's row) as module input
// and reads the reply, a load-picture command ESC 'U' 'L' x y width height and the rows, from
// the simulator's output (the Zolt436-D's hardcopy).
//
//   simscreen <model> <out.png> [--settle <ms>] [--close]
//
// It waits for the window (up to 30 s), then for the screen to settle (two equal read-outs,
// at least --settle ms after the window appeared), writes the picture in the simulator's
// default LCD colours and, with --close, asks the simulator to close (and ends it after
// 10 s when it does not). Exit 0 when the picture was written.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "applink/app_window.h"
#include "applink/pipe_post.h"
#include "applink/pipe_read.h"
#include "proglink/link_core.h"
#include "imaging/picture/dib.h"
#include "imaging/codecs/png_write.h"
#include "engine/model_table.h"
#include "shell/core/lcd_colours.h"
#include "shell/core/sim_description.h"
#include "shell/core/sim_models.h"

namespace {

using Clock = std::chrono::steady_clock;

// The screen's size and the reply's length.
struct Screen {
    int width = 0, height = 0;
    size_t row_bytes() const { return size_t(width + 7) / 8; }
    size_t reply_bytes() const { return 7 + row_bytes() * size_t(height); }
};

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Asks for the hardcopy and collects the reply; empty when none came within 5 s.
std::vector<uint8_t> read_screen(Link& link, uint32_t sim, const Screen& s)
{
    const size_t REPLY_BYTES = s.reply_bytes();
    const uint8_t request[] = {27, 'U', 'H', 0, 0, uint8_t(s.width - 1), uint8_t(s.height - 1)};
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
            if (got[i] == 27 && got[i + 1] == 'U' && got[i + 2] == 'L' &&
                got[i + 5] == uint8_t(s.width) && got[i + 6] == uint8_t(s.height))
                return {got.begin() + ptrdiff_t(i) + 7, got.begin() + ptrdiff_t(i + REPLY_BYTES)};
        if (part.empty())
            pause_ms(20);
    }
    return {};
}

BgrTriple bgr(uint32_t rgb)
{
    return BgrTriple{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)};
}

// The rows in the default LCD colours of the model (its first variant at full backlight).
bool write_png(const std::vector<uint8_t>& rows, const Screen& s, const SimDescription* desc,
               const std::string& path)
{
    const LcdType type = desc ? shell_variant_type(*desc, 0, LcdType{}) : LcdType{};
    const LcdColours c = desc ? lcd_mix(lcd_record_index(type), 1, desc->colour_overrides)
                              : lcd_mix(lcd_record_index(type), 1);
    DibImage img;
    if (!dib_alloc(img, s.width, s.height, 8, 2))
        return false;
    dib_set_palette_entry(img, 0, bgr(c.clear));
    dib_set_palette_entry(img, 1, bgr(c.set));
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            dib_put_index(img, x, y,
                          (rows[size_t(y) * s.row_bytes() + size_t(x / 8)] >> (7 - x % 8)) & 1);
    return bool(png_write(img, nullptr, 0, path));
}

// The description of a model's program, when the suite has one.
const SimDescription* description_of(SimModelId id)
{
    for (const SimDescription* d : {&sim_desc_zolt436d()})
        if (d->model == id)
            return d;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: simscreen <model> <out.png> [--settle <ms>] [--close]\n");
        return 2;
    }
    const std::string model = argv[1], out = argv[2];
    const ModelRow* row = model_find(model);
    if (!row) {
        std::fprintf(stderr, "simscreen: no model %s\n", model.c_str());
        return 2;
    }
    const Screen shape{row->width, row->height};
    int settle_ms = 1500;
    bool close = false;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--close"))
            close = true;
        else if (!std::strcmp(argv[i], "--settle") && i + 1 < argc)
            settle_ms = std::atoi(argv[++i]);
    }
    ProgLinkFailure why;
    Link* link = link_global(&why);
    if (!link) {
        std::fprintf(stderr, "simscreen: no program link: %s\n",
                     proglink_failure_text(why).c_str());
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
    if (const int com = app_sim_com_port(*link, sim); com > 0) {
        std::fprintf(stderr,
                     "simscreen: the %s simulator answers on its port COM%d: read it there\n",
                     model.c_str(), com);
        return 1;
    }

    // The upload is fed and run: wait, then read until two read-outs agree.
    pause_ms(settle_ms);
    std::vector<uint8_t> screen, previous;
    for (int i = 0; i < 20; ++i) {
        screen = read_screen(*link, sim, shape);
        if (!screen.empty() && screen == previous)
            break;
        previous = screen;
        pause_ms(300);
    }
    int status = 0;
    if (screen.empty()) {
        std::fprintf(stderr, "simscreen: the simulator gave no screen\n");
        status = 1;
    } else if (!write_png(screen, shape, description_of(row->id), out)) {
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
