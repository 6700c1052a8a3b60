// Decoding speed of the PNG reader against libpng on the same files: a photo-like and a
// UI-like 800 x 480 picture, made here and stored by libpng with its default filters and
// compression (as files from other programs are). Both decoders produce the same thing:
// bottom-up blue, green, red rows.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/png_read.h"

namespace {

// The throughput figures rest on this size: 800 * 480 * 3 = 1,152,000 colour bytes per decode.
constexpr int W = 800;
constexpr int H = 480;

using Rgb = std::vector<uint8_t>; // W x H x 3, red, green, blue, top row first

// Smooth light and shade with fine grain, like a photograph.
Rgb photo()
{
    Rgb p(size_t(W) * H * 3);
    // A fixed seed repeats the same grain on every run with a given standard library, so timings
    // refer to the same pixels.
    std::mt19937 rng(1);
    std::normal_distribution<double> grain(0.0, 3.0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double u = x / double(W), v = y / double(H);
            double sky = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * std::cos(5.0 * v));
            double hill = 0.5 + 0.5 * std::cos(9.0 * u * v + 3.0 * v);
            double c[3] = {200 * sky + 40 * hill, 120 + 90 * hill * sky, 230 - 150 * v * hill};
            // Each channel draws its own grain. The grain has no bounds, and converting a double
            // outside 0 to 255 to uint8_t is undefined, so the clamp has to come before the cast.
            for (int k = 0; k < 3; ++k)
                p[(size_t(y) * W + x) * 3 + size_t(k)] = uint8_t(std::clamp(c[k] + grain(rng), 0.0, 255.0));
        }
    return p;
}

// Flat panels, frames, buttons and rows of text-like marks in a few colours.
Rgb ui()
{
    Rgb p(size_t(W) * H * 3);
    // Paints the half-open rectangle from (x0, y0) to (x1, y1), clipped to the picture. Later
    // fills cover earlier ones, so the background must come first.
    auto fill = [&](int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(W, x1); ++x) {
                uint8_t* q = &p[(size_t(y) * W + x) * 3];
                q[0] = r;
                q[1] = g;
                q[2] = b;
            }
    };
    fill(0, 0, W, H, 236, 236, 236);
    fill(0, 0, W, 40, 40, 70, 140); // title bar
    std::mt19937 rng(2);
    // Rows lie 34 pixels apart; the last starts at 60 + 11 * 34 = 434 and ends at 462, within the
    // 480 lines.
    for (int row = 0; row < 12; ++row) {
        int y = 60 + row * 34;
        fill(20, y, 380, y + 28, 255, 255, 255);
        fill(20, y + 27, 380, y + 28, 180, 180, 180);
        // Each cell is 11 pixels wide with four possible strokes, of which about two in three are
        // drawn. The last stroke lies at 28 + 29 * 11 + 6 = 353, left of the panel's edge at 380.
        for (int ch = 0; ch < 30; ++ch) // glyph-like strokes
            for (int s = 0; s < 4; ++s)
                if (rng() % 3)
                    fill(28 + ch * 11 + s * 2, y + 8 + int(rng() % 4), 29 + ch * 11 + s * 2, y + 20, 20, 20, 20);
    }
    // b % 2 picks the column (x = 420 or 600) and b / 2 the row (y = 80, 200 or 320).
    for (int b = 0; b < 6; ++b) { // buttons with a two-tone edge
        int x = 420 + (b % 2) * 180, y = 80 + (b / 2) * 120;
        fill(x, y, x + 160, y + 90, 70, 130, 200);
        fill(x, y, x + 160, y + 3, 150, 190, 240);
        fill(x, y + 87, x + 160, y + 90, 30, 60, 110);
    }
    return p;
}

void on_write(png_structp png, png_bytep data, size_t n)
{
    // The io pointer is the vector that store registered; libpng delivers the file in pieces, so
    // each is appended.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

std::vector<uint8_t> store(const Rgb& pixels)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here instead of returning; without its input file the
    // benchmark has nothing to measure, so it aborts.
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_set_write_fn(png, &out, on_write, nullptr);
    png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < H; ++y)
        png_write_row(png, pixels.data() + size_t(y) * W * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

const std::vector<uint8_t>& photo_file()
{
    // Built on the first call and kept. The benchmarks fetch it as an argument, before their timed
    // loop starts, so making the picture is not measured.
    static const std::vector<uint8_t> f = store(photo());
    return f;
}

const std::vector<uint8_t>& ui_file()
{
    static const std::vector<uint8_t> f = store(ui());
    return f;
}

// Read position in a file held in memory. libpng keeps only a pointer to it, so it must outlive
// the reading calls.
struct Source {
    const std::vector<uint8_t>* file;
    size_t pos;
};

void on_read(png_structp png, png_bytep data, size_t n)
{
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in libpng_decode, so the copy below never
    // runs past the file's end.
    if (s->pos + n > s->file->size())
        png_error(png, "short");
    std::memcpy(data, s->file->data() + s->pos, n);
    s->pos += n;
}

// libpng into a bottom-up BGR picture with DIB row padding.
void libpng_decode(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    Source src{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_set_read_fn(png, &src, on_read);
    png_read_info(png, info);
    // The swap to blue, green, red must be requested before png_read_update_info, which puts the
    // requested transformations into effect.
    png_set_bgr(png);
    png_read_update_info(png, info);
    uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Rounds a row up to a multiple of four: 800 pixels stay at 2400 bytes, 801 would go from 2403
    // to 2404.
    size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    out.assign(stride * h, 0);
    std::vector<png_bytep> rows(h);
    // The row pointers run backwards, so the file's top row lands in the last stride and libpng
    // writes bottom-up without a second pass.
    for (uint32_t y = 0; y < h; ++y)
        rows[y] = out.data() + (h - 1 - y) * stride;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

void ours(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        DibImage dib;
        int16_t transparent = 0;
        BgrTriple key{};
        if (!png_decode(file, dib, transparent, key, 128, 0))
            state.SkipWithError("not decoded");
        // Marks the result as used, so the optimiser cannot drop the decoding.
        benchmark::DoNotOptimize(dib.packed.data());
    }
    // Counts decoded colour bytes, not file bytes, so both decoders and both pictures are on one
    // scale.
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 3);
}

void libpng(benchmark::State& state, const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> out;
    for (auto _ : state) {
        libpng_decode(file, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 3);
}

void BM_PngPhoto_Ours(benchmark::State& s) { ours(s, photo_file()); }
void BM_PngPhoto_Libpng(benchmark::State& s) { libpng(s, photo_file()); }
void BM_PngUi_Ours(benchmark::State& s) { ours(s, ui_file()); }
void BM_PngUi_Libpng(benchmark::State& s) { libpng(s, ui_file()); }

} // namespace

BENCHMARK(BM_PngPhoto_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngPhoto_Libpng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngUi_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngUi_Libpng)->Unit(benchmark::kMicrosecond);
