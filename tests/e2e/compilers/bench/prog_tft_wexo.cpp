// Programming a ZoltTFT and a Wexo module through a paced link: the memory module takes the
// bytes no faster than the given baud rate (a pseudo-terminal ignores rates). Reported for
// the upload (from the module's first memory write to the last byte it took): the framed
// line limit (every byte that crossed the line in either direction: the file's bytes, the
// frames around them, acknowledges, buffer-state requests and answers; 10 bits a byte) over
// the wall time, and for the whole run (identification, checks, upload) its wall time and
// the programmer's CPU time as a share of it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "frontend/prog_upload.h"
#include "prog_files.h"
#include "seriallink/com_link.h"
#include "zolttft/tft_prog.h"
#include "zolttft/tft_profile.h"
#include "wexo/wexo_prog.h"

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
    const Bytes upload =
        wexo ? WexoFile{.image = image_bytes(WEXO_SYSTEM_AREA + 24 * 1024, 1)}.bytes()
             : TftFile{.d = image_bytes(60 * 1024, 2)}.bytes();
    const ProgrammerProfile prog = wexo ? wexo_programmer() : tft_programmer();
    PtyTempDir dir;
    const std::string path = dir.path() + "/bench.up";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(upload.data(), 1, upload.size(), f);
        std::fclose(f);
    }
    double wall = 0, cpu = 0, framed = 0, upload_wall = 0;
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
        upload_wall += double(module.last_byte_ms() - module.first_write_ms()) / 1000.0;
        framed += double(module.line_bytes_since_first_write()) * 10.0 / baud;
    }
    const double runs = double(state.iterations());
    state.counters["upload_framed_limit_s"] = framed / runs;
    state.counters["upload_wall_s"] = upload_wall / runs;
    state.counters["line_rate_ratio"] = framed / upload_wall;
    state.counters["run_wall_s"] = wall / runs;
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
