// A system font rendered into a bitmap font of the codes 32..255, as the compilers' WINFONT
// and the editors' font import do: the face whose typographic ascent lies below its capitals'
// accents (the one fontconfig gives for Times), whose height search tries several sizes, and
// DejaVu Sans, whose cell holds its ink. The face is looked up once; each run renders it.
#include <benchmark/benchmark.h>

#include <string>

#include "imaging/fonts/winfont.h"

namespace {

void BM_WinFontRender(benchmark::State& state, const char* face)
{
    WinFontFace found;
    if (!winfont_face(face, false, found) || found.file.empty()) {
        state.SkipWithError("no scalable font installed");
        return;
    }
    WinFontImport imp;
    imp.font_file = found.file;
    imp.size = int32_t(state.range(0));
    imp.range_count = 1;
    imp.ranges[0] = CodeRange{.first_code = 32, .last_code = 255};
    ImageList list;
    for (auto _ : state) {
        if (!winfont_render(imp, list)) {
            state.SkipWithError("the rendering failed");
            break;
        }
        benchmark::DoNotOptimize(list.count);
    }
    state.SetLabel(found.family);
}

}  // namespace

BENCHMARK_CAPTURE(BM_WinFontRender, Times, "Times")
    ->Arg(12)
    ->Arg(31)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WinFontRender, DejaVuSans, "DejaVu Sans")
    ->Arg(12)
    ->Unit(benchmark::kMillisecond);
