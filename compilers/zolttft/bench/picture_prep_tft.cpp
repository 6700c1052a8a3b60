// The ZoltTFT compiler's picture preparation: a project of 200 PICTUREs of 800 x 480 dots
// (one 24-bit BMP file of 100 RGB565 colours in stripes, DITHERING 0, so that the run-length
// coded 8-bit blocks fit the image) compiled whole, against encoding the same picture as the
// compile hands it to the multi-picture encoder (16 bits, then its minimal palette) with the
// encoder alone. The ratio of the two times per picture is what loading,
// fitting, trimming, the depth step and the palette search add to the encoding. Times are
// per CPU second: on a shared machine the wall time also counts the waits for a core.
//
// Beside it an ANIMATION of many 24-bit frames of thousands of colours without COMPRESS, 100 x
// 150 dots: the frames loaded file after file, joined into one list, taken to 16 bits
// together and encoded; 255 frames and 218 (the most whose rows fit one picture together).
// Its time is wall time, as the memory the compile asks for and gives back is much of it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/host_io.h"
#include "zolttft/tft_pictures.h"
#include "zolttft/tft_profile.h"
#include "imaging/codecs/bmp.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/palette.h"
#include "platform/text_format.h"

namespace {

constexpr int PICTURES = 200;
constexpr int WIDTH = 800, HEIGHT = 480;

// Stripes of 80 dots in ten colours of the RGB565 grid, a little different on every row band.
void paint(DibImage& d)
{
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const int s = x / 80, band = y / 48;
            dib_set_pixel(d, x, y,
                          rgb_colorref(uint8_t(8 * (3 * s + band)), uint8_t(4 * (5 * s + band)),
                                       uint8_t(8 * (31 - 3 * s))));
        }
}

struct Project {
    std::string dir;
    Project()
    {
        char name[] = "/tmp/dms-bench-pictures-XXXXXX";
        dir = mkdtemp(name) ? name : "";
        DibImage d;
        if (dir.empty() || !dib_create(d, WIDTH, HEIGHT, 24, nullptr))
            return;
        paint(d);
        (void)bmp_write(d, dir + "/p.bmp");
        std::ofstream src(dir + "/main.lmc");
        src << "ZoltTFT72-R <Bench>\nDITHERING 0\n";
        for (int i = 0; i < PICTURES; ++i)
            src << "PICTURE " << i % 256 << "[" << i / 256 << "] <p.bmp>\n";
    }
    ~Project()
    {
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }
};

// Compiles the project in dir once per iteration; `counter` is the time per one of its `items`.
void compile_each_iteration(benchmark::State& state, const std::string& dir, int items,
                            const char* counter)
{
    int errors = 0;
    for (auto _ : state) {
        HostIO io = host_io_system(nullptr);
        io.console_write = [](std::string_view, bool) {};
        io.work_dir = dir;
        CompileContext ctx(zolttft_profile(), std::move(io));
        compiler_run(ctx, {"main.lmc"});
        errors += ctx.error_count;
    }
    if (errors)
        state.SkipWithError("the project did not compile cleanly");
    state.counters[counter] =
        benchmark::Counter(double(state.iterations()) * items,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CompilePictures(benchmark::State& state)
{
    Project project;
    compile_each_iteration(state, project.dir, PICTURES, "per_picture");
}
BENCHMARK(BM_CompilePictures)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

constexpr int FRAME_WIDTH = 100, FRAME_HEIGHT = 150;

// A gradient that moves from frame to frame: thousands of colours in every frame, and other
// ones in the next.
void paint_frame(DibImage& d, int frame)
{
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x)
            dib_set_pixel(d, x, y,
                          rgb_colorref(uint8_t(x + y + 7 * frame), uint8_t(y + 3 * frame),
                                       uint8_t(2 * x + frame)));
}

struct AnimationProject {
    std::string dir;
    explicit AnimationProject(int frames)
    {
        char name[] = "/tmp/dms-bench-animation-XXXXXX";
        dir = mkdtemp(name) ? name : "";
        DibImage d;
        if (dir.empty() || !dib_create(d, FRAME_WIDTH, FRAME_HEIGHT, 24, nullptr))
            return;
        for (int f = 1; f <= frames; ++f) {
            paint_frame(d, f);
            (void)bmp_write(d, dir + text_format("/f%03d.bmp", f));
        }
        std::ofstream src(dir + "/main.lmc");
        src << "ZoltTFT72-R <Bench>\nANIMATION 1 <f???.bmp>\n";
    }
    ~AnimationProject()
    {
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }
};

void BM_CompileManyColourAnimation(benchmark::State& state)
{
    const int frames = int(state.range(0));
    AnimationProject project(frames);
    compile_each_iteration(state, project.dir, frames, "per_frame");
}
BENCHMARK(BM_CompileManyColourAnimation)->Arg(255)->Arg(218)->Unit(benchmark::kMillisecond);

void BM_EncodeAlone(benchmark::State& state)
{
    auto list = std::make_unique<ImageList>();
    list->first = 1;
    list->count = 1;
    DibImage& d = list->images[1];
    if (!dib_create(d, WIDTH, HEIGHT, 24, nullptr))
        return;
    paint(d);
    if (!dib_to_16(d, 0, nullptr) || dib_min_palette(d) == 0)
        return;
    for (auto _ : state) {
        EncodedBlock block;
        benchmark::DoNotOptimize(tft_encode_pictures(*list, block, 2));
    }
    state.counters["per_picture"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodeAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
