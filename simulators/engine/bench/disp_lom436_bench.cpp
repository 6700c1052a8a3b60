// The LOM436-D's display commands through the whole module: host bytes into the input ring,
// the firmware thread's interpreter, the family's display device. Each iteration feeds a
// block of commands and waits until the module is idle; the counters give commands per
// second and the ratio of the bytes consumed against the line: 960 bytes a second at the
// module's 9600 baud (x_line) and 11 520 at its fastest 115 200 baud (x_fastest).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"
#include "engine/display/lom436/lom436_device.h"

namespace {

constexpr double LINE_BYTES_PER_SECOND = 960.0;
constexpr double FASTEST_BYTES_PER_SECOND = 11520.0;
constexpr int BLOCK = 1000;

void run_block(benchmark::State& state, const std::vector<uint8_t>& one)
{
    auto m = sim_create(SIM_LOM436_D);
    // Font 3 for the strings.
    const std::vector<uint8_t> font = lom436_demo_font();
    const uint32_t at = m->model.tables.end;
    std::copy(font.begin(), font.end(), m->flash.bytes.begin() + at);
    m->flash.bytes[20] = uint8_t(at);
    m->flash.bytes[21] = uint8_t(at >> 8);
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
    const double bytes = commands * double(one.size());
    state.counters["commands_per_second"] =
        benchmark::Counter(commands, benchmark::Counter::kIsRate);
    state.counters["x_line"] =
        benchmark::Counter(bytes / LINE_BYTES_PER_SECOND, benchmark::Counter::kIsRate);
    state.counters["x_fastest"] =
        benchmark::Counter(bytes / FASTEST_BYTES_PER_SECOND, benchmark::Counter::kIsRate);
}

void BM_Lom436FullScreenFills(benchmark::State& state)
{
    run_block(state, {27, 'D', 'S', 27, 'D', 'L'});
}
BENCHMARK(BM_Lom436FullScreenFills)->UseRealTime();

void BM_Lom436PatternBoxes(benchmark::State& state)
{
    run_block(state, {27, 'R', 'O', 10, 10, 200, 100, 3});
}
BENCHMARK(BM_Lom436PatternBoxes)->UseRealTime();

void BM_Lom436Lines(benchmark::State& state)
{
    run_block(state, {27, 'G', 0, 0, 239, 100});
}
BENCHMARK(BM_Lom436Lines)->UseRealTime();

void BM_Lom436Strings(benchmark::State& state)
{
    std::string s = "\x1bZL\x0a\x14Value 1234";
    std::vector<uint8_t> one(s.begin(), s.end());
    one.push_back(0);
    run_block(state, one);
}
BENCHMARK(BM_Lom436Strings)->UseRealTime();

void BM_Lom436Pictures(benchmark::State& state)
{
    // 'UL' with a 32 x 32 picture in the command: 7 bytes of command and 128 of rows.
    std::vector<uint8_t> one = {27, 'U', 'L', 20, 20, 32, 32};
    for (int i = 0; i < 128; ++i)
        one.push_back(uint8_t(i * 37));
    run_block(state, one);
}
BENCHMARK(BM_Lom436Pictures)->UseRealTime();

}  // namespace
