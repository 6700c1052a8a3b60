// Opening and showing a 5 MB macro file, and saving it, in the editor's own document window.
#include "lom_fixture.h"

#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

// Adds whole pairs of lines until the size is reached, so the text ends on a line break and
// exceeds the size by less than one pair.
std::string big_source(size_t bytes)
{
    std::string s = "; a large macro file\r\nZOLT436-D <Bench>\r\n";
    for (int i = 0; s.size() < bytes; ++i)
        s += "MAKRO " + std::to_string(i % 1000) + "\r\n  #TA 10,20,\"line " + std::to_string(i) +
             " of the macro\" ; text \xC4\xD6\xDC\r\n";
    return s;
}

struct Setup {
    LomFixture fx;
    std::string path;
    Setup()
    {
        fx.start();
        path = fx.dir.write("big.lmc", big_source(5u << 20));
    }
};

Setup& setup()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Built at the first call and shared by the benchmarks here, so the big file is written once.
    // It is never deleted, so its destructor does not run at program exit.
    static Setup* s = new Setup;
    return *s;
}

void BM_Open5MB(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        s.fx.frame->ide_doc_open(s.path);
        // Inside the timed span, so that the events the opening has queued count as part of it.
        QCoreApplication::processEvents();  // shown
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        // Closing is left out of the measure; the manual time was already set above.
        state.PauseTiming();
        s.fx.frame->ide_close_all();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Uses the nominal 5 242 880 bytes per round; the file is larger by less than one pair of
    // lines.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(5u << 20));
}
BENCHMARK(BM_Open5MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Save5MB(benchmark::State& state)
{
    Setup& s = setup();
    // Opened once outside the loop, so the rounds time the saving alone.
    s.fx.frame->ide_doc_open(s.path);
    LomDocument* d = s.fx.frame->active_document();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bool ok = s.fx.frame->ide_doc_save(d);
        auto t1 = std::chrono::steady_clock::now();
        if (!ok)
            state.SkipWithError("save failed");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(5u << 20));
}
BENCHMARK(BM_Save5MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One typed character in a 5 MB document that names no family: the editor's bookkeeping
// after every change (family, enabled commands) must not scan the whole text.
void BM_TypeIn5MBWithoutFamily(benchmark::State& state)
{
    Setup& s = setup();
    std::string plain = big_source(5u << 20);
    // Nine characters replace nine, so the size stays the same while the name disappears behind a
    // semicolon. The name must stay in big_source's header: without it find gives npos and replace
    // throws.
    plain.replace(plain.find("ZOLT436-D"), 9, ";OLT436-D");
    s.fx.frame->ide_doc_open(s.fx.dir.write("plain.lmc", plain));
    LomDocument* d = s.fx.frame->active_document();
    // Typing at the far end puts the whole text before the caret.
    d->edit()->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // No events are processed before t1, so this times the insertion and what it calls
        // directly, not a later repaint.
        d->edit()->insertPlainText("x");
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_TypeIn5MBWithoutFamily)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

}  // namespace
