// Decoding speed of the PNG reader against libpng and libspng, in one run, on a varied set of
// pictures made here: photo-like and UI-like colour pictures, palette pictures at 8 and 4
// bits, grey pictures at 8 and 1 bit, pictures with alpha, small icons, interlaced pictures
// and 16-bit pictures. libpng stores them with its default filters and compression, as files
// from other programs are.
//
// Each benchmark decodes every file of its group with all three decoders in turn (each going
// first by turns, as the first meets the file cold in the caches) and reports
// the time of each and the ratios ours / libpng and ours / libspng (below 1: ours is faster).
// The peers decode to their own native rows (no conversion at all), ours to the finished
// picture (blue, green, red rows, palette indices, the transparency key), so the ratios
// are if anything in the peers' favour.
#include <benchmark/benchmark.h>

#include <png.h>
#include <spng.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imaging/codecs/png_read.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A picture in PNG's own sample layout, top row first.
struct Picture {
    uint32_t w = 0, h = 0;
    int depth = 8;
    int type = PNG_COLOR_TYPE_RGB;
    int interlace = PNG_INTERLACE_NONE;
    std::vector<png_color> palette;
    Bytes trns;  // palette alpha, when not empty
    Bytes rows;  // h rows of png row bytes
    size_t row_bytes() const
    {
        int channels = type == PNG_COLOR_TYPE_RGB    ? 3
                       : type == PNG_COLOR_TYPE_RGBA ? 4
                       : type == PNG_COLOR_TYPE_GA   ? 2
                                                     : 1;
        return (size_t(w) * size_t(depth) * size_t(channels) + 7) / 8;
    }
};

Picture make(uint32_t w, uint32_t h, int depth, int type)
{
    Picture p;
    p.w = w;
    p.h = h;
    p.depth = depth;
    p.type = type;
    return p;
}

// Smooth light and shade with fine grain, like a photograph: red, green, blue in 0..1.
struct Scene {
    std::mt19937 rng;
    std::normal_distribution<double> grain{0.0, 3.0};
    explicit Scene(unsigned seed) : rng(seed) {}
    void at(uint32_t x, uint32_t y, uint32_t w, uint32_t h, double c[3])
    {
        double u = x / double(w), v = y / double(h);
        double sky = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * std::cos(5.0 * v));
        double hill = 0.5 + 0.5 * std::cos(9.0 * u * v + 3.0 * v);
        double base[3] = {200 * sky + 40 * hill, 120 + 90 * hill * sky, 230 - 150 * v * hill};
        for (int k = 0; k < 3; ++k)
            c[k] = std::clamp(base[k] + grain(rng), 0.0, 255.0);
    }
};

Picture photo(uint32_t w, uint32_t h, unsigned seed, int type = PNG_COLOR_TYPE_RGB, int depth = 8)
{
    Picture p = make(w, h, depth, type);
    p.rows.resize(p.row_bytes() * h);
    Scene s(seed);
    uint8_t* o = p.rows.data();
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            double c[3];
            s.at(x, y, w, h, c);
            double grey = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
            // A soft round shape that fades out towards the corners.
            double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            double alpha = std::clamp(1.6 - 3.2 * std::sqrt(dx * dx + dy * dy), 0.0, 1.0) * 255.0;
            double samples[4] = {c[0], c[1], c[2], alpha};
            int n = 0;
            switch (type) {
            case PNG_COLOR_TYPE_RGB: n = 3; break;
            case PNG_COLOR_TYPE_RGBA: n = 4; break;
            case PNG_COLOR_TYPE_GRAY:
                samples[0] = grey;
                n = 1;
                break;
            case PNG_COLOR_TYPE_GA:
                samples[0] = grey;
                samples[1] = alpha;
                n = 2;
                break;
            }
            for (int k = 0; k < n; ++k) {
                if (depth == 16) {
                    unsigned v = unsigned(samples[k] * 257.0) ^ (s.rng() & 0x3F);
                    *o++ = uint8_t(std::min(v, 65535u) >> 8);
                    *o++ = uint8_t(std::min(v, 65535u));
                } else {
                    *o++ = uint8_t(samples[k]);
                }
            }
        }
    return p;
}

