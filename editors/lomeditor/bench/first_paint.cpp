// LomEditor opening a 5.2 MB macro file of 160 000 lines against a 3-line one, each from the
// open command until the document window's text is first painted. The goal: the large file
// at most one second after the small one ("x_goal" = large / (small + 1 s), below 1 meets
// it); "loaded_s" is when the last line of the large file was in. A second figure types a
// character on a far line of the large document, against one frame of 16 ms ("x_frame",
// below 1 meets it).
#include "lom_fixture.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// A macro source of about 5.2 MB in 160 000 lines: macros of display commands, strings,
// numbers and comments.
std::string large_source()
{
    std::string s = "ZOLT436-D <Bench>\r\n; a large macro file\r\n";
    for (int i = 0; s.size() < 5200000 || i % 4 != 0; ++i) {
        switch (i % 4) {
        case 0: s += "MAKRO " + std::to_string(i % 999 + 1) + " ; step\r\n"; break;
        case 1: s += "  #GD 0,0,239," + std::to_string(i % 128) + " ; a line\r\n"; break;
        case 2: s += "  #ZL 10,20,\"text " + std::to_string(i) + "\" ; $1F %101\r\n"; break;
        default: s += "  #MN " + std::to_string(i % 255) + "\r\n"; break;
        }
    }
    return s;
}

// Notes the first paint of a document's text after it was armed.
struct PaintWatch : QObject {
    bool armed = false, painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (armed && event->type() == QEvent::Paint && watched->parent() &&
            watched->parent()->objectName() == "edit")
            painted = true;
        return false;
    }
};

struct Setup {
    LomFixture fx;
    std::string large, small;
    PaintWatch watch;
    Setup()
    {
        fx.start();
        large = fx.dir.write("large.lmc", large_source());
        small = fx.dir.write("small.lmc", "ZOLT436-D <Bench>\r\nMAKRO 1\r\n  #GD 0,0,10,10\r\n");
        qApp->installEventFilter(&watch);
    }
    // Seconds from the open command to the first paint of the text, and (loaded) until the
    // whole text was in.
    double open(const std::string& path, double* loaded = nullptr)
    {
        watch.painted = false;
        watch.armed = true;
        const auto t0 = Clock::now();
        fx.frame->ide_doc_open(path);
        while (!watch.painted && Clock::now() - t0 < std::chrono::seconds(120))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        watch.armed = false;
        LomDocument* d = fx.frame->active_document();
        while (d && d->loading())
            QCoreApplication::processEvents();
        if (loaded)
            *loaded = std::chrono::duration<double>(Clock::now() - t0).count();
        return s;
    }
    void close_all()
    {
        fx.frame->ide_close_all();
        QCoreApplication::processEvents();
    }
};

Setup& setup()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static Setup* s = new Setup;
    return *s;
}

void BM_FirstPaintOfA5MBDocument(benchmark::State& state)
{
    Setup& s = setup();
    double large = 1e9, small = 1e9, loaded = 1e9;
    for (auto _ : state) {
        // Alternated, the best of each kept.
        small = std::min(small, s.open(s.small));
        s.close_all();
        double all = 0;
        large = std::min(large, s.open(s.large, &all));
        loaded = std::min(loaded, all);
        s.close_all();
    }
    state.counters["large_s"] = large;
    state.counters["loaded_s"] = loaded;
    state.counters["small_s"] = small;
    state.counters["x_goal"] = large / (small + 1.0);
}
BENCHMARK(BM_FirstPaintOfA5MBDocument)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_TypingFarDownA5MBDocument(benchmark::State& state)
{
    Setup& s = setup();
    s.fx.frame->ide_doc_open(s.large);
    LomDocument* d = s.fx.frame->active_document();
    while (d->loading())
        QCoreApplication::processEvents();
    QPlainTextEdit* edit = d->edit();
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    QTextCursor c = edit->cursorForPosition(QPoint(4, 4));
    c.movePosition(QTextCursor::EndOfBlock);
    edit->setTextCursor(c);
    double worst = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        edit->insertPlainText("x");
        QCoreApplication::processEvents();  // painted
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        worst = std::max(worst, t);
        state.SetIterationTime(t);
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["x_frame"] = worst / 0.016;
    s.close_all();
}
BENCHMARK(BM_TypingFarDownA5MBDocument)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50);

}  // namespace
