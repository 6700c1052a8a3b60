// JPEG through our interface against libjpeg-turbo's own API on the same data: decoding into
// bottom-up blue, green, red rows of a new picture block, and encoding them at quality 80
// with 2 x 2 chroma. Photo-like pictures of 800 x 480 and 4000 x 3000. Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=15 on a busy machine.
// JpegRead/<class> decodes files of one class (baseline, progressive, grey, many small ones)
// with ours and libjpeg-turbo in turn and reports the ratio of the two in one run.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <map>
#include <random>
#include <string>

#include "imaging/codecs/jpeg.h"

namespace {

DibImage photo(int w, int h)
{
    DibImage d;
    if (!dib_alloc(d, w, h, 24, 0))
        std::abort();
    std::mt19937 rng(1);
    std::normal_distribution<double> grain(0.0, 3.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = x / double(w), v = y / double(h);
            const double sky = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * std::cos(5.0 * v));
            const double hill = 0.5 + 0.5 * std::cos(9.0 * u * v + 3.0 * v);
            const double c[3] = {230 - 150 * v * hill, 120 + 90 * hill * sky,
                                 200 * sky + 40 * hill};
            uint8_t* p = d.row(y) + 3 * x;
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(std::clamp(c[k] + grain(rng), 0.0, 255.0));
        }
    return d;
}

struct Sample {
    DibImage picture;
    std::vector<uint8_t> file;
};

Sample make(int w, int h)
{
    Sample s{photo(w, h), {}};
    if (!jpeg_encode(s.picture, 90, s.file))
        std::abort();
    return s;
}

const Sample& small_sample()
{
    static const Sample s = make(800, 480);
    return s;
}

const Sample& large_sample()
{
    static const Sample s = make(4000, 3000);
    return s;
}

// libjpeg-turbo's API used directly for the same job: blue, green, red rows into a new block
// laid out as a picture (a 40-byte header, then bottom-up rows padded to 4 bytes), or, as the
// ceiling, top row first into a malloc'd buffer. The header puts the rows 8 bytes off the
// 16-byte alignment that libjpeg-turbo's SIMD stores like best; that alone costs the picture
// layout several per cent on large pictures.
void peer_decode(const std::vector<uint8_t>& file, bool bottom_up)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const unsigned h = cinfo.output_height;
    const size_t stride = bottom_up ? (size_t(cinfo.output_width) * 3 + 3) & ~size_t(3)
                                    : size_t(cinfo.output_width) * 3;
    std::vector<uint8_t> block;
    std::unique_ptr<uint8_t, decltype(&std::free)> plain(nullptr, &std::free);
    uint8_t* out = nullptr;
    if (bottom_up) {
        block.assign(stride * h + 40, 0);
        out = block.data() + 40;
    } else {
        plain.reset(static_cast<uint8_t*>(std::malloc(stride * h)));
        out = plain.get();
    }
    while (cinfo.output_scanline < h) {
        JSAMPROW rows[16];
        const unsigned n = std::min(16u, h - cinfo.output_scanline);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned y = cinfo.output_scanline + i;
            rows[i] = out + (bottom_up ? h - 1 - y : y) * stride;
        }
        jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out);
}

