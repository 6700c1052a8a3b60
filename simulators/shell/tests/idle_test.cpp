// A simulator left alone: its tick timer sleeps while nothing counts, yet the cursor blinks,
// the demonstration steps, the view repaints only what changed and a polled COM port answers
// the host at once.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QImage>

#include <atomic>
#include <vector>

#include "eventually_qt.h"
#include "lcd_view.h"
#include "shell_fixture.h"
#include "sim_window.h"
#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"
#include "engine/sim_observer.h"
#include "engine/sim_tick.h"
#include "shell/core/sim_models.h"

namespace {

struct IdleWindow {
    ShellTempDir dir;
    std::unique_ptr<SimWindow> w;

    // The model's window on an empty image (no demonstration), or without an image (the
    // demonstration runs).
    IdleWindow(SimModelId id, const SimDescription& desc, bool demo = false)
    {
        shell_test_app();
        const ModelRow& row = model_row(id);
        const std::string image = dir.path + "/" + row.name + ".bin";
        if (!demo)
            shell_write_file(image, std::string(size_t(row.mem_kb_default) * 1024, '\xFF'));
        SimStartup s;
        s.settings_path = dir.path + "/simulator.ini";
        s.image_path = image;
        s.program_dir = dir.path + "/";
        w = std::make_unique<SimWindow>(desc, s);
        w->show();
        EXPECT_TRUE(sim_wait_idle(w->module(), 10000));
    }
    SimModule& m() { return w->module(); }
    void run(const std::string& bytes)
    {
        sim_input_write(m(), bytes);
        ASSERT_TRUE(sim_wait_idle(m(), 10000));
        eventually_qt_settle();
    }
    // The colour of a display pixel as the view paints it (zoom 1, not turned).
    QRgb shown(int x, int y) const { return w->view().shown_image().pixel(x, y); }
};

std::string esc(const std::string& letters, std::initializer_list<int> params = {})
{
    std::string s = "\x1B" + letters;
    for (int p : params)
        s.push_back(char(p));
    return s;
}

// Counts how often a value changes while the event loop runs, until it changed `times` times.
template <typename Read> bool changes(Read read, int times)
{
    auto last = read();
    int seen = 0;
    return eventually_qt([&] {
        const auto now = read();
        if (now != last) {
            last = now;
            ++seen;
        }
        return seen >= times;
    });
}

// A view on a module of its own (an erased image) without the window and its timer: the test
// runs each tick as the window does (the view held while the firmware answers, then
// released) and the event loop after it, so the paints are counted tick by tick.
struct TickedView {
    // Passes the module's reports on to the view, and counts them.
    struct Forward : SimObserver {
        LcdView* view = nullptr;
        std::atomic<int> told{0};
        void on_display_changed(int x1, int y1, int x2, int y2) override
        {
            ++told;
            view->post_refresh(x1, y1, x2, y2);
        }
        void on_colours_changed(int x1, int y1, int x2, int y2) override
        {
            ++told;
            view->post_recolour();
        }
    };
    std::unique_ptr<SimModule> m;
    Forward forward;
    std::unique_ptr<LcdView> view;

    TickedView(SimModelId id, const SimDescription& desc)
    {
        shell_test_app();
        m = sim_create(id);
        view = std::make_unique<LcdView>(*m, desc.picture(), desc.zoom_max);
        forward.view = view.get();
        m->observer = &forward;
        view->show();
        sim_start(*m);
        EXPECT_TRUE(sim_wait_idle(*m, 10000));
        eventually_qt_settle();
    }
    ~TickedView() { sim_stop(*m); }
    void run(const std::string& bytes)
    {
        sim_input_write(*m, bytes);
        ASSERT_TRUE(sim_wait_idle(*m, 10000));
        eventually_qt_settle();
    }
    // n ticks at once (as the window runs the ticks that passed); true when the view painted
    // for them.
    bool tick(int n = 1)
    {
        const int before = view->paint_count();
        view->hold();
        if (sim_ticks(*m, n)) {
            EXPECT_TRUE(sim_wait_settled(*m, 10000));
        }
        view->release();
        eventually_qt_settle();
        return view->paint_count() != before;
    }
    // n ticks, each of which paints exactly when the view looks different after it: the area
    // each painting tick repainted.
    std::vector<QRect> repaints(int n)
    {
        std::vector<QRect> painted;
        QImage last = view->shown_image().copy();
        for (int i = 0; i < n; ++i) {
            const bool p = tick();
            const QImage now = view->shown_image().copy();
            EXPECT_EQ(now != last, p) << "tick " << i;
            if (p)
                painted.push_back(view->last_repaint());
            last = now;
        }
        return painted;
    }
};

}  // namespace

