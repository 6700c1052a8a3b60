// Speed of the emulated module: a 64 KB upload through the interpreter to the restart, a
// stream of 100 000 mixed commands, and the CPU an idle engine thread uses. Throughput is
// given in bytes per CPU second and as a multiple of what a 115200-baud line can carry
// (11520 bytes per second), the fastest link a real module has.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr double LINE_BYTES_PER_SECOND = 115200.0 / 10.0;

double process_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A 64 KB upload for the LOM436-D: records of 256 bytes, then the closing record.
Bytes upload_64k()
{
    Bytes out;
    for (uint32_t at = 0; at < 65536; at += 256) {
        const uint8_t head[] = {0x1B, '&', 'E', uint8_t(at), uint8_t(at >> 8), 0, 1, 'W'};
        out.insert(out.end(), head, head + sizeof head);
        for (uint32_t i = 0; i < 256; ++i)
            out.push_back(uint8_t((at + i) * 13));
    }
    const uint8_t closing[] = {0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
    out.insert(out.end(), closing, closing + sizeof closing);
    return out;
}

// 100 000 commands of the Zolt436-D, ESC and '#' forms mixed: drawing, text, bars, replies.
Bytes mixed_commands()
{
    Bytes out;
    const auto esc = [&](const char* letters, std::initializer_list<uint8_t> params) {
        out.push_back(0x1B);
        for (const char* p = letters; *p; ++p)
            out.push_back(uint8_t(*p));
        out.insert(out.end(), params);
    };
    const auto text = [&](const char* s) {
        for (const char* p = s; *p; ++p)
            out.push_back(uint8_t(*p));
    };
    for (int i = 0; i < 100000 / 10; ++i) {
        const uint8_t v = uint8_t(i);
        esc("RL", {1, 2, 200, 100});
        esc("GD", {0, 0, 239, uint8_t(v & 127)});
        esc("RI", {v, 3, 239, 127});
        esc("ZL", {10, 20});
        text("Hello\r");
        text("#BA1,");
        text(std::to_string(i % 200).c_str());
        text(";");
        esc("RM", {5, 5, 60, 60, 3});
        esc("GP", {v, 9});
        text("#UI0,0,1;");
        esc("SB", {1, v});
        text("#YH50;");
    }
    return out;
}

void run_sync(benchmark::State& state, SimModelId id, const Bytes& stream)
{
    for (auto _ : state) {
        auto m = sim_create(id);
        sim_run_sync(*m, stream, 0);
        benchmark::DoNotOptimize(m->flash.bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}

// The interpreter on its own: bytes per CPU second on one thread.
void BM_Upload64kSync(benchmark::State& state)
{
    run_sync(state, SIM_LOM436_D, upload_64k());
}
BENCHMARK(BM_Upload64kSync)->Unit(benchmark::kMillisecond);

void BM_MixedCommandsSync(benchmark::State& state)
{
    run_sync(state, SIM_ZOLT436_D, mixed_commands());
}
BENCHMARK(BM_MixedCommandsSync)->Unit(benchmark::kMillisecond);

// The whole road: feed slices into the input ring, the firmware thread reads them, until
// the module has restarted and is idle. Time is the CPU time of the whole process.
void threaded(benchmark::State& state, SimModelId id, const Bytes& stream)
{
    double cpu = 0;
    for (auto _ : state) {
        auto m = sim_create(id);
        sim_start(*m);
        sim_wait_idle(*m);
        const double t0 = process_cpu_seconds();
        sim_set_feed(*m, stream);
        sim_wait_idle(*m, 600000);
        const double used = process_cpu_seconds() - t0;
        cpu += used;
        state.SetIterationTime(used);
        sim_stop(*m);
    }
    const double bytes = double(state.iterations()) * double(stream.size());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["x_line_115200"] = bytes / cpu / LINE_BYTES_PER_SECOND;
}

void BM_Upload64kThreaded(benchmark::State& state)
{
    threaded(state, SIM_LOM436_D, upload_64k());
}
BENCHMARK(BM_Upload64kThreaded)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MixedCommandsThreaded(benchmark::State& state)
{
    threaded(state, SIM_ZOLT436_D, mixed_commands());
}
BENCHMARK(BM_MixedCommandsThreaded)->UseManualTime()->Unit(benchmark::kMillisecond);

// An engine thread with nothing to do: share of one core it uses over 2 s of wall time
// (the process's CPU time while the benchmark thread only sleeps).
void BM_IdleThreadCpu(benchmark::State& state)
{
    double share = 0;
    for (auto _ : state) {
        auto m = sim_create(SIM_ZOLT436_D);
        sim_start(*m);
        sim_wait_idle(*m);
        const double t0 = process_cpu_seconds();
        const auto w0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        share = (process_cpu_seconds() - t0) / wall;
        state.SetIterationTime(wall);
        sim_stop(*m);
    }
    state.counters["idle_cpu_percent"] = share * 100.0;
}
BENCHMARK(BM_IdleThreadCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
