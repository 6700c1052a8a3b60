// The Zolt436-D's display commands through the whole module: host bytes into the input ring,
// the firmware thread's interpreter, the display layer. Each iteration feeds a block of
// commands and waits until the module is idle; the counters give commands per second and
// the ratio of the bytes consumed against the wire's 11 500 bytes a second at 115 200 baud.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"

namespace {

constexpr double WIRE_BYTES_PER_SECOND = 11500.0;
constexpr int BLOCK = 1000;

void run_block(benchmark::State& state, const std::vector<uint8_t>& one)
{
    auto m = sim_create(SIM_ZOLT436_D);
    sim_start(*m);
    sim_wait_idle(*m);
    std::vector<uint8_t> block;
    for (int i = 0; i < BLOCK; ++i)
        block.insert(block.end(), one.begin(), one.end());
    for (auto _ : state) {
        sim_input_write(*m, block);
        sim_wait_idle(*m);
    }
    sim_stop(*m);
    const double commands = double(state.iterations()) * BLOCK;
    state.counters["commands_per_second"] =
        benchmark::Counter(commands, benchmark::Counter::kIsRate);
    state.counters["x_wire"] = benchmark::Counter(
        commands * double(one.size()) / WIRE_BYTES_PER_SECOND, benchmark::Counter::kIsRate);
}

void BM_ModuleFullScreenFills(benchmark::State& state)
{
    run_block(state, {27, 'D', 'S', 27, 'D', 'L'});
}
BENCHMARK(BM_ModuleFullScreenFills)->UseRealTime();

void BM_ModuleStrings(benchmark::State& state)
{
    std::string s = "\x1bZL\x0a\x14Value 1234";
    std::vector<uint8_t> one(s.begin(), s.end());
    one.push_back(0);
    run_block(state, one);
}
BENCHMARK(BM_ModuleStrings)->UseRealTime();

void BM_ModulePictures(benchmark::State& state)
{
    // 'UL' with a 32 x 32 picture in the command: 7 bytes of command and 128 of rows.
    std::vector<uint8_t> one = {27, 'U', 'L', 20, 20, 32, 32};
    for (int i = 0; i < 128; ++i)
        one.push_back(uint8_t(i * 37));
    run_block(state, one);
}
BENCHMARK(BM_ModulePictures)->UseRealTime();

}  // namespace
