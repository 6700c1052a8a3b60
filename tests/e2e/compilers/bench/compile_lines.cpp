// Compiling with each of the suite's six compilers: a 100 000-line macro source (constant
// lines, display commands and macro headers, on pages for the Zolt450), the whole run from
// reading the source to the written upload file, and the start: a source of nothing but its
// module line, in-process and as the compiler program.
//
// Reported per compiler, in one run:
//   CompileLines/<name>   lines_per_s per CPU second, and per_limit: that over the limit of
//                         1 000 000 lines/s (at least 1 is fast enough). The Zolt450's figure
//                         should stay within 20 % of the Zolt compiler's (the same work,
//                         paged tables and a larger image).
//   CompileStart/<name>   the time of one run of the module line alone (the fixed cost of a
//                         compile: tables, image, outputs), start_ms and per_limit: the limit
//                         of 50 ms over it (at least 1 is fast enough).
//   ProgramStart/<name>   the same as a whole process (the program in ../bin beside this
//                         benchmark's folder, wall time): loading, link, compile, exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/host_io.h"
#include "platform/path.h"
#include "lom450/lom450_profile.h"
#include "lom/lom_profile.h"
#include "zolt450/zolt450_profile.h"
#include "zolt/zolt_profile.h"
#include "zolttft/tft_profile.h"
#include "wexo/wexo_profile.h"

extern char** environ;

namespace {

constexpr int LINES = 100000;
constexpr int CONSTANTS = 900;  // within every compiler's table (with A..Z)
constexpr double LINES_LIMIT = 1e6;
constexpr double START_LIMIT_MS = 50;

struct BenchCompiler {
    const char* name;
    const CompilerProfile& (*profile)();
    const char* program;
    const char* module_line;
    bool pages;  // macro headers name a page
};

const BenchCompiler COMPILERS[] = {
    {"Zolt", zolt_profile, "Zoltcompiler", "ZOLT418-C <Bench>", false},
    {"Zolt450", zolt450_profile, "Zolt450compiler", "Zolt450-E <Bench>", true},
    {"LOM", lom_profile, "LOMcompiler", "LOM436-D <Bench>", false},
    {"LOM450", lom450_profile, "LOM450compiler", "LOM450K-E <Bench>", false},
    {"ZoltTFT", zolttft_profile, "ZoltTFTcompiler", "ZoltTFT72-R <Bench>", false},
    {"Wexo", wexo_profile, "Wexocompiler", "WEXO418-C <Bench>", false},
};

// Every 400th line after the constants opens a macro (248 of them), every 40th is a text
// command (within the smallest image), the rest are constant lines.
std::string generate(const BenchCompiler& c, int lines)
{
    std::string out = std::string(c.module_line) + "\r\n";
    for (int i = 0; i < CONSTANTS && i + 1 < lines; ++i)
        out += "K" + std::to_string(i) + " = " + std::to_string(i * 7) + "\r\n";
    for (int i = CONSTANTS + 1; i < lines; ++i) {
        const int k = i % CONSTANTS;
        if ((i - CONSTANTS) % 400 == 1) {
            const int n = (i - CONSTANTS) / 400;
            out += "MAKRO " + std::to_string(n) +
                   (c.pages ? "[" + std::to_string(n % 16) + "]" : "") + "\r\n";
        } else if (i % 40 == 0) {
            out += "#ZL K" + std::to_string(k) + " & 63, 20, 'Line " + std::to_string(i) + "'\r\n";
        } else {
            out += "K" + std::to_string(k) + " = (K" + std::to_string((k * 7 + 3) % CONSTANTS) +
                   " * 3 + " + std::to_string(i) + ") & $FFFF ; a comment\r\n";
        }
    }
    return out;
}

// A folder of its own with the source main.mc, removed at the end.
struct BenchDir {
    std::filesystem::path path;
    BenchDir(const BenchCompiler& c, int lines)
        : path(std::filesystem::temp_directory_path() /
               ("compile-bench-" + std::string(c.name) + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
        std::ofstream(path / "main.mc", std::ios::binary) << generate(c, lines);
    }
    ~BenchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// One compile of main.mc with the program's own surroundings (console discarded); its errors.
int compile_once(const BenchCompiler& c, const BenchDir& dir)
{
    HostIO io = host_io_system(nullptr);
    io.console_write = [](std::string_view, bool) {};
    io.console_is_terminal = false;
    io.work_dir = dir.path.string();
    CompileContext ctx(c.profile(), io);
    benchmark::DoNotOptimize(compiler_run(ctx, {"main.mc"}));
    return ctx.error_count;
}

double seconds_of(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// start_ms: the time of one iteration; per_limit: the limit over it.
void start_counters(benchmark::State& state, double seconds)
{
    const double ms = 1000.0 * seconds / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["start_ms"] = ms;
    state.counters["per_limit"] = ms > 0 ? START_LIMIT_MS / ms : 0;
}

void BM_CompileLines(benchmark::State& state, const BenchCompiler& c)
{
    BenchDir dir(c, LINES);
    int errors = 0;
    const double from = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
        errors += compile_once(c, dir);
    const double seconds = seconds_of(CLOCK_PROCESS_CPUTIME_ID) - from;
    if (errors)
        state.SkipWithError("the generated source had errors");
    const double rate = seconds > 0 ? double(LINES) * double(state.iterations()) / seconds : 0;
    state.counters["lines_per_s"] = rate;
    state.counters["per_limit"] = rate / LINES_LIMIT;
}

void BM_CompileStart(benchmark::State& state, const BenchCompiler& c)
{
    BenchDir dir(c, 1);
    int errors = 0;
    const double from = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
        errors += compile_once(c, dir);
    const double seconds = seconds_of(CLOCK_PROCESS_CPUTIME_ID) - from;
    if (errors)
        state.SkipWithError("the module line alone had errors");
    start_counters(state, seconds);
}

void BM_ProgramStart(benchmark::State& state, const BenchCompiler& c)
{
    const std::string program =
        (std::filesystem::path(path_program_dir()) / ".." / "bin" / c.program).string();
    if (::access(program.c_str(), X_OK) != 0) {
        state.SkipWithError("the compiler program is not built");
        return;
    }
    BenchDir dir(c, 1);
    const std::string source = (dir.path / "main.mc").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>(source.c_str()), nullptr};
    int failures = 0;
    const double from = seconds_of(CLOCK_MONOTONIC);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
    }
    const double seconds = seconds_of(CLOCK_MONOTONIC) - from;
    posix_spawn_file_actions_destroy(&actions);
    if (failures)
        state.SkipWithError("the compiler program failed");
    start_counters(state, seconds);
}

int register_benchmarks()
{
    for (const BenchCompiler& c : COMPILERS)
        benchmark::RegisterBenchmark((std::string("CompileLines/") + c.name).c_str(),
                                     BM_CompileLines, c)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    for (const BenchCompiler& c : COMPILERS)
        benchmark::RegisterBenchmark((std::string("CompileStart/") + c.name).c_str(),
                                     BM_CompileStart, c)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    for (const BenchCompiler& c : COMPILERS)
        benchmark::RegisterBenchmark((std::string("ProgramStart/") + c.name).c_str(),
                                     BM_ProgramStart, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return 0;
}

const int REGISTERED = register_benchmarks();

}  // namespace
