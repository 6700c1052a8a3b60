// Compiling generated sources full of constants and expressions: the whole front-end path
// (source reader, line dispatch, constant lines, INFO to the log) and the evaluator alone.
// Reports lines per second; the Complexity fit shows whether cost grows linearly with the
// number of lines while the constant table holds its 5000 entries. Rates are per CPU second:
// on a shared machine the wall time also counts the waits for a core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/compiler_profile.h"
#include "frontend/expr_lines.h"
#include "frontend/host_io.h"
#include "expr_dialects.h"

namespace {

constexpr int CONSTANTS = 5000;  // "A".."Z" and K26..K4999: the table is full

// A source of `lines` lines: first the constants, each defined from earlier ones, then a
// mix of assignments, compound assignments, steps and a few INFO lines over random
// constants. Every line is valid, so no error report slows the run.
std::vector<std::string> generate(int lines)
{
    std::mt19937 rng(42);
    auto k = [&](int below) {
        return "K" + std::to_string(26 + int(rng() % unsigned(below - 26)));
    };
    std::vector<std::string> out;
    out.reserve(size_t(lines));
    out.push_back("K26 = $1F");
    for (int i = 27; i < CONSTANTS && int(out.size()) < lines; ++i)
        out.push_back("K" + std::to_string(i) + " = (" + k(i) + " * 3 + " + std::to_string(i) +
                      ") & $FFFF ; defined from an earlier one");
    while (int(out.size()) < lines) {
        switch (rng() % 8) {
        case 0:
            out.push_back(k(CONSTANTS) + " += MAX(" + k(CONSTANTS) + ", " + k(CONSTANTS) + ", 17)");
            break;
        case 1: out.push_back(k(CONSTANTS) + "++"); break;
        case 2: out.push_back("--" + k(CONSTANTS)); break;
        case 3: out.push_back(k(CONSTANTS) + " <<= 1"); break;
        case 4:
            out.push_back(k(CONSTANTS) + " = LO(" + k(CONSTANTS) + ") | HI(" + k(CONSTANTS) +
                          ") << 8");
            break;
        case 5: out.push_back("INFO 'value ', " + k(CONSTANTS) + " / 7"); break;
        default:
            out.push_back(k(CONSTANTS) + " = " + k(CONSTANTS) + " + " + k(CONSTANTS) +
                          " * %101 - $7F ^ A");
            break;
        }
    }
    return out;
}

const CompilerProfile& bench_profile()
{
    static const CompilerProfile p = [] {
        CompilerProfile q{};
        q.name = "Benchcompiler";
        q.banner = "Bench compiler\r\n";
        q.module_rows = [] {
            std::span<const ModuleInfo> rows = module_table_full();
            return std::vector<ModuleInfo>(rows.begin(), rows.end());
        };
        q.expr_build = &test_dialects::PLAIN;
        return q;
    }();
    return p;
}

void BM_CompileSource(benchmark::State& state)
{
    const int lines = int(state.range(0));
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("expr-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream src(dir / "main.zmc", std::ios::binary);
        for (const std::string& l : generate(lines))
            src << l << "\r\n";
    }
    int errors = 0;
    for (auto _ : state) {
        HostIO io = host_io_system(nullptr);
        io.console_write = [](std::string_view, bool) {};
        io.console_is_terminal = false;
        io.work_dir = dir.string();
        CompileContext ctx(bench_profile(), io);
        int code = compiler_run(ctx, {"main.zmc"});
        errors += ctx.error_count;
        benchmark::DoNotOptimize(code);
    }
    std::filesystem::remove_all(dir);
    if (errors)
        state.SkipWithError("the generated source had errors");
    state.SetComplexityN(lines);
    state.counters["lines/s"] =
        benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompileSource)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The evaluator over the same lines without reading files or reporting.
void BM_ConstantLines(benchmark::State& state)
{
    const int lines = int(state.range(0));
    std::vector<std::string> source = generate(lines);
    for (auto _ : state) {
        ExprState s;
        expr_state_init(s, test_dialects::PLAIN);
        size_t out = 0;
        for (const std::string& l : source) {
            expr_set_line(s, l);
            if (l.compare(0, 4, "INFO") == 0) {
                s.cursor.pos = 4;
                info_statement(s, [&out](std::string_view t) { out += t.size(); });
            } else {
                expr_constant_line(s);
            }
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetComplexityN(lines);
    state.counters["lines/s"] =
        benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConstantLines)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
