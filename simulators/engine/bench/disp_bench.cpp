// Drawing speed of the Zolt436-D's display layer: full-screen fills, strings and picture
// draws per CPU second. A real module receives at most 11 500 command bytes a second at
// 115 200 baud: 3 bytes per fill ('DS'/'DL'), about 15 per string ('ZL' x y and 10
// characters), 6 per picture ('UI' x y n); the counters report the ratio against that.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/display/disp_draw.h"
#include "engine/display/font_text.h"
#include "engine/display/pict_image.h"
#include "engine/display/zolt436/zolt436_device.h"

namespace {

constexpr double WIRE_BYTES_PER_SECOND = 11500.0;

struct Fixture {
    std::vector<uint8_t> image = std::vector<uint8_t>(32768, 0xFF);
    DispSpanSource source{image};
    Display d;
    Fixture()
    {
        // Picture 1: 32 x 32 at 1000.
        image[PICT_DIRECTORY + 2] = 1000 & 0xFF;
        image[PICT_DIRECTORY + 3] = 1000 >> 8;
        image[1000] = 32;
        image[1001] = 32;
        for (int i = 0; i < 128; ++i)
            image[1002 + size_t(i)] = uint8_t(i * 37);
        disp_init(d, DISP_LINEAGE_ZOLT436, 240, 128, 1, &source, nullptr);
        font_select(d, 0, FONT_SLOT_STRING);
    }
};

void report(benchmark::State& state, double bytes_per_command)
{
    state.counters["per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_wire"] =
        benchmark::Counter(double(state.iterations()) * bytes_per_command / WIRE_BYTES_PER_SECOND,
                           benchmark::Counter::kIsRate);
}

void BM_FullScreenFill(benchmark::State& state)
{
    Fixture f;
    bool set = false;
    for (auto _ : state) {
        if ((set = !set))
            disp_fill_display(f.d);
        else
            disp_clear_display(f.d);
        benchmark::DoNotOptimize(f.d.mem.data());
    }
    report(state, 3);
}
BENCHMARK(BM_FullScreenFill);

void BM_String(benchmark::State& state)
{
    Fixture f;
    static const uint8_t text[] = "Value 1234";
    int i = 0;
    for (auto _ : state) {
        font_string_draw(f.d, (i * 7) % 160, (i * 11) % 120, 'L',
                         std::span<const uint8_t>(text, 10));
        ++i;
        benchmark::DoNotOptimize(f.d.mem.data());
    }
    report(state, 15);
}
BENCHMARK(BM_String)->Iterations(10000);
BENCHMARK(BM_String);

void BM_PictureDraw(benchmark::State& state)
{
    Fixture f;
    int i = 0;
    for (auto _ : state) {
        pict_draw_image(f.d, (i * 13) % 200, (i * 7) % 96, 1);
        ++i;
        benchmark::DoNotOptimize(f.d.mem.data());
    }
    report(state, 6);
}
BENCHMARK(BM_PictureDraw)->Iterations(1000);
BENCHMARK(BM_PictureDraw);

}  // namespace
