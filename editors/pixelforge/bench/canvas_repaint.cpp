// The canvas of an 800 x 480 picture at zoom 4 (a 3200 x 1920 canvas): a full repaint as the
// window does it (the core paints the enlarged picture, grid and actual-size copy into the
// off-screen image, which is then drawn), and a flood fill of the picture's background. A
// repaint must fit in one frame of a 60 Hz screen (16 ms).
#include "bme_fixture.h"
#include "pixelforge/core/bme_canvas.h"
#include "pixelforge/core/bme_tools.h"
#include "pf_canvas.h"
#include "pf_window.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

constexpr int W = 800, H = 480, ZOOM = 4;

// A picture of scattered ink on white with a few closed boxes, 24 bits.
DibImage picture()
{
    DibImage d = blank_dib(W, H, 24);
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i)
        dib_set_pixel(d, int32_t(rng() % W), int32_t(rng() % H), rng() % 2 ? 0 : 0x2080F0);
    return d;
}

QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

void BM_CanvasCorePaint(benchmark::State& state)
{
    PixelForgeState st;
    show_single(st, picture(), W * ZOOM + 1, H * ZOOM + 1);
    if (st.zoom != ZOOM)
        state.SkipWithError("zoom");
    std::vector<uint32_t> out(size_t(st.canvas_width + 1) * size_t(st.canvas_height + 1));
    for (auto _ : state) {
        bme_canvas_paint(st, out.data(), st.canvas_width + 1, st.canvas_width + 1,
                         st.canvas_height + 1);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CanvasCorePaint)->Unit(benchmark::kMillisecond);

void BM_CanvasWindowRepaint(benchmark::State& state)
{
    app();
    // An empty program folder of its own: no settings are read, none of the user's touched.
    std::string folder = (std::filesystem::temp_directory_path() / "pf-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    PfOptions o;
    o.no_link = true;
    o.program_dir = folder + "/";
    std::unique_ptr<PfMainWindow> w = PfMainWindow::start(o);
    PixelForgeState& st = w->state();
    w->canvas()->resize(W * ZOOM + 1, H * ZOOM + 1);
    show_single(st, picture(), W * ZOOM + 1, H * ZOOM + 1);
    if (st.zoom != ZOOM)
        state.SkipWithError("zoom");
    QImage target(w->canvas()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        w->canvas()->render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
    w.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_CanvasWindowRepaint)->Unit(benchmark::kMillisecond);

void BM_FloodFill(benchmark::State& state)
{
    PixelForgeState st;
    show_single(st, picture(), W, H);
    st.colour_mode = COLOUR_BLACK;
    st.draw_colour = 0x00FF00;
    for (auto _ : state) {
        st.work_bitmap = st.undo[0].bitmap;  // the same picture every time
        raster_flood(st.work_bitmap, 1, 1, st.draw_colour);
        benchmark::DoNotOptimize(st.work_bitmap.px.data());
    }
}
BENCHMARK(BM_FloodFill)->Unit(benchmark::kMillisecond);

}  // namespace
