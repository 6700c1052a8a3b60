// The save of the default instrument without the file write: every frame rendered (layers,
// indicator, smoothing pastes), converted to 16 bits, cut to its changes and encoded, on one
// thread. Reported as frames per second; the quick render of a dragged value beside it.
#include <benchmark/benchmark.h>

#include <memory>

#include "gaugemaker/core/ins_render.h"
#include "gaugemaker/core/ins_save.h"

namespace {

std::unique_ptr<InstrumentModel> default_model()
{
    auto m = std::make_unique<InstrumentModel>();
    m->settings = ins_settings_defaults();
    m->font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return m;
}

void BM_SaveDefaultInstrument(benchmark::State& state)
{
    auto m = default_model();
    int64_t frames = 0;
    for (auto _ : state) {
        if (ins_render_all(*m, {}) != InsError::NONE || ins_build_image_block(*m) != InsError::NONE)
            state.SkipWithError("the save failed");
        frames += m->geo.frames + 1;
        benchmark::DoNotOptimize(m->file.image_block.data());
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["block_bytes"] = double(m->file.image_block.size());
}
BENCHMARK(BM_SaveDefaultInstrument)->Unit(benchmark::kMillisecond);

void BM_QuickRender(benchmark::State& state)
{
    auto m = default_model();
    DibImage target;
    for (auto _ : state) {
        ++m->settings.length_begin;  // each drag step is a new value
        if (m->settings.length_begin > 150)
            m->settings.length_begin = 100;
        if (ins_render_frame(*m, &target, 1, true) == 0)
            state.SkipWithError("the render failed");
    }
}
BENCHMARK(BM_QuickRender)->Unit(benchmark::kMillisecond);

}  // namespace