void peer_encode(const DibImage& dib)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(dib.width());
    cinfo.image_height = JDIMENSION(dib.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(dib.row(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
}

void decode_ours(benchmark::State& state, const Sample& s)
{
    for (auto _ : state) {
        DibImage d;
        if (!jpeg_decode(s.file, d))
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(d.packed.data());
    }
}

void decode_peer(benchmark::State& state, const Sample& s, bool bottom_up)
{
    for (auto _ : state)
        peer_decode(s.file, bottom_up);
}

void encode_ours(benchmark::State& state, const Sample& s)
{
    for (auto _ : state) {
        std::vector<uint8_t> out;
        if (!jpeg_encode(s.picture, 80, out))
            state.SkipWithError("not encoded");
        benchmark::DoNotOptimize(out.data());
    }
}

void encode_peer(benchmark::State& state, const Sample& s)
{
    for (auto _ : state)
        peer_encode(s.picture);
}

void BM_JpegDecode800x480_Ours(benchmark::State& s)
{
    decode_ours(s, small_sample());
}
void BM_JpegDecode800x480_Libjpeg(benchmark::State& s)
{
    decode_peer(s, small_sample(), true);
}
void BM_JpegDecode800x480_LibjpegPlain(benchmark::State& s)
{
    decode_peer(s, small_sample(), false);
}
void BM_JpegDecode4000x3000_Ours(benchmark::State& s)
{
    decode_ours(s, large_sample());
}
void BM_JpegDecode4000x3000_Libjpeg(benchmark::State& s)
{
    decode_peer(s, large_sample(), true);
}
void BM_JpegDecode4000x3000_LibjpegPlain(benchmark::State& s)
{
    decode_peer(s, large_sample(), false);
}
void BM_JpegEncode800x480_Ours(benchmark::State& s)
{
    encode_ours(s, small_sample());
}
void BM_JpegEncode800x480_Libjpeg(benchmark::State& s)
{
    encode_peer(s, small_sample());
}
void BM_JpegEncode4000x3000_Ours(benchmark::State& s)
{
    encode_ours(s, large_sample());
}
void BM_JpegEncode4000x3000_Libjpeg(benchmark::State& s)
{
    encode_peer(s, large_sample());
}

// A picture written by libjpeg-turbo as colour (2 x 2 chroma) or grey, baseline or
// progressive, at quality 90.
std::vector<uint8_t> peer_file(const DibImage& dib, bool grey, bool progressive)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(dib.width());
    cinfo.image_height = JDIMENSION(dib.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (grey)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(dib.row(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// libjpeg-turbo decoding a file into blue, green, red rows, bottom-up and padded to 4 bytes
// as a picture lays them out, in memory it does not clear first: what a program using the
// library directly would do.
void peer_decode_rows(const std::vector<uint8_t>& file)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const unsigned h = cinfo.output_height;
    const size_t stride = (size_t(cinfo.output_width) * 3 + 3) & ~size_t(3);
    std::unique_ptr<uint8_t, decltype(&std::free)> block(
        static_cast<uint8_t*>(std::malloc(stride * h + 40)), &std::free);
    uint8_t* out = block.get() + 40;
    while (cinfo.output_scanline < h) {
        JSAMPROW rows[16];
        const unsigned n = std::min(16u, h - cinfo.output_scanline);
        for (unsigned i = 0; i < n; ++i)
            rows[i] = out + (h - 1 - (cinfo.output_scanline + i)) * stride;
        jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out);
}

struct FileClass {
    std::vector<std::vector<uint8_t>> files;
    uint64_t pixels = 0;
};

const std::map<std::string, FileClass>& file_classes()
{
    static const std::map<std::string, FileClass> all = [] {
        std::map<std::string, FileClass> out;
        const DibImage big = photo(1600, 1200);
        auto add = [&out](const std::string& name, const DibImage& d, bool grey, bool prog) {
            out[name].files.push_back(peer_file(d, grey, prog));
            out[name].pixels += uint64_t(d.width()) * uint64_t(d.height());
        };
        add("1_baseline", big, false, false);
        add("2_progressive", big, false, true);
        add("3_grey", big, true, false);
        for (int i = 0; i < 32; ++i) {
            const DibImage d = photo(48 + 24 * (i % 6), 32 + 16 * (i % 5));
            add("4_small", d, i % 4 == 3, i % 3 == 2);
        }
        return out;
    }();
    return all;
}

using Clock = std::chrono::steady_clock;

template <typename F> double timed(F&& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Every file of a class decoded by ours and by the peer, which go first by turns; the time is
// ours, the
// counter vs_libjpeg the ratio ours / libjpeg-turbo (below 1: ours is faster).
void BM_JpegRead(benchmark::State& state, const std::string& name)
{
    const FileClass& c = file_classes().at(name);
    double ours = 0, peer = 0;
    bool ok = true;
    size_t turn = 0;
    for (auto _ : state) {
        double t = 0;
        for (const auto& f : c.files) {
            // The first to read a file meets it cold in the caches: take turns.
            auto run_ours = [&] {
                t += timed([&] {
                    DibImage d;
                    ok = bool(jpeg_decode(f, d)) && ok;
                    benchmark::DoNotOptimize(d.packed.data());
                });
            };
            auto run_peer = [&] { peer += timed([&] { peer_decode_rows(f); }); };
            if (++turn % 2) {
                run_ours();
                run_peer();
            } else {
                run_peer();
                run_ours();
            }
        }
        ours += t;
        state.SetIterationTime(t);
    }
    if (!ok)
        state.SkipWithError("a file did not decode");
    state.counters["Mpx/s"] =
        benchmark::Counter(double(c.pixels) * double(state.iterations()) / 1e6 / ours);
    state.counters["vs_libjpeg"] = ours / peer;
    state.counters["files"] = double(c.files.size());
}

[[maybe_unused]] const int registered = [] {
    for (const auto& [name, c] : file_classes())
        benchmark::RegisterBenchmark(("JpegRead/" + name).c_str(), BM_JpegRead, name)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    return 0;
}();

}  // namespace

BENCHMARK(BM_JpegDecode800x480_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode800x480_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode800x480_LibjpegPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode4000x3000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode4000x3000_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode4000x3000_LibjpegPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode800x480_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode800x480_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode4000x3000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode4000x3000_Libjpeg)->Unit(benchmark::kMillisecond);
