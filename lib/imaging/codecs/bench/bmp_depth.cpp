// BMP reading and writing and colour reduction with error diffusion on a photo-like picture
// of the largest module screen (800 x 480), in megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "imaging/codecs/bmp.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/dib.h"

namespace {

constexpr int W = 800;
constexpr int H = 480;

// Smooth light and shade with fine grain, like a photograph.
DibImage photo()
{
    DibImage d;
    // A failed allocation ends the program, since no benchmark here can run without the source
    // picture.
    if (!dib_create(d, W, H, 24, nullptr))
        std::abort();
    // The fixed seed repeats the same grain on each call, so every benchmark works on an identical
    // picture and runs stay comparable.
    std::mt19937 rng(1);
    std::normal_distribution<double> grain(0.0, 3.0);
    for (int y = 0; y < H; ++y) {
        uint8_t* row = d.row(y);
        for (int x = 0; x < W; ++x) {
            // u and v run from 0 to just under 1 (x = 400 gives u = 0.5), and sky and hill stay
            // within 0 to 1.
            const double u = x / double(W), v = y / double(H);
            const double sky = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * std::cos(5.0 * v));
            const double hill = 0.5 + 0.5 * std::cos(9.0 * u * v + 3.0 * v);
            const double c[3] = {230 - 150 * v * hill, 120 + 90 * hill * sky,
                                 200 * sky + 40 * hill};  // b, g, r
            // Red can be as low as 0 before the grain is added, so the sum may turn negative;
            // converting that to uint8_t without the clamp would be undefined.
            for (int k = 0; k < 3; ++k)
                row[3 * x + k] = uint8_t(std::clamp(c[k] + grain(rng), 0.0, 255.0));
        }
    }
    return d;
}

void count_pixels(benchmark::State& state)
{
    // One iteration is 800 x 480 = 0.384 megapixels, and kIsRate divides the total by the measured
    // time: 100 iterations in 0.5 s give 76.8. Call it after the timing loop, when iterations()
    // has its final count.
    state.counters["Mpx"] = benchmark::Counter(double(W) * H * double(state.iterations()) / 1e6,
                                               benchmark::Counter::kIsRate);
}

void BM_BmpDecode24(benchmark::State& state)
{
    std::vector<uint8_t> file;
    if (!bmp_encode(photo(), file))
        std::abort();
    for (auto _ : state) {
        // Declared inside the loop, so building and freeing the picture counts towards the time.
        DibImage d;
        benchmark::DoNotOptimize(bmp_decode(file, d, BmpReadOptions{}, nullptr));
    }
    count_pixels(state);
}

void BM_BmpDecode1(benchmark::State& state)
{
    // A monochrome file with black as entry 0: the reader swaps the table and inverts the bits.
    DibImage d = photo();
    if (!dib_to_1bit(d, nullptr))
        std::abort();
    // Set after the reduction, so the file has black first whatever table dib_to_1bit left.
    dib_set_palette_entry(d, 0, BgrTriple{0, 0, 0});
    dib_set_palette_entry(d, 1, BgrTriple{255, 255, 255});
    std::vector<uint8_t> file;
    if (!bmp_encode(d, file))
        std::abort();
    for (auto _ : state) {
        DibImage out;
        benchmark::DoNotOptimize(bmp_decode(file, out, BmpReadOptions{}, nullptr));
    }
    count_pixels(state);
}

void BM_BmpEncode24(benchmark::State& state)
{
    const DibImage d = photo();
    std::vector<uint8_t> file;
    for (auto _ : state)
        benchmark::DoNotOptimize(bmp_encode(d, file));
    count_pixels(state);
}

void BM_To16Dither(benchmark::State& state)
{
    const DibImage src = photo();
    for (auto _ : state) {
        // The conversion changes its argument, so each pass needs a fresh 24-bit copy; the time
        // includes that copy.
        DibImage d = src;
        benchmark::DoNotOptimize(dib_to_16(d, 1, nullptr));
    }
    count_pixels(state);
}

void BM_To16Plain(benchmark::State& state)
{
    const DibImage src = photo();
    for (auto _ : state) {
        DibImage d = src;
        // Only the second argument differs from BM_To16Dither, so the gap between the two is the
        // cost of dithering.
        benchmark::DoNotOptimize(dib_to_16(d, 0, nullptr));
    }
    count_pixels(state);
}

// Palette built from the picture (24-bit entries), then the ditherer.
void BM_To8Dither(benchmark::State& state)
{
    const DibImage src = photo();
    for (auto _ : state) {
        DibImage d = src;
        benchmark::DoNotOptimize(dib_to_8(d, 24, nullptr, nullptr));
    }
    count_pixels(state);
}

void BM_To1BitDither(benchmark::State& state)
{
    const DibImage src = photo();
    for (auto _ : state) {
        DibImage d = src;
        // As in the other reductions, the copy of the 24-bit source is timed along with the
        // conversion.
        benchmark::DoNotOptimize(dib_to_1bit(d, nullptr));
    }
    count_pixels(state);
}

}  // namespace

// The unit affects only the printed times, not the Mpx counter.
BENCHMARK(BM_BmpDecode24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpDecode1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpEncode24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_To16Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_To16Dither)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_To8Dither)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_To1BitDither)->Unit(benchmark::kMillisecond);
