// The save of the default instrument without the file write: every frame rendered (layers,
// indicator, smoothing pastes), converted to 16 bits, cut to its changes and encoded, on one
// thread. Reported as frames per second; the quick render of a dragged value beside it, and
// the whole save as the designer runs it (the file written, the frames released), one save
// after another as a user saves again and again.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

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

void BM_SaveInstrumentFileAgainAndAgain(benchmark::State& state)
{
    char name[] = "/tmp/dms-bench-save-XXXXXX";
    if (!mkdtemp(name)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(name) + "/gauge.I16";
    auto m = default_model();
    int64_t frames = 0;
    for (auto _ : state) {
        if (ins_save(*m, path, {}, nullptr) != InsError::NONE)
            state.SkipWithError("the save failed");
        frames += m->geo.frames + 1;
    }
    std::filesystem::remove_all(name);
    state.counters["frames_per_s"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveInstrumentFileAgainAndAgain)->Unit(benchmark::kMillisecond);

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
