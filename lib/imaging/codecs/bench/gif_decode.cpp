// GIF decoding against giflib on the same files: a photo-like picture of 800 x 480 and one of
// 4000 x 3000, reduced to a 3-3-2 colour table and stored by giflib. Both decoders produce one
// palette index per pixel (ours packed into the picture's rows, giflib's into its raster).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "gif_test_files.h"
#include "imaging/codecs/gif_decode.h"
#include "imaging/codecs/gif_load.h"

namespace {

// Smooth light and shade with fine grain, like a photograph, as 3-3-2 palette indices.
gif_test::Bytes photo_gif(int w, int h)
{
    gif_test::File f;
    f.screen_width = w;
    f.screen_height = h;
    for (int i = 0; i < 256; ++i)
        f.global.push_back(gif_test::Rgb{uint8_t((i >> 5) * 255 / 7),
                                         uint8_t(((i >> 2) & 7) * 255 / 7), uint8_t((i & 3) * 85)});
    gif_test::Frame fr;
    fr.width = w;
    fr.height = h;
    fr.control = false;
    fr.indices.resize(size_t(w) * size_t(h));
    std::mt19937 rng(1);
    std::normal_distribution<double> grain(0.0, 3.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = x / double(w), v = y / double(h);
            const double sky = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * std::cos(5.0 * v));
            const double hill = 0.5 + 0.5 * std::cos(9.0 * u * v + 3.0 * v);
            const double c[3] = {200 * sky + 40 * hill, 120 + 90 * hill * sky,
                                 230 - 150 * v * hill};
            int q[3];
            for (int k = 0; k < 3; ++k)
                q[k] = int(std::clamp(c[k] + grain(rng), 0.0, 255.0));
            fr.indices[size_t(y) * size_t(w) + size_t(x)] =
                uint8_t((q[0] >> 5) << 5 | (q[1] >> 5) << 2 | q[2] >> 6);
        }
    f.frames.push_back(std::move(fr));
    return gif_test::write(f);
}

const gif_test::Bytes& small_file()
{
    static const gif_test::Bytes f = photo_gif(800, 480);
    return f;
}

const gif_test::Bytes& large_file()
{
    static const gif_test::Bytes f = photo_gif(4000, 3000);
    return f;
}

// An animation of 40 frames on an 800 x 480 screen: a whole first frame of 256 colours, then a
// block of 160 x 120 dots moving over it (disposal 1: each frame stays for the next).
const gif_test::Bytes& animation_file()
{
    static const gif_test::Bytes f = [] {
        gif_test::File a;
        a.screen_width = 800;
        a.screen_height = 480;
        for (int i = 0; i < 256; ++i)
            a.global.push_back(gif_test::Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
        std::mt19937 rng(2);
        gif_test::Frame whole;
        whole.width = 800;
        whole.height = 480;
        whole.disposal = 1;
        for (int i = 0; i < 800 * 480; ++i)
            whole.indices.push_back(uint8_t(rng()));
        a.frames.push_back(whole);
        for (int k = 1; k < 40; ++k) {
            gif_test::Frame block;
            block.left = 16 * k;
            block.top = 9 * k;
            block.width = 160;
            block.height = 120;
            block.disposal = 1;
            for (int i = 0; i < 160 * 120; ++i)
                block.indices.push_back(uint8_t(rng() % 64));
            a.frames.push_back(block);
        }
        return gif_test::write(a);
    }();
    return f;
}

void ours(benchmark::State& state, const gif_test::Bytes& file)
{
    int64_t pixels = 0;
    for (auto _ : state) {
        GifFrames frames;
        if (!gif_decode_bytes(file, frames) || frames.count != 1)
            state.SkipWithError("not decoded");
        pixels = int64_t(frames.screen_width) * frames.screen_height;
        benchmark::DoNotOptimize(frames.frames[0].picture.packed.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * pixels);
}

void giflib(benchmark::State& state, const gif_test::Bytes& file)
{
    int64_t pixels = 0;
    for (auto _ : state) {
        std::pair<const gif_test::Bytes*, size_t> in{&file, 0};
        int err = 0;
        GifFileType* gif = DGifOpen(&in, gif_test::detail::on_read, &err);
        if (!gif || DGifSlurp(gif) != GIF_OK)
            state.SkipWithError("giflib failed");
        pixels = int64_t(gif->SWidth) * gif->SHeight;
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &err);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * pixels);
}

// The whole still-picture load: decode plus the reduction to the colours used.
void ours_load(benchmark::State& state, const gif_test::Bytes& file)
{
    for (auto _ : state) {
        ImageList list;
        if (!gif_load_bytes(list, file))
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(list.images[1].packed.data());
    }
}

// An animation's load: every frame decoded and composed on the screen, then the pictures.
void BM_GifAnimation40x800x480_OursLoad(benchmark::State& state)
{
    for (auto _ : state) {
        ImageList list;
        if (!gif_load_bytes(list, animation_file()) || list.count != 40)
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(list.images[40].packed.data());
    }
}

void BM_Gif800x480_Ours(benchmark::State& s)
{
    ours(s, small_file());
}
void BM_Gif800x480_Giflib(benchmark::State& s)
{
    giflib(s, small_file());
}
void BM_Gif800x480_OursLoad(benchmark::State& s)
{
    ours_load(s, small_file());
}
void BM_Gif4000x3000_Ours(benchmark::State& s)
{
    ours(s, large_file());
}
void BM_Gif4000x3000_Giflib(benchmark::State& s)
{
    giflib(s, large_file());
}

}  // namespace

BENCHMARK(BM_Gif800x480_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif800x480_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif800x480_OursLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif4000x3000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif4000x3000_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifAnimation40x800x480_OursLoad)->Unit(benchmark::kMillisecond);