// Flat panels, frames, buttons and rows of text-like marks in a few colours, as palette
// indices 0..7 of `colours`.
Picture ui(uint32_t w, uint32_t h, unsigned seed)
{
    Picture p = make(w, h, 8, PNG_COLOR_TYPE_PALETTE);
    p.palette = {{236, 236, 236}, {40, 70, 140},  {255, 255, 255}, {180, 180, 180},
                 {20, 20, 20},    {70, 130, 200}, {150, 190, 240}, {30, 60, 110}};
    p.rows.assign(size_t(w) * h, 0);
    auto fill = [&](int x0, int y0, int x1, int y1, uint8_t i) {
        for (int y = std::max(0, y0); y < std::min(int(h), y1); ++y)
            for (int x = std::max(0, x0); x < std::min(int(w), x1); ++x)
                p.rows[size_t(y) * w + size_t(x)] = i;
    };
    fill(0, 0, int(w), 40, 1);  // title bar
    std::mt19937 rng(seed);
    for (int row = 0; 60 + row * 34 + 28 < int(h); ++row) {
        int y = 60 + row * 34;
        fill(20, y, int(w) / 2, y + 28, 2);
        fill(20, y + 27, int(w) / 2, y + 28, 3);
        for (int ch = 0; 28 + ch * 11 < int(w) / 2 - 10; ++ch)  // glyph-like strokes
            for (int s = 0; s < 4; ++s)
                if (rng() % 3)
                    fill(28 + ch * 11 + s * 2, y + 8 + int(rng() % 4), 29 + ch * 11 + s * 2, y + 20,
                         4);
    }
    for (int b = 0; b < 6; ++b) {  // buttons with a two-tone edge
        int x = int(w) / 2 + 20 + (b % 2) * int(w) / 4, y = 80 + (b / 2) * 120;
        fill(x, y, x + int(w) / 5, y + 90, 5);
        fill(x, y, x + int(w) / 5, y + 3, 6);
        fill(x, y + 87, x + int(w) / 5, y + 90, 7);
    }
    return p;
}

// The same screen as colour pixels.
Picture ui_rgb(uint32_t w, uint32_t h, unsigned seed)
{
    Picture pal = ui(w, h, seed);
    Picture p = make(w, h, 8, PNG_COLOR_TYPE_RGB);
    p.rows.resize(size_t(w) * h * 3);
    for (size_t i = 0; i < pal.rows.size(); ++i) {
        const png_color& c = pal.palette[pal.rows[i]];
        p.rows[3 * i] = c.red;
        p.rows[3 * i + 1] = c.green;
        p.rows[3 * i + 2] = c.blue;
    }
    return p;
}

// A photo reduced to a palette: 256 colours (a 6 x 7 x 6 cube) or 16 (at 4 bits).
Picture photo_palette(uint32_t w, uint32_t h, unsigned seed, int depth)
{
    Picture rgb = photo(w, h, seed);
    Picture p = make(w, h, depth, PNG_COLOR_TYPE_PALETTE);
    const int levels[3] = {depth == 8 ? 6 : 2, depth == 8 ? 7 : 4, depth == 8 ? 6 : 2};
    for (int r = 0; r < levels[0]; ++r)
        for (int g = 0; g < levels[1]; ++g)
            for (int b = 0; b < levels[2]; ++b)
                p.palette.push_back({uint8_t(r * 255 / (levels[0] - 1)),
                                     uint8_t(g * 255 / (levels[1] - 1)),
                                     uint8_t(b * 255 / (levels[2] - 1))});
    p.rows.assign(p.row_bytes() * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* c = &rgb.rows[(size_t(y) * w + x) * 3];
            int idx = 0;
            for (int k = 0; k < 3; ++k)
                idx = idx * levels[k] + (c[k] * (levels[k] - 1) + 127) / 255;
            if (depth == 8)
                p.rows[size_t(y) * p.row_bytes() + x] = uint8_t(idx);
            else
                p.rows[size_t(y) * p.row_bytes() + x / 2] |= uint8_t(idx << ((x & 1) ? 0 : 4));
        }
    return p;
}

