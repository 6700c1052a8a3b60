// Programming a ZoltTFT and a Wexo module through a paced link: the memory module takes the
// bytes no faster than the given baud rate (a pseudo-terminal ignores rates). Reported: the
// framed line limit (the file's bytes, with 3 bytes of frame and the acknowledge per data
// frame in the small protocol, at 10 bits a byte) over the wall time of the upload, and the
// programmer's CPU time as a share of the wall time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "frontend/prog_upload.h"
#include "prog_files.h"
#include "seriallink/com_link.h"
#include "zolttft-wexo/tft_prog.h"
#include "zolttft-wexo/tft_profile.h"
#include "zolttft-wexo/wexo_prog.h"

namespace {

double thread_cpu_s()
{
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// range(0): 0 ZoltTFT raw, 1 ZoltTFT small protocol, 2 Wexo; range(1): the baud rate.
void BM_ProgramPaced(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const int baud = int(state.range(1));
    const bool wexo = kind == 2;
    const Bytes upload = wexo ? WexoFile{.image = image_bytes(WEXO_SYSTEM_AREA + 24 * 1024, 1)}.bytes()
                              : TftFile{.d = image_bytes(60 * 1024, 2)}.bytes();
    const ProgrammerProfile prog = wexo ? wexo_programmer() : tft_programmer();
    PtyTempDir dir;
    const std::string path = dir.path() + "/bench.up";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(upload.data(), 1, upload.size(), f);
        std::fclose(f);
    }
    double wall = 0, cpu = 0, framed = 0;
    for (auto _ : state) {
        PtyPair pty;
        FakeEepromConfig cfg = wexo ? wexo_module() : tft_module(320, 240);
        cfg.small = kind != 0;
        cfg.rate = baud;
        cfg.pace_baud = baud;
        FakeEeprom module(pty, cfg);

        HostIO io;
        io.console_write = [](std::string_view, bool) {};
        io.open_file = [](const std::string& p, const char* mode) {
            return std::fopen(p.c_str(), mode);
        };
        io.work_dir = dir.path();
        PortConfig port = link_on_pty(prog.link, pty, dir);
        io.prog_port = &port;
        io.progress_terminal = 0;
        CompileContext ctx(wexo ? wexo_rows_profile() : zolttft_profile(), io);
        ctx.options.port = 3;
        ctx.options.autoscan = 0;
        ctx.options.baud_rate = baud;
        ctx.options.check_write_protect = 0;

        const double c0 = thread_cpu_s(), t0 = now_s();
        const bool ok = prog_upload(ctx, prog, path).ok();
        const double t1 = now_s(), c1 = thread_cpu_s();
        const double limit = t0 + 3.0 * double(upload.size()) * 10.0 / baud;
        while (ok && !module.closed() && now_s() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        module.stop();
        if (!ok)
            state.SkipWithError("programming failed");
        else if (!module.closed())
            state.SkipWithError("the module did not get the whole file");
        const double module_end = double(module.last_byte_ms()) / 1000.0;
        wall += std::max(t1, module_end) - t0;
        cpu += c1 - c0;
        // The frames of the upload: the file's bytes in data frames, each with its header,
        // check byte and acknowledge.
        const size_t frames = module.frame_sizes().size();
        framed = double(upload.size() + (kind != 0 ? 4 * frames : 0)) * 10.0 / baud;
    }
    const double mean = wall / double(state.iterations());
    state.counters["framed_limit_s"] = framed;
    state.counters["wall_s"] = mean;
    state.counters["line_rate_ratio"] = framed / mean;
    state.counters["cpu_pct_of_wall"] = 100.0 * cpu / wall;
}

}  // namespace

BENCHMARK(BM_ProgramPaced)
    ->Args({0, 57600})
    ->Args({1, 115200})
    ->Args({2, 115200})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
