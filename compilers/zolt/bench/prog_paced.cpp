// Programming a 64 KB image through a paced link: the fake module takes the bytes no faster
// than the given baud rate and answers every acknowledge after a turnaround delay, since a
// pseudo-terminal ignores rates. Reported: wall time as a fraction of the 8N1 line limit
// (baud / 10 bytes per second) for the bytes of the upload file, and the programmer's CPU
// time as a share of the wall time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "pty_memory_module.h"
#include "seriallink/com_link.h"
#include "platform/crc16.h"
#include "frontend/prog_upload.h"
#include "frontend/upload_file.h"
#include "zolt/zolt_outputs.h"
#include "zolt/zolt_profile.h"
#include "zolt/zolt_prog.h"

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

// A Zolt418-C upload file over a full 64 KB image.
std::vector<uint8_t> upload_64k()
{
    std::vector<uint8_t> image(65536);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + (i >> 8));
    const UploadFormat& format = zolt_upload_format();
    UploadFile file;
    file.block_size = upload_block_size(int64_t(image.size()), format);
    uint16_t crc = CRC16_XMODEM_START;
    crc16_feed(crc, image);
    const int end = int(image.size()) / file.block_size;
    char head[200];
    std::snprintf(head, sizeof head,
                  "#MS0;#DO0;#DL#TE#TC0;\fprogram Zolt418-C\r\n\033ZTBench#TP%zu,$%04X;"
                  "#BR1,0,26,127,39,0,%d,1,4;",
                  image.size(), unsigned(crc), end);
    file.header = head;
    file.next_number = format.first_number;
    upload_add_records(file, format, 0, 0, uint32_t(image.size()));
    std::vector<uint8_t> bytes;
    upload_bytes(format, file, image, bytes);
    return bytes;
}

void BM_ProgramPaced(benchmark::State& state)
{
    const bool small = state.range(0) != 0;
    const int baud = int(state.range(1));
    const int turnaround_ms = int(state.range(2));
    const int rate = small ? 115200 : 19200;  // the programmer's line rate
    const std::vector<uint8_t> upload = upload_64k();
    PtyTempDir dir;
    const std::string path = dir.path() + "/bench.EEP";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(upload.data(), 1, upload.size(), f);
        std::fclose(f);
    }
    double wall = 0, cpu = 0;
    long written = 0;
    for (auto _ : state) {
        PtyPair pty;
        FakeEepromConfig cfg;
        cfg.small = small;
        cfg.rate = rate;
        cfg.ident = fake_ident_long(128, 64, 'H', 1, 'B');
        cfg.pace_baud = baud;
        cfg.turnaround_ms = turnaround_ms;
        FakeEeprom module(pty, cfg);

        HostIO io;
        io.console_write = [](std::string_view, bool) {};
        io.open_file = [](const std::string& p, const char* mode) {
            return std::fopen(p.c_str(), mode);
        };
        io.work_dir = dir.path();
        PortConfig port = link_on_pty(zolt_programmer().link, pty, dir);
        io.prog_port = &port;
        io.progress_terminal = 0;
        CompileContext ctx(zolt_profile(), io);
        ctx.options.port = 3;
        ctx.options.autoscan = 0;
        ctx.options.baud_rate = cfg.rate;

        const double c0 = thread_cpu_s(), t0 = now_s();
        const bool ok = prog_upload(ctx, zolt_programmer(), path).ok();
        const double t1 = now_s(), c1 = thread_cpu_s();
        // The programmer ends once the line has carried its last bytes; wait for the module
        // to take them all the same.
        const double limit = t0 + 3.0 * double(upload.size()) * 10.0 / baud;
        while (ok && !module.closed() && now_s() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        module.stop();
        if (ok && !module.closed())
            state.SkipWithError("the module did not get the whole file");
        if (!ok)
            state.SkipWithError("programming failed");
        const double module_end = double(module.last_byte_ms()) / 1000.0;
        wall += std::max(t1, module_end) - t0;
        cpu += c1 - c0;
        written = module.written();
    }
    // The line runs at the slower of the programmer's rate and the module's pace.
    const int line_baud = std::min(baud, rate);
    const double line_s = double(upload.size()) * 10.0 / line_baud;
    state.counters["line_limit_s"] = line_s;
    state.counters["module_bytes"] = double(written);
    state.counters["wall_s"] = wall / double(state.iterations());
    state.counters["wall_per_line_limit"] = wall / double(state.iterations()) / line_s;
    state.counters["cpu_pct_of_wall"] = 100.0 * cpu / wall;
}

}  // namespace

// Raw bytes at 19200 (the fastest rate without the small protocol) and the small protocol at
// 115200 with a 1 ms turnaround per acknowledge.
BENCHMARK(BM_ProgramPaced)
    ->Args({0, 19200, 0})
    ->Args({0, 115200, 0})
    ->Args({1, 115200, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
