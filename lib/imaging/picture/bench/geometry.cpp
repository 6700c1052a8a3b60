// Resizing, area-average scaling, rotation by any angle and the smoothing paste on a
// photo-like picture of the largest module screen (800 x 480), in megapixels of the 800 x 480
// picture per second, beside the same operation done by pixman:
//   resize     nearest neighbour to 480 x 288      pixman NEAREST scaling
//   area       area average to 480 x 288           pixman separable convolution, box sampling
//   rotate     30 degrees, nearest pixel           pixman NEAREST rotation into the same box
//   paste      smoothing paste over the same size  pixman OVER with the key as alpha
// pixman runs on our own 24-bit rows (r8g8b8, the same bytes) and on its preferred 32-bit
// layout (x8r8g8b8 / a8r8g8b8). Our operations make a new picture each time; the time of
// copying the input for the operations that replace their picture is left out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include <pixman.h>

#include "imaging/picture/composite.h"
#include "imaging/picture/dib.h"
#include "imaging/picture/resize.h"
#include "imaging/picture/rotate.h"

namespace {

constexpr int W = 800;
constexpr int H = 480;
constexpr int NW = 480;
constexpr int NH = 288;
constexpr int ANGLE = 30;
const ColorRef KEY = rgb_colorref(0, 255, 0);
const PasteWeights WEIGHTS{50, 25, 50, 25};

DibImage photo()
{
    DibImage d;
    if (!dib_create(d, W, H, 24, nullptr))
        std::abort();
    std::mt19937 rng(1);
    std::normal_distribution<double> grain(0.0, 3.0);
    for (int y = 0; y < H; ++y) {
        uint8_t* row = d.row(y);
        for (int x = 0; x < W; ++x) {
            const double u = x / double(W), v = y / double(H);
            const double sky = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * std::cos(5.0 * v));
            const double hill = 0.5 + 0.5 * std::cos(9.0 * u * v + 3.0 * v);
            const double c[3] = {230 - 150 * v * hill, 120 + 90 * hill * sky,
                                 200 * sky + 40 * hill};
            for (int k = 0; k < 3; ++k)
                row[3 * x + k] = uint8_t(std::clamp(c[k] + grain(rng), 0.0, 255.0));
        }
    }
    return d;
}

// The photo with a third of it in the key colour, in 40 x 40 blocks: many key edges.
DibImage keyed_photo()
{
    DibImage d = photo();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if ((x / 40 + y / 40) % 3 == 0)
                dib_set_pixel(d, x, y, KEY);
    return d;
}

void count_pixels(benchmark::State& state)
{
    state.counters["Mpx"] = benchmark::Counter(double(W) * H * double(state.iterations()) / 1e6,
                                               benchmark::Counter::kIsRate);
}

// Times only fn, on a fresh copy of src each iteration.
template <typename Fn> void timed_on_copy(benchmark::State& state, const DibImage& src, Fn fn)
{
    for (auto _ : state) {
        DibImage d = src;
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fn(d));
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    count_pixels(state);
}

// ---- pixman ----------------------------------------------------------------------------------

struct PixmanPicture {
    std::vector<uint32_t> words;
    pixman_image_t* image = nullptr;
    PixmanPicture(const PixmanPicture&) = delete;
    PixmanPicture& operator=(const PixmanPicture&) = delete;
    PixmanPicture(pixman_format_code_t format, int w, int h)
    {
        const int stride = format == PIXMAN_r8g8b8 ? ((w * 3 + 3) / 4) * 4 : w * 4;
        words.assign(size_t(stride / 4) * size_t(h), 0);
        image = pixman_image_create_bits(format, w, h, words.data(), stride);
    }
    ~PixmanPicture() { pixman_image_unref(image); }
};

// Our 24-bit picture in pixman's 24-bit layout (the very same bytes) or as x8r8g8b8/a8r8g8b8,
// where the key becomes alpha 0 (premultiplied: the pixel 0).
void fill_from(PixmanPicture& p, const DibImage& d, bool key_alpha)
{
    const pixman_format_code_t f = pixman_image_get_format(p.image);
    uint8_t* base = reinterpret_cast<uint8_t*>(p.words.data());
    const int stride = pixman_image_get_stride(p.image);
    for (int r = 0; r < H; ++r) {
        const uint8_t* in = d.storage_row(r);
        if (f == PIXMAN_r8g8b8) {
            std::copy_n(in, size_t(W) * 3, base + size_t(r) * size_t(stride));
            continue;
        }
        uint32_t* out = p.words.data() + size_t(r) * W;
        for (int x = 0; x < W; ++x, in += 3) {
            const uint32_t rgb = uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
            const bool transparent = key_alpha && in[0] == 0 && in[1] == 255 && in[2] == 0;
            out[x] = transparent ? 0 : 0xFF000000u | rgb;
        }
    }
}

void set_transform(pixman_image_t* src, const pixman_f_transform& f)
{
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(src, &t);
}

void scale_transform(pixman_image_t* src)
{
    pixman_f_transform f;
    pixman_f_transform_init_scale(&f, double(W) / NW, double(H) / NH);
    set_transform(src, f);
}

