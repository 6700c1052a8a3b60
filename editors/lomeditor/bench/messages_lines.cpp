// 10 000 compiler lines arriving over the program link: into the editor's messages window,
// and, as the ceiling, into an endpoint that only puts the texts together. Counters: lines
// per second, and the lines lost (must be 0).
#include "lom_fixture.h"

#include "applink/pipe_post.h"
#include "applink/pipe_text.h"

#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Shared by the sender and both receivers: the loops that wait for the lines and the rates are
// worked out from it, so they change together.
constexpr int LINES = 10000;

std::string line_text(int i)
{
    return "--->LINE " + std::to_string(i) +
           ": Unknown Command ! in a report line of typical length\r\n";
}

// Posts the lines from a program of its own (a thread with its own link).
std::thread poster(const std::string& link_dir, uint32_t target)
{
    // Captures by copy, because the caller's directory string is a temporary that is gone while
    // the thread still runs.
    return std::thread([link_dir, target] {
        // The link is opened inside the thread, so the sender never shares a link object with the
        // receiver.
        LinkPtr link = link_open(link_dir);
        link_create(*link, "Compiler", "compiler", nullptr);
        for (int i = 0; i < LINES; ++i)
            pipe_post_line(*link, target, line_text(i));
    });
}

void BM_LinesIntoMessagesWindow(benchmark::State& state)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    LomFixture fx;
    fx.start();
    long lost = 0;
    for (auto _ : state) {
        // Opened before the clock starts, so that building the window is not counted.
        fx.frame->ide_open_messages();
        LomMessages* m = fx.frame->messages();
        auto t0 = std::chrono::steady_clock::now();
        std::thread t = poster(fx.dir / "link", fx.frame->link_handle());
        // Waits for 10 001 entries, one more than the lines posted; the loss below is counted
        // against the same number.
        lom_pump_until([&] { return m->model().lines.size() >= size_t(LINES) + 1; }, 60000);
        auto t1 = std::chrono::steady_clock::now();
        // Joined after t1, so the thread's winding down is not timed; a std::thread destroyed
        // unjoined would end the program.
        t.join();
        // Both sides are made signed first, so a surplus gives a negative number instead of
        // wrapping. With 9 990 entries this adds 11.
        lost += long(LINES + 1) - long(m->model().lines.size());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // Three rounds make 30 000 lines, which kIsRate divides by the summed manual times.
    state.counters["lines_per_s"] =
        benchmark::Counter(double(LINES) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lost"] = double(lost);
}
BENCHMARK(BM_LinesIntoMessagesWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_LinesIntoBareEndpoint(benchmark::State& state)
{
    LomTempDir dir;
    LinkPtr link = link_open(dir / "link");
    PipeTextAssembler texts(65535);
    long got = 0;
    uint32_t me = link_create(*link, "Counter", "counter", [&](const LinkMessage& m) {
        PipeText t;
        // Only a completed text counts; other results of the feed leave the count alone.
        if (pipe_text_feed(texts, m, t) == PipeFeed::TEXT)
            ++got;
        return 0;
    });
    for (auto _ : state) {
        // Reset before the sender starts, so no early line is wiped from the count.
        got = 0;
        auto t0 = std::chrono::steady_clock::now();
        std::thread t = poster(dir / "link", me);
        while (got < LINES)
            link_pump(*link, 5);
        auto t1 = std::chrono::steady_clock::now();
        t.join();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(double(LINES) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LinesIntoBareEndpoint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
