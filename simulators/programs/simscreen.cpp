// simscreen: the demo script's helper that saves a running simulator's screen as a PNG file
// and closes the simulator. It reads the screen as the suite's programs do: it finds the
// simulator's window by its class (the model name) on the program link and reads the screen
// out over the module link (hc_read_screen: identification, the hardcopy request of the
// model's row, the reply decoded), for each of the simulated models.
//
//   simscreen <model> <out.png> [--settle <ms>] [--close]
//
// It waits for the window (up to 30 s), then for the screen to settle (two equal read-outs,
// at least --settle ms after the window appeared), writes the picture (a monochrome screen
// in the simulator's default LCD colours, a colour one as it is) and, with --close, asks the
// simulator to close (and ends it after 10 s when it does not). A read-out that fails says
// why at once. Exit 0 when the picture was written.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "applink/app_window.h"
#include "engine/model_table.h"
#include "imaging/codecs/png_write.h"
#include "imaging/picture/dib.h"
#include "proglink/link_core.h"
#include "seriallink/hc_readout.h"
#include "shell/core/lcd_colours.h"
#include "shell/core/sim_description.h"
#include "shell/core/sim_models.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest a busy simulator (one that is still programming itself) takes to answer.
constexpr int ANSWER_MS = 10000;

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const char* failure_text(const HcScreen& s)
{
    switch (s.outcome) {
    case HcOutcome::DONE: return "";
    case HcOutcome::NO_MODULE: return "did not say which module it is";
    case HcOutcome::NO_PICTURE: return "reported a screen that cannot be read";
    case HcOutcome::SILENT: return "stopped sending its screen";
    case HcOutcome::BAD_REPLY: return "answered with something that is not its screen";
    case HcOutcome::STOPPED: return "was not read to the end";
    case HcOutcome::SIM_ON_COM: return "answers on its COM port";
    case HcOutcome::GONE: return "has gone";
    }
    return "";
}

// One read-out of the screen over the program link.
HcScreen read_screen(Link& link, uint32_t sim)
{
    ModuleLink ml{.link = &link, .sim = sim, .read_timeout_ms = ANSWER_MS};
    std::vector<ModuleInfo> table = module_table();
    HcScreenOptions opt;
    opt.answer_ms = ANSWER_MS;
    opt.faster = false;
    opt.readout = {.chunk = 4096, .tick_ms = 20, .silent_ms = ANSWER_MS};
    return hc_read_screen(ml, table, opt);
}

BgrTriple bgr(uint32_t rgb)
{
    return BgrTriple{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)};
}

int lightness(BgrTriple c)
{
    return c.r * 3 + c.g * 6 + c.b;
}

// The description of a model's program.
const SimDescription& description_of(SimModelId id)
{
    switch (id) {
    case SIM_ZOLT436_D: return sim_desc_zolt436d();
    case SIM_LOM450_E: return sim_desc_lom450e();
    case SIM_LOM450K_E: return sim_desc_lom450ke();
    default: return sim_desc_lom436(id);
    }
}

// A monochrome screen in the model's default LCD colours (its first variant at full
// backlight): the lighter colour of the picture is the LCD's clear one. Colour screens as
// they are.
bool write_png(const DibImage& screen, SimModelId id, const std::string& path)
{
    if (screen.bpp() != 1)
        return bool(png_write(screen, nullptr, 0, path));
    const SimDescription& desc = description_of(id);
    const LcdType type = shell_variant_type(desc, 0, LcdType{});
    const LcdColours c = lcd_mix(lcd_record_index(type), 1, desc.colour_overrides);
    const BgrTriple c0 = dib_palette_entry(screen, 0), c1 = dib_palette_entry(screen, 1);
    const uint8_t set = lightness(c0) < lightness(c1) ? 0 : 1;
    DibImage img;
    if (!dib_alloc(img, screen.width(), screen.height(), 8, 2))
        return false;
    dib_set_palette_entry(img, 0, bgr(c.clear));
    dib_set_palette_entry(img, 1, bgr(c.set));
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            dib_put_index(img, x, y, dib_get_index(screen, x, y) == set ? 1 : 0);
    return bool(png_write(img, nullptr, 0, path));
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
    DibImage screen;
    std::vector<uint8_t> previous;
    int status = 0;
    for (int i = 0; i < 20; ++i) {
        HcScreen s = read_screen(*link, sim);
        if (s.outcome != HcOutcome::DONE) {
            std::fprintf(stderr, "simscreen: the %s simulator %s\n", model.c_str(),
                         failure_text(s));
            status = 1;
            break;
        }
        const bool settled = s.decoder.decoded == previous;
        previous = s.decoder.decoded;
        (void)hc_decode_finish(s.decoder, screen);
        if (settled)
            break;
        pause_ms(300);
    }
    if (status == 0 && !write_png(screen, row->id, out)) {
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