TEST(IdleSimulator, NothingIsPaintedWhileNothingChanges)
{
    // Each model's power-on screen on an erased image; the terminal cursor of those that
    // have one switched off ('TC' 0): no countdown runs that would wake the window (the
    // LOM450K-E's palette blinks its banks 2 and 3 from power-on, but no pixel shows them),
    // and a minute of ticks tells the view nothing and paints nothing.
    const struct {
        SimModelId id;
        const SimDescription& desc;
        std::string setup;
    } cases[] = {
        {SIM_LOM436_D, sim_desc_lom436(SIM_LOM436_D), ""},
        {SIM_LOM412_B, sim_desc_lom436(SIM_LOM412_B), ""},
        {SIM_ZOLT436_D, sim_desc_zolt436d(), esc("TC", {0})},
        {SIM_LOM450_E, sim_desc_lom450e(), esc("TC", {0})},
        {SIM_LOM450K_E, sim_desc_lom450ke(), esc("TC", {0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(model_row(c.id).name);
        TickedView t(c.id, c.desc);
        t.run(c.setup);
        EXPECT_EQ(0, sim_tick_due(*t.m));
        const int painted = t.view->paint_count();
        t.forward.told = 0;
        int ticks_that_painted = 0;
        for (int i = 0; i < 600; ++i)
            ticks_that_painted += t.tick() ? 1 : 0;
        EXPECT_EQ(0, ticks_that_painted);
        EXPECT_EQ(painted, t.view->paint_count());
        EXPECT_EQ(0, t.forward.told);
    }
}

TEST(IdleSimulator, EveryWakeOfADemonstrationPaintsWhatChanged)
{
    // Each lineage's demonstration left alone for a minute, the ticks run as the window runs
    // them: only those its plan asks for, the ones that passed at once. Every wake shows
    // something new (the LOM450K-E's colour cycling, blinking banks and palette steps, the
    // others' cursor and macro steps); none is spent on a tick that changes nothing.
    const struct {
        SimModelId id;
        const SimDescription& desc;
    } cases[] = {
        {SIM_ZOLT436_D, sim_desc_zolt436d()},
        {SIM_LOM450_E, sim_desc_lom450e()},
        {SIM_LOM450K_E, sim_desc_lom450ke()},
        {SIM_LOM436_D, sim_desc_lom436(SIM_LOM436_D)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(model_row(c.id).name);
        TickedView t(c.id, c.desc);
        sim_demo_start(*t.m);
        for (int i = 0; i < 1000 && sim_feed_active(*t.m); ++i) {
            sim_timer_tick(*t.m);
            ASSERT_TRUE(sim_wait_idle(*t.m, 10000));
        }
        ASSERT_FALSE(sim_feed_active(*t.m));
        eventually_qt_settle();
        QImage last = t.view->shown_image().copy();
        int wakes = 0;
        for (int ticks = 0; ticks < 600;) {
            const int due = sim_tick_due(*t.m);
            ASSERT_NE(0, due) << "tick " << ticks;
            ticks += due;
            ++wakes;
            EXPECT_TRUE(t.tick(due)) << "tick " << ticks;
            const QImage now = t.view->shown_image().copy();
            EXPECT_NE(last, now) << "tick " << ticks;
            last = now;
        }
        EXPECT_GT(wakes, 50);
    }
}

TEST(IdleSimulator, ThePaletteBlinksOnlyWhereAPixelShowsIt)
{
    // A LOM450K-E pixel of colour 2 in bank 2 blinks to its inverse every 6 ticks: the ticks
    // run for it, and a tick paints exactly when the pixel flips, only the pixel. Colour 0 in
    // bank 3 blinks from black to black: nothing to run ticks for.
    TickedView t(SIM_LOM450K_E, sim_desc_lom450ke());
    const std::string at = std::string("\x64\0\x32\0", 4);  // x 100, y 50
    t.run(esc("TC", {0}) + esc("RF") + at + at + char(0x30));
    EXPECT_EQ(0, sim_tick_due(*t.m));
    t.run(esc("RF") + at + at + char(0x22));
    EXPECT_NE(0, sim_tick_due(*t.m));
    const ModulePicture& p = t.view->picture();
    const QRect pixel(p.left / p.scale + 100, p.top / p.scale + 50, 1, 1);
    EXPECT_EQ(std::vector<QRect>(10, pixel), t.repaints(60));
}

TEST(IdleSimulator, AColourThatStopsBlinkingShowsItsOwnAgain)
{
    // A LOM450K-E pixel of colour 0 in bank 3 blinks to white (blink colour 7); told to blink
    // to black, its own colour, while it shows white, the window's next flip shows black,
    // although no flip changes anything after it.
    IdleWindow t(SIM_LOM450K_E, sim_desc_lom450ke());
    const std::string at = std::string("\x64\0\x32\0", 4);  // x 100, y 50
    t.run(esc("TC", {0}) + esc("RF") + at + at + char(0x30));
    const QRgb black = t.shown(100, 50);
    t.run(esc("QE", {7}));
    ASSERT_TRUE(eventually_qt([&] { return t.shown(100, 50) != black; }));
    t.run(esc("QE", {0}));
    EXPECT_TRUE(eventually_qt([&] { return t.shown(100, 50) == black; }));
    EXPECT_TRUE(eventually_qt([&] { return !t.w->ticking(); }));
}

TEST(IdleSimulator, ACyclingBandRepaintsOnlyTheBand)
{
    // Colours 1..14 of bank 1 side by side in a band, steady colours and a steady blink
    // colour elsewhere: cycling them every second tick repaints the band, nothing more.
    TickedView t(SIM_LOM450K_E, sim_desc_lom450ke());
    const auto rect = [](int x1, int y1, int x2, int y2) {
        std::string s;
        for (int v : {x1, y1, x2, y2})
            s += std::string{char(v & 0xFF), char(v >> 8)};
        return s;
    };
    std::string scene = esc("TC", {0}) + esc("RF") + rect(0, 100, 319, 239) + char(0x05) +
                        esc("RF") + rect(0, 0, 9, 9) + char(0x30);
    for (int c = 1; c <= 14; ++c)
        scene += esc("RF") + rect(8 + c * 19, 42, 25 + c * 19, 73) + char(0x10 | c);
    t.run(scene + esc("QR", {1, 14, 0, 2}));
    EXPECT_EQ(2, sim_tick_due(*t.m));
    const ModulePicture& p = t.view->picture();
    const QRect band(p.left / p.scale + 27, p.top / p.scale + 42, 14 * 19 - 1, 32);
    EXPECT_EQ(std::vector<QRect>(10, band), t.repaints(20));
}

TEST(IdleSimulator, ABlinkingCursorPaintsItsCellOnlyWhenItFlips)
{
    // The power-on terminal's cursor in the top left cell inverts every 6 ticks: a tick paints
    // exactly when the cell looks different, and only the cell.
    for (SimModelId id : {SIM_ZOLT436_D, SIM_LOM450_E, SIM_LOM450K_E}) {
        SCOPED_TRACE(model_row(id).name);
        TickedView t(id, id == SIM_ZOLT436_D  ? sim_desc_zolt436d()
                         : id == SIM_LOM450_E ? sim_desc_lom450e()
                                              : sim_desc_lom450ke());
        const ModulePicture& p = t.view->picture();
        const QPoint corner(p.left / p.scale, p.top / p.scale);
        const std::vector<QRect> cells = t.repaints(60);
        EXPECT_EQ(10u, cells.size());
        for (const QRect& cell : cells) {
            EXPECT_EQ(corner, cell.topLeft());
            EXPECT_LE(cell.width() * cell.height(), 16 * 16);
        }
    }
}

TEST(IdleSimulator, TheTickTimerSleepsUntilACountdownRuns)
{
    IdleWindow t(SIM_LOM436_D, sim_desc_lom436(SIM_LOM436_D));
    // Nothing counts on a fresh LOM436-D: no cursor, no macro sequence, no backlight time.
    EXPECT_TRUE(eventually_qt([&] { return !t.w->ticking(); }));
    // A blinking cursor ('QC' 1) needs ticks; switched off again, the timer sleeps again.
    t.run(esc("QC", {1}));
    EXPECT_TRUE(eventually_qt([&] { return t.w->ticking(); }));
    t.run(esc("QC", {0}));
    EXPECT_TRUE(eventually_qt([&] { return !t.w->ticking(); }));
}

TEST(IdleSimulator, TheTerminalCursorStillBlinksAndStopsWhenSwitchedOff)
{
    IdleWindow t(SIM_ZOLT436_D, sim_desc_zolt436d());
    // The power-on's terminal cursor blinks in the top left cell.
    EXPECT_TRUE(changes([&] { return t.shown(2, 2); }, 3));
    EXPECT_TRUE(t.w->ticking());
    t.run(esc("TC", {0}));
    EXPECT_TRUE(eventually_qt([&] { return !t.w->ticking(); }));
    const QRgb off = t.shown(2, 2);
    // A blink period ('QZ') alone shows nothing (drawing keeps both planes equal); an area
    // that blinks inversely ('QI') needs ticks again.
    t.run(esc("QZ", {2}));
    EXPECT_FALSE(t.w->ticking());
    t.run(esc("QI", {100, 50, 110, 60}));
    EXPECT_TRUE(eventually_qt([&] { return t.w->ticking(); }));
    EXPECT_EQ(off, t.shown(2, 2));
}

TEST(IdleSimulator, AnAreaBlinksInTheWindow)
{
    // An area blinking inversely ('QI') at a period of 2 ticks: the window's own ticks flip
    // it, and the view shows each flip (told by the tick while the display is held).
    const struct {
        SimModelId id;
        const SimDescription& desc;
        std::string area;  // 10, 10 to 20, 20 as the model's coordinates
    } cases[] = {
        {SIM_ZOLT436_D, sim_desc_zolt436d(), std::string{10, 10, 20, 20}},
        {SIM_LOM450_E, sim_desc_lom450e(), std::string("\x0A\0\x0A\0\x14\0\x14\0", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(model_row(c.id).name);
        IdleWindow t(c.id, c.desc);
        t.run(esc("TC", {0}) + esc("QZ", {2}) + esc("QI") + c.area);
        EXPECT_TRUE(changes([&] { return t.shown(15, 15); }, 3));
        EXPECT_TRUE(t.w->ticking());
    }
}

TEST(IdleSimulator, TheDemonstrationStillSteps)
{
    IdleWindow t(SIM_LOM450_E, sim_desc_lom450e(), true);
    // The automatic macro inverts a box below the title every second; the middle of the
    // first box changes each time its macro runs.
    ASSERT_TRUE(eventually_qt([&] { return !sim_feed_active(t.m()); }));
    const int x = 320 * (80 + 120) / 1000, y = 240 * (520 + 800) / 2000;
    EXPECT_TRUE(changes([&] { return t.shown(x, y); }, 2));
}

TEST(IdleSimulator, TheViewRepaintsOnlyWhatLooksDifferent)
{
    IdleWindow t(SIM_LOM436_D, sim_desc_lom436(SIM_LOM436_D));
    LcdView& view = t.w->view();
    view.refresh_screen();  // nothing changed in display memory
    EXPECT_TRUE(view.last_repaint().isEmpty());
    // One point: the whole byte of 8 pixels is copied, one pixel is repainted.
    sim_input_write(t.m(), esc("P", {21, 9}));
    ASSERT_TRUE(sim_wait_idle(t.m(), 10000));
    EXPECT_TRUE(eventually_qt([&] { return !view.last_repaint().isEmpty(); }));
    const ModulePicture& p = view.picture();
    EXPECT_EQ(QRect(p.left / p.scale + 21, p.top / p.scale + 9, 1, 1), view.last_repaint());
}

TEST(IdleSimulator, APolledComPortAnswersWithoutTicks)
{
    int host = -1, port = -1;
    char name[256];
    ASSERT_EQ(0, openpty(&host, &port, name, nullptr, nullptr));
    termios raw{};
    tcgetattr(port, &raw);
    cfmakeraw(&raw);
    tcsetattr(port, TCSANOW, &raw);
    setenv("DMS_COM5", name, 1);
    {
        IdleWindow t(SIM_LOM436_D, sim_desc_lom436(SIM_LOM436_D));
        t.w->set_link(5, 9600);
        ASSERT_TRUE(t.w->last_message().isEmpty()) << t.w->last_message().toStdString();
        EXPECT_TRUE(eventually_qt([&] { return !t.w->ticking(); }));
        // 'S' 2 "ok": the module sends the two bytes back.
        const std::string ask = esc("S", {2, 'o', 'k'});
        ASSERT_EQ(ssize_t(ask.size()), write(host, ask.data(), ask.size()));
        std::string got;
        EXPECT_TRUE(eventually_qt([&] {
            char buf[16];
            pollfd pfd{host, POLLIN, 0};
            if (poll(&pfd, 1, 0) > 0) {
                const ssize_t n = read(host, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, size_t(n));
            }
            return got == "ok";
        })) << got;
        EXPECT_TRUE(eventually_qt([&] { return !t.w->ticking(); }));
        t.w->set_link(0, 9600);
    }
    unsetenv("DMS_COM5");
    close(port);
    close(host);
}

// The rate command of a polled link (ESC '+' 5: 38400 baud) changes the port's rate once the
// command is carried out: the host's next bytes come at the new rate, and a rate still waiting
// for them would lose them.
TEST(IdleSimulator, APolledComPortTakesANewRateWithoutMoreInput)
{
    int host = -1, port = -1;
    char name[256];
    ASSERT_EQ(0, openpty(&host, &port, name, nullptr, nullptr));
    termios raw{};
    tcgetattr(port, &raw);
    cfmakeraw(&raw);
    tcsetattr(port, TCSANOW, &raw);
    setenv("DMS_COM5", name, 1);
    auto speed = [&] {
        termios t{};
        return tcgetattr(port, &t) == 0 ? cfgetospeed(&t) : B0;
    };
    {
        IdleWindow t(SIM_LOM436_D, sim_desc_lom436(SIM_LOM436_D));
        t.w->set_link(5, 9600);
        ASSERT_TRUE(t.w->last_message().isEmpty()) << t.w->last_message().toStdString();
        ASSERT_EQ(speed(), speed_t(B9600));
        const std::string rate = esc("+", {5});
        ASSERT_EQ(ssize_t(rate.size()), write(host, rate.data(), rate.size()));
        EXPECT_TRUE(eventually_qt([&] { return speed() == speed_t(B38400); }));
        EXPECT_EQ(t.w->settings().baud, 9600);  // the setting stays
        t.w->set_link(0, 9600);
    }
    unsetenv("DMS_COM5");
    close(port);
    close(host);
}
