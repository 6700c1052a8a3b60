// A playing animation of three large 8-bit frames, each shown for 100 ms: the work of one
// frame change (one tick of the canvas timer that shows the next frame), with the frames held
// from the first round, and with none held (each converted again when it comes). A frame
// change must leave most of its 100 ms to the rest of the system.
#include "bme_fixture.h"
#include "pixelforge/core/bme_multi.h"

#include <benchmark/benchmark.h>

namespace {

void animation(PixelForgeState& st, int side)
{
    st.pictures.first = 1;
    st.pictures.count = 3;
    for (int k = 1; k <= 3; ++k) {
        DibImage& d = st.pictures.images[size_t(k)];
        if (!dib_create(d, side, side, 8, nullptr))
            return;
        for (int32_t y = 0; y < side; ++y)
            std::fill(d.row(y), d.row(y) + side, uint8_t(k * 40 + y % 7));
        st.pictures.delay[size_t(k)] = 1;
    }
    st.canvas_width = st.canvas_height = 1000;
    bme_show_picture(st, st.pictures.images[1]);
}

void BM_PlayFrameChange(benchmark::State& state)
{
    PixelForgeState st;
    animation(st, int(state.range(0)));
    if (st.work_bitmap.empty())
        state.SkipWithError("no memory for the frames");
    if (state.range(1) == 0)
        st.play.limit = 0;
    MultiDialogState dlg{.open = true, .play_text = "Play"};
    bme_key_play(st, dlg);
    for (int i = 0; i < 3; ++i)  // the first round converts every frame
        bme_play_tick(st);
    for (auto _ : state) {
        bme_play_tick(st);
        benchmark::DoNotOptimize(st.work_bitmap.px.data());
    }
}
BENCHMARK(BM_PlayFrameChange)
    ->ArgNames({"side", "held"})
    ->Args({1024, 1})
    ->Args({4096, 1})
    ->Args({4096, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
