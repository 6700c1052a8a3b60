// Pixterm's main loop connected to a silent port: the CPU time of its passes as a share of
// the wall time (left alone, a pass waits up to TERM_IDLE_PASS_MS for a byte or a key; the
// goal is at most 0.2 %). scripts/idle-cpu.sh (pixterm-sim, pixterm-com) measures the program
// on a simulator, under an X server as a user runs it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "seriallink/com_link.h"
#include "support/pty_module.h"
#include "term_loop.h"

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

void BM_PixtermIdle(benchmark::State& state)
{
    PtyPair pty;
    PtyTempDir dir;
    Term t;
    t.pc = link_on_pty(TERM_LINK, pty, dir);
    t.pc.handshake = 0;
    t.tl.port = 3;
    t.tl.baud = 115200;
    if (!com_open(t.pc, 3, 115200))
        return state.SkipWithError("cannot open the pty");
    double cpu = 0, wall = 0;
    long passes = 0;
    for (auto _ : state) {
        double c0 = thread_cpu_s(), t0 = now_s();
        while (now_s() - t0 < 10.0) {
            term_pass(t);
            ++passes;
        }
        cpu += thread_cpu_s() - c0;
        wall += now_s() - t0;
    }
    com_close(t.pc);
    state.counters["cpu_pct_of_wall"] = 100.0 * cpu / wall;
    state.counters["passes_per_s"] = double(passes) / wall;
}

}  // namespace

BENCHMARK(BM_PixtermIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
