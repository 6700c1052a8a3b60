// The multi-picture block on an animation of eight 16-bit frames of the largest module
// screen (800 x 480) with flat areas and gradients, like a user interface: coding and reading
// against copying the same raw bytes (the memory-bandwidth limit), in megabytes per second.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <cstring>
#include <vector>

#include "imaging/formats/g16_block.h"

namespace {

constexpr int W = 800;
constexpr int H = 480;
constexpr int FRAMES = 8;

ImageList animation()
{
    ImageList list;
    list.first = 1;
    list.count = FRAMES;
    for (int f = 0; f < FRAMES; ++f) {
        DibImage& d = list.images[size_t(1 + f)];
        if (!dib_create(d, W, H, 16, nullptr))
            std::abort();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Tiles of 100 x 60 pixels, flat where the sum divides by 3; f shifts the pattern,
                // so the top left tile is flat in frames 0, 3 and 6.
                const bool panel = (x / 100 + y / 60 + f) % 3 == 0;
                // Outside the flat tiles a value holds for runs of up to eight pixels. At x = 799
                // in frame 7 the upper part is 848 >> 3 = 106, more than five bits hold; the cast
                // drops the excess, so the ramp repeats every 256 pixels.
                const uint16_t v =
                    panel ? uint16_t(0x7BEF) : uint16_t(((x + f * 7) >> 3) << 11 | (y >> 3));
                dib_put_index(d, x, y, v);
            }
    }
    return list;
}

// 800 * 480 * 2 * 8 = 6,144,000 bytes, the uncompressed size, which makes the three rates directly
// comparable.
constexpr double RAW_BYTES = double(W) * H * 2 * FRAMES;

void count_bytes(benchmark::State& state)
{
    state.counters["MB/s"] = benchmark::Counter(RAW_BYTES * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_CopyRaw(benchmark::State& state)
{
    const size_t n = size_t(RAW_BYTES);
    std::vector<uint8_t> src(n, 1), dst(n);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
    }
    count_bytes(state);
}

void BM_G16Encode(benchmark::State& state)
{
    ImageList list = animation();
    for (auto _ : state) {
        // A new block in each pass puts its allocation inside the measured time.
        EncodedBlock b;
        b.option = 2;
        benchmark::DoNotOptimize(g16_encode(list, b, int(state.range(0))));
    }
    count_bytes(state);
}

void BM_G16Read(benchmark::State& state)
{
    ImageList list = animation();
    EncodedBlock b;
    b.option = 2;
    // Coding is done once, before the timed loop; a failure ends the program instead of giving a
    // meaningless rate.
    if (!g16_encode(list, b, int(state.range(0))))
        std::abort();
    for (auto _ : state) {
        ImageList back;
        benchmark::DoNotOptimize(g16_read_bytes(back, b.bytes()));
    }
    count_bytes(state);
}

}  // namespace

BENCHMARK(BM_CopyRaw);
BENCHMARK(BM_G16Encode)->Arg(RLE_OFF)->Arg(RLE_ALWAYS);
BENCHMARK(BM_G16Read)->Arg(RLE_OFF)->Arg(RLE_ALWAYS);
BENCHMARK_MAIN();
