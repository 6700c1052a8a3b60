// JPEG through our interface against libjpeg-turbo's own API on the same data: decoding into
// bottom-up blue, green, red rows of a new picture block, and encoding them at quality 80
// with 2 x 2 chroma. Photo-like pictures of 800 x 480 and 4000 x 3000.
//
// The _Ours and _Libjpeg benchmarks are timed apart, each in a run of its own: on a busy
// machine their times drift, and a large picture gives only a few iterations, so their
// quotient can stray far from the true ratio (1.67 on one such run, where the paired figure
// was 1.0). Ratios come from JpegRead/<class>, which decodes every file of a class with ours
// and libjpeg-turbo in turn in one run, or from whole processes (bench_jpeg_files). Both use
// the same sample files and the same peer (jpeg_peer.h). A block of more than 32 MiB (the
// 4000 x 3000 pictures) is fresh memory from the system on every decode, whose first touch
// can cost more than the decoding on a virtual machine; ours and the peer pay it alike. Run
// with --benchmark_enable_random_interleaving=true --benchmark_repetitions=15 on a busy
// machine.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <map>
#include <string>

#include "imaging/codecs/jpeg.h"
#include "jpeg_peer.h"

namespace {

struct Sample {
    DibImage picture;
    std::vector<uint8_t> file;
};

// A picture and its file as the sample files have it (libjpeg-turbo, quality 90).
Sample make(int w, int h)
{
    Sample s{jpeg_peer::photo(w, h), {}};
    s.file = jpeg_peer::file_of(s.picture, false, false);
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

// libjpeg-turbo's API used directly for the same job: as the sample files' peer (a fresh,
// uncleared block laid out as a picture) or, as the ceiling, top row first into a malloc'd
// buffer. The picture's 40-byte header puts the rows 8 bytes off the 16-byte alignment that
// libjpeg-turbo's SIMD stores like best, for ours and the peer alike.
void peer_decode(const std::vector<uint8_t>& file, bool bottom_up)
{
    jpeg_peer::Block block = jpeg_peer::decode(file, bottom_up);
    benchmark::DoNotOptimize(block.get());
}

void peer_encode(const DibImage& dib)
{
    const std::vector<uint8_t> file = jpeg_peer::file_of(dib, false, false, 80);
    benchmark::DoNotOptimize(file.data());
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

struct FileClass {
    std::vector<std::vector<uint8_t>> files;
    uint64_t pixels = 0;
};

// The sample files by class, made on first use (the large ones take a while).
const std::map<std::string, FileClass>& file_classes()
{
    static const std::map<std::string, FileClass> all = [] {
        std::map<std::string, FileClass> out;
        for (const jpeg_peer::Sample& s : jpeg_peer::samples()) {
            FileClass& c = out[jpeg_peer::class_of(s)];
            c.files.push_back(
                jpeg_peer::file_of(jpeg_peer::photo(s.w, s.h), s.grey, s.progressive));
            c.pixels += uint64_t(s.w) * uint64_t(s.h);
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
// ours, the counter vs_libjpeg the ratio ours / libjpeg-turbo (below 1: ours is faster).
void BM_JpegRead(benchmark::State& state, const std::string& name)
{
    const FileClass& c = file_classes().at(name);
    double ours = 0, peer = 0;
    bool ok = true;
    size_t round = 0;
    for (auto _ : state) {
        ++round;
        double t = 0;
        for (size_t i = 0; i < c.files.size(); ++i) {
            const std::vector<uint8_t>& f = c.files[i];
            // The first to read a file meets it cold in the caches, and the second gets the
            // memory the first has just given back: each file takes turns from round to
            // round (a class of an even number of files otherwise kept one order per file).
            auto run_ours = [&] {
                t += timed([&] {
                    DibImage d;
                    ok = bool(jpeg_decode(f, d)) && ok;
                    benchmark::DoNotOptimize(d.packed.data());
                });
            };
            auto run_peer = [&] {
                peer += timed([&] {
                    jpeg_peer::Block block = jpeg_peer::decode(f);
                    benchmark::DoNotOptimize(block.get());
                });
            };
            if ((round + i) % 2) {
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
    std::vector<std::string> names;
    for (const jpeg_peer::Sample& s : jpeg_peer::samples())
        if (names.empty() || names.back() != jpeg_peer::class_of(s))
            names.push_back(jpeg_peer::class_of(s));
    for (const std::string& name : names)
        benchmark::RegisterBenchmark(("JpegRead/" + name).c_str(), BM_JpegRead, name)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1);
    return 0;
}();

}  // namespace

BENCHMARK(BM_JpegDecode800x480_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode800x480_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode800x480_LibjpegPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode4000x3000_Ours)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JpegDecode4000x3000_Libjpeg)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JpegDecode4000x3000_LibjpegPlain)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JpegEncode800x480_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode800x480_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode4000x3000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode4000x3000_Libjpeg)->Unit(benchmark::kMillisecond);
