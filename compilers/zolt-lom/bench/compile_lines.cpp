// Compiling a 100 000-line macro source with the Zolt and the Zolt450 compiler: constant
// lines, display commands and macro headers (on pages for the Zolt450), the whole run from
// reading the source to the written upload file. Reported: lines per CPU second of each; the
// Zolt450's figure should stay within 20 % of the Zolt compiler's (the same work, paged
// tables and a larger image).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/host_io.h"
#include "zolt-lom/zolt450_profile.h"
#include "zolt-lom/zolt_profile.h"

namespace {

constexpr int LINES = 100000;
constexpr int CONSTANTS = 1000;  // within both compilers' tables

// Every 400th line after the constants opens a macro (248 of them), every 40th is a text command
// (within the Zolt compiler's 64 KB), the rest are constant lines.
std::string generate(bool pages)
{
    std::string out = pages ? "Zolt450-E <Bench>\r\n" : "ZOLT418-C <Bench>\r\n";
    for (int i = 0; i < CONSTANTS; ++i)
        out += "K" + std::to_string(i) + " = " + std::to_string(i * 7) + "\r\n";
    for (int i = CONSTANTS; i < LINES; ++i) {
        const int k = i % CONSTANTS;
        if ((i - CONSTANTS) % 400 == 0) {
            const int n = (i - CONSTANTS) / 400;
            out += "MACRO " + std::to_string(n) +
                   (pages ? "[" + std::to_string(n % 16) + "]" : "") + "\r\n";
        } else if (i % 40 == 0) {
            out += "#ZL K" + std::to_string(k) + " & 63, 20, 'Line " + std::to_string(i) + "'\r\n";
        } else {
            out += "K" + std::to_string(k) + " = (K" + std::to_string((k * 7 + 3) % CONSTANTS) +
                   " * 3 + " + std::to_string(i) + ") & $FFFF ; a comment\r\n";
        }
    }
    return out;
}

void compile_rate(benchmark::State& state, const CompilerProfile& profile, bool pages)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("compile-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "main.zmc", std::ios::binary) << generate(pages);
    int errors = 0;
    for (auto _ : state) {
        HostIO io = host_io_system(nullptr);
        io.console_write = [](std::string_view, bool) {};
        io.console_is_terminal = false;
        io.work_dir = dir.string();
        CompileContext ctx(profile, io);
        benchmark::DoNotOptimize(compiler_run(ctx, {"main.zmc"}));
        errors += ctx.error_count;
    }
    std::filesystem::remove_all(dir);
    if (errors)
        state.SkipWithError("the generated source had errors");
    state.counters["lines/s"] =
        benchmark::Counter(double(LINES) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ZoltCompile(benchmark::State& state)
{
    compile_rate(state, zolt_profile(), false);
}
BENCHMARK(BM_ZoltCompile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Zolt450Compile(benchmark::State& state)
{
    compile_rate(state, zolt450_profile(), true);
}
BENCHMARK(BM_Zolt450Compile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