// The destination box of the turned picture and the mapping from destination to source.
void rotate_transform(pixman_image_t* src, int& bw, int& bh)
{
    const double th = ANGLE * 3.141592653589793 / 180.0, c = std::cos(th), s = std::sin(th);
    bw = int(std::ceil(std::abs(W * c) + std::abs(H * s)));
    bh = int(std::ceil(std::abs(W * s) + std::abs(H * c)));
    const double cdx = bw / 2.0, cdy = bh / 2.0, csx = W / 2.0, csy = H / 2.0;
    pixman_f_transform f;
    f.m[0][0] = c, f.m[0][1] = s, f.m[0][2] = csx - (c * cdx + s * cdy);
    f.m[1][0] = -s, f.m[1][1] = c, f.m[1][2] = csy - (-s * cdx + c * cdy);
    f.m[2][0] = 0, f.m[2][1] = 0, f.m[2][2] = 1;
    set_transform(src, f);
}

void pixman_resize(benchmark::State& state, pixman_format_code_t format)
{
    PixmanPicture src(format, W, H), dst(format, NW, NH);
    fill_from(src, photo(), false);
    scale_transform(src.image);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, NW,
                                 NH);
        benchmark::DoNotOptimize(dst.words.data());
    }
    count_pixels(state);
}

void pixman_area(benchmark::State& state, pixman_format_code_t format)
{
    PixmanPicture src(format, W, H), dst(format, NW, NH);
    fill_from(src, photo(), false);
    scale_transform(src.image);
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_double_to_fixed(double(W) / NW), pixman_double_to_fixed(double(H) / NH),
        PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    std::free(params);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, NW,
                                 NH);
        benchmark::DoNotOptimize(dst.words.data());
    }
    count_pixels(state);
}

void pixman_rotate(benchmark::State& state, pixman_format_code_t format)
{
    PixmanPicture src(format, W, H);
    fill_from(src, photo(), false);
    int bw, bh;
    rotate_transform(src.image, bw, bh);
    PixmanPicture dst(format, bw, bh);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, bw,
                                 bh);
        benchmark::DoNotOptimize(dst.words.data());
    }
    count_pixels(state);
}

void pixman_over(benchmark::State& state)
{
    PixmanPicture src(PIXMAN_a8r8g8b8, W, H), dst(PIXMAN_x8r8g8b8, W, H);
    fill_from(src, keyed_photo(), true);
    fill_from(dst, photo(), false);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, W,
                                 H);
        benchmark::DoNotOptimize(dst.words.data());
    }
    count_pixels(state);
}

// ---- ours ------------------------------------------------------------------------------------

void BM_Resize_Ours(benchmark::State& s)
{
    timed_on_copy(s, photo(), [](DibImage& d) { return dib_resize(d, NW, NH, 0); });
}
void BM_Resize_Pixman24(benchmark::State& s)
{
    pixman_resize(s, PIXMAN_r8g8b8);
}
void BM_Resize_Pixman32(benchmark::State& s)
{
    pixman_resize(s, PIXMAN_x8r8g8b8);
}

void BM_AreaScale_Ours(benchmark::State& s)
{
    timed_on_copy(s, photo(), [](DibImage& d) { return dib_gdi_scale(d, NW, NH, 0); });
}
void BM_AreaScale_Pixman24(benchmark::State& s)
{
    pixman_area(s, PIXMAN_r8g8b8);
}
void BM_AreaScale_Pixman32(benchmark::State& s)
{
    pixman_area(s, PIXMAN_x8r8g8b8);
}

void BM_Rotate_Ours(benchmark::State& s)
{
    const DibImage src = photo();
    for (auto _ : s) {
        DibImage dst;
        benchmark::DoNotOptimize(dib_rotate(dst, src, ANGLE));
    }
    count_pixels(s);
}
void BM_Rotate_Pixman24(benchmark::State& s)
{
    pixman_rotate(s, PIXMAN_r8g8b8);
}
void BM_Rotate_Pixman32(benchmark::State& s)
{
    pixman_rotate(s, PIXMAN_x8r8g8b8);
}

void BM_PasteSmooth_Ours(benchmark::State& s)
{
    DibImage src = keyed_photo(), dst = photo();
    for (auto _ : s)
        benchmark::DoNotOptimize(dib_paste_smooth(&dst, src, KEY, 0, 0, WEIGHTS));
    count_pixels(s);
}
void BM_PasteKeyed_Ours(benchmark::State& s)
{
    DibImage src = keyed_photo(), dst = photo();
    for (auto _ : s)
        benchmark::DoNotOptimize(dib_paste_keyed(dst, src, KEY, 0, 0));
    count_pixels(s);
}
void BM_PasteOver_Pixman32(benchmark::State& s)
{
    pixman_over(s);
}

}  // namespace

BENCHMARK(BM_Resize_Ours)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Resize_Pixman24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Resize_Pixman32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AreaScale_Ours)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AreaScale_Pixman24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AreaScale_Pixman32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotate_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotate_Pixman24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotate_Pixman32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteSmooth_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteKeyed_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteOver_Pixman32)->Unit(benchmark::kMicrosecond);
