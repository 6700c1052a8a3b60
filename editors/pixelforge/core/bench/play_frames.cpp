// A playing animation of large frames of 8 or 4 bits, each shown for 100 ms: the work of one frame
// change (one tick of the canvas timer that shows the next frame) once the play has gone round
// once. A frame change must leave most of its 100 ms to the rest of the system. Besides the
// time, the counters give the list's size, the memory resident while the play goes on and the
// process's peak (run one case at a time, --benchmark_filter, for the peak of that case
// alone: it includes the first picture shown before the play).
#include "bme_fixture.h"
#include "pixelforge/core/bme_multi.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include <benchmark/benchmark.h>

namespace {

void animation(PixelForgeState& st, int side, int frames, int bpp)
{
    st.pictures.first = 1;
    st.pictures.count = uint16_t(frames);
    for (int k = 1; k <= frames; ++k) {
        DibImage& d = st.pictures.images[size_t(k)];
        if (!dib_create(d, side, side, bpp, nullptr))
            return;
        for (int32_t y = 0; y < side; ++y)
            std::fill(d.row(y), d.row(y) + side * bpp / 8, uint8_t(k * 15 + y % 7));
        st.pictures.delay[size_t(k)] = 1;
    }
    st.canvas_width = st.canvas_height = 1000;
    bme_show_picture(st, st.pictures.images[1]);
}

double mib(double bytes)
{
    return bytes / double(1 << 20);
}

// The process's resident memory now, in bytes.
double resident()
{
    std::ifstream statm("/proc/self/statm");
    double size = 0, pages = 0;
    statm >> size >> pages;
    return pages * double(sysconf(_SC_PAGESIZE));
}

void BM_PlayFrameChange(benchmark::State& state)
{
    const int side = int(state.range(0)), frames = int(state.range(1)), bpp = int(state.range(2));
    PixelForgeState st;
    animation(st, side, frames, bpp);
    if (st.work_bitmap.empty()) {
        state.SkipWithError("no memory for the frames");
        return;
    }
    MultiDialogState dlg{.open = true, .play_text = "Play"};
    bme_key_play(st, dlg);
    for (int i = 0; i < frames; ++i)  // the first round
        bme_play_tick(st);
    for (auto _ : state) {
        bme_play_tick(st);
        benchmark::DoNotOptimize(st.work_bitmap.px.data());
    }
    size_t list = 0;
    for (int k = 1; k <= frames; ++k)
        list += st.pictures.images[size_t(k)].packed.size();
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    state.counters["list_MiB"] = mib(double(list));
    state.counters["playing_rss_MiB"] = mib(resident());
    state.counters["peak_rss_MiB"] = mib(double(use.ru_maxrss) * 1024);
}
BENCHMARK(BM_PlayFrameChange)
    ->ArgNames({"side", "frames", "bpp"})
    ->Args({1024, 3, 8})
    ->Args({4096, 3, 8})
    ->Args({4096, 15, 8})
    ->Args({8192, 15, 8})
    ->Args({8192, 3, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