// An icon: a rounded, shaded shape with a soft edge and a darker outline on a clear
// background, in RGBA, grey with alpha, grey, or a palette of up to 256 (8 bits) or 16
// (4 bits) colours with a tRNS chunk for the clear entries.
Picture icon(uint32_t side, unsigned seed, int type, int depth = 8)
{
    Picture p = make(side, side, depth, type);
    std::mt19937 rng(seed);
    const double hue[3] = {double(rng() % 200 + 40), double(rng() % 200 + 40),
                           double(rng() % 200 + 40)};
    const int levels = depth == 4 ? 15 : 255;
    std::vector<std::array<uint8_t, 4>> rgba(size_t(side) * side);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            double dx = (x + 0.5) / side - 0.5, dy = (y + 0.5) / side - 0.5;
            double r = std::max(std::fabs(dx), std::fabs(dy)) * 0.6 + std::hypot(dx, dy) * 0.4;
            double alpha = std::clamp((0.45 - r) * side, 0.0, 1.0);
            double shade = 1.0 - 0.8 * (dy + 0.5) * 0.5 - (r > 0.40 ? 0.45 : 0.0);
            std::array<uint8_t, 4> c{};
            for (int k = 0; k < 3; ++k)
                c[size_t(k)] = uint8_t(std::clamp(hue[k] * shade, 0.0, 255.0));
            c[3] = uint8_t(alpha * 255.0);
            rgba[size_t(y) * side + x] = c;
        }
    if (type == PNG_COLOR_TYPE_PALETTE) {
        // Few colours: the shades quantised, the clear entry first.
        p.palette.push_back({0, 0, 0});
        p.trns.push_back(0);
        std::map<uint32_t, uint8_t> index;
        p.rows.assign(p.row_bytes() * side, 0);
        for (uint32_t i = 0; i < rgba.size(); ++i) {
            const auto& c = rgba[i];
            uint8_t v = 0;
            if (c[3] >= 128) {
                uint32_t key =
                    uint32_t(c[0] & 0xE0) << 16 | uint32_t(c[1] & 0xE0) << 8 | (c[2] & 0xE0);
                auto it = index.find(key);
                if (it == index.end() && int(p.palette.size()) <= levels) {
                    it = index.emplace(key, uint8_t(p.palette.size())).first;
                    p.palette.push_back(
                        {uint8_t(c[0] & 0xE0), uint8_t(c[1] & 0xE0), uint8_t(c[2] & 0xE0)});
                }
                v = it == index.end() ? 1 : it->second;
            }
            uint32_t x = i % side, y = i / side;
            if (depth == 8)
                p.rows[size_t(y) * p.row_bytes() + x] = v;
            else
                p.rows[size_t(y) * p.row_bytes() + x / 2] |= uint8_t(v << ((x & 1) ? 0 : 4));
        }
        return p;
    }
    p.rows.reserve(p.row_bytes() * side);
    for (const auto& c : rgba) {
        const uint8_t grey = uint8_t((c[0] * 77 + c[1] * 150 + c[2] * 29) >> 8);
        switch (type) {
        case PNG_COLOR_TYPE_RGBA: p.rows.insert(p.rows.end(), c.begin(), c.end()); break;
        case PNG_COLOR_TYPE_GA: p.rows.insert(p.rows.end(), {grey, c[3]}); break;
        default: p.rows.push_back(c[3] ? grey : 255); break;
        }
    }
    return p;
}

// Black text-like marks on white at 1 bit.
Picture text_1bit(uint32_t w, uint32_t h, unsigned seed)
{
    Picture p = make(w, h, 1, PNG_COLOR_TYPE_GRAY);
    p.rows.assign(p.row_bytes() * h, 0xFF);
    std::mt19937 rng(seed);
    for (uint32_t line = 0; line * 16 + 12 < h; ++line)
        for (uint32_t x = 8; x + 8 < w; ++x)
            if (rng() % 5 < 2)
                for (uint32_t y = line * 16 + 2 + rng() % 3; y < line * 16 + 12; ++y)
                    p.rows[size_t(y) * p.row_bytes() + x / 8] &= uint8_t(~(0x80 >> (x & 7)));
    return p;
}

void on_write(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

Bytes store(const Picture& p)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_set_write_fn(png, &out, on_write, nullptr);
    png_set_IHDR(png, info, p.w, p.h, p.depth, p.type, p.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty())
        png_set_PLTE(png, info, p.palette.data(), int(p.palette.size()));
    if (!p.trns.empty())
        png_set_tRNS(png, info, p.trns.data(), int(p.trns.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rows(p.h);
    for (uint32_t y = 0; y < p.h; ++y)
        rows[y] = const_cast<png_bytep>(p.rows.data() + y * p.row_bytes());
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Picture interlaced(Picture p)
{
    p.interlace = PNG_INTERLACE_ADAM7;
    return p;
}

struct Group {
    std::vector<Bytes> files;
    uint64_t pixels = 0;
};

const std::map<std::string, Group>& groups()
{
    static const std::map<std::string, Group> all = [] {
        std::map<std::string, std::vector<Picture>> made;
        made["1_photo"] = {photo(800, 480, 1), photo(1280, 720, 2)};
        made["2_ui"] = {ui_rgb(800, 480, 3), ui_rgb(1024, 600, 4)};
        made["3_palette"] = {ui(800, 480, 5), photo_palette(800, 480, 6, 8),
                             photo_palette(640, 480, 7, 4)};
        made["4_grey"] = {photo(800, 480, 8, PNG_COLOR_TYPE_GRAY), text_1bit(1024, 768, 9)};
        made["5_alpha"] = {photo(800, 480, 10, PNG_COLOR_TYPE_RGBA),
                           photo(640, 480, 11, PNG_COLOR_TYPE_GA)};
        for (unsigned i = 0; i < 24; ++i) {
            uint32_t side = 16u << (i % 4);  // 16, 32, 64 and 128 pixels
            made["6_icons"].push_back(photo(side, side, 100 + i, PNG_COLOR_TYPE_RGBA));
        }
        made["7_interlaced"] = {interlaced(photo(800, 480, 12)),
                                interlaced(photo(640, 480, 13, PNG_COLOR_TYPE_RGBA)),
                                interlaced(ui(800, 480, 14))};
        made["8_16bit"] = {photo(800, 480, 15, PNG_COLOR_TYPE_RGB, 16),
                           photo(640, 480, 16, PNG_COLOR_TYPE_RGBA, 16),
                           photo(640, 480, 17, PNG_COLOR_TYPE_GRAY, 16)};
        // Many small files, as a program's icons and buttons are: mostly RGBA, some palette
        // and grey; here the fixed cost of each file counts most.
        for (unsigned i = 0; i < 64; ++i) {
            static const uint32_t sides[] = {16, 24, 32, 48, 64};
            uint32_t side = sides[i % 5];
            int kind = int(i % 8);
            made["10_small"].push_back(kind < 5     ? icon(side, 200 + i, PNG_COLOR_TYPE_RGBA)
                                       : kind == 5  ? icon(side, 200 + i, PNG_COLOR_TYPE_PALETTE)
                                       : kind == 6  ? icon(side, 200 + i, PNG_COLOR_TYPE_PALETTE, 4)
                                       : i % 16 < 8 ? icon(side, 200 + i, PNG_COLOR_TYPE_GA)
                                                    : icon(side, 200 + i, PNG_COLOR_TYPE_GRAY));
        }
        std::map<std::string, Group> out;
        for (auto& [name, pictures] : made)
            for (auto& p : pictures) {
                out[name].files.push_back(store(p));
                out[name].pixels += uint64_t(p.w) * p.h;
                out["9_all"].files.push_back(out[name].files.back());
                out["9_all"].pixels += uint64_t(p.w) * p.h;
            }
        return out;
    }();
    return all;
}

struct Source {
    const Bytes* file;
    size_t pos;
};

void on_read(png_structp png, png_bytep data, size_t n)
{
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (s->pos + n > s->file->size())
        png_error(png, "short");
    std::memcpy(data, s->file->data() + s->pos, n);
    s->pos += n;
}

// libpng's own rows, no transformation but the de-interlacing.
bool libpng_decode(const Bytes& file, Bytes& out)
{
    Source src{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, on_read);
    png_read_info(png, info);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    uint32_t h = png_get_image_height(png, info);
    size_t stride = png_get_rowbytes(png, info);
    out.resize(stride * h);
    std::vector<png_bytep> rows(h);
    for (uint32_t y = 0; y < h; ++y)
        rows[y] = out.data() + y * stride;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// libspng's own rows (SPNG_FMT_PNG: no conversion).
bool spng_decode(const Bytes& file, Bytes& out)
{
    spng_ctx* ctx = spng_ctx_new(0);
    bool ok = spng_set_png_buffer(ctx, file.data(), file.size()) == 0;
    size_t n = 0;
    ok = ok && spng_decoded_image_size(ctx, SPNG_FMT_PNG, &n) == 0;
    if (ok) {
        out.resize(n);
        ok = spng_decode_image(ctx, out.data(), n, SPNG_FMT_PNG, 0) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

bool ours_decode(const Bytes& file, DibImage& dib)
{
    int16_t transparent = 0;
    BgrTriple key{};
    return bool(png_decode(file, dib, transparent, key));
}

using Clock = std::chrono::steady_clock;

template <typename F> double timed(F&& f)
{
    auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_PngRead(benchmark::State& state, const std::string& name)
{
    const Group& g = groups().at(name);
    double ours = 0, libpng = 0, spng = 0;
    Bytes out;
    bool ok = true;
    size_t turn = 0;
    for (auto _ : state) {
        double t = 0;
        for (const Bytes& f : g.files) {
            // Each decoder in turn on the same file; the first meets the file cold in the
            // caches, so each goes first by turns.
            auto run = [&](int who) {
                switch (who) {
                case 0:
                    t += timed([&] {
                        DibImage dib;
                        ok = ours_decode(f, dib) && ok;
                        benchmark::DoNotOptimize(dib.packed.data());
                    });
                    break;
                case 1: libpng += timed([&] { ok = libpng_decode(f, out) && ok; }); break;
                default: spng += timed([&] { ok = spng_decode(f, out) && ok; }); break;
                }
            };
            const int first = int(turn++ % 3);
            for (int k = 0; k < 3; ++k)
                run((first + k) % 3);
        }
        ours += t;
        state.SetIterationTime(t);
    }
    if (!ok)
        state.SkipWithError("a file did not decode");
    state.counters["Mpx/s"] =
        benchmark::Counter(double(g.pixels) * double(state.iterations()) / 1e6 / ours);
    state.counters["vs_libpng"] = ours / libpng;
    state.counters["vs_spng"] = ours / spng;
    state.counters["files"] = double(g.files.size());
}

[[maybe_unused]] const int registered = [] {
    for (const auto& [name, g] : groups())
        benchmark::RegisterBenchmark(("PngRead/" + name).c_str(), BM_PngRead, name)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    return 0;
}();

}  // namespace
