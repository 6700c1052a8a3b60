// The terminal's panes and display, offscreen:
//
//   PaneAppend        1 M glyph pairs appended to a pane in insertions of 1024 pairs, each
//                     followed by painting the pane. Counters: first_us and last_us (mean cost of
//                     the first and the last 100 insertions) and growth = last / first: the cost of
//                     an insertion must not grow with the pane (about 1).
//   DisplayLatency    a stream at the byte rate of 921 600 baud through a pty, the reader
//                     thread, the logs, the display thread and the queued insertion into the
//                     receive pane: latency_mean_ms and latency_max_ms from the module's write
//                     of a slice to its glyphs standing in the pane (goal below 100 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <fstream>

#include <chrono>
#include <deque>
#include <thread>

#include "glyph_pane.h"
#include "proglink/link_core.h"
#include "support/pty_module.h"
#include "support/term_fixture.h"
#include "term_font.h"
#include "term_window.h"

namespace {

using Clock = std::chrono::steady_clock;

QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_term_panes";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

void BM_PaneAppend(benchmark::State& state)
{
    app();
    for (auto _ : state) {
        GlyphPane pane;
        pane.setPaneFont(QFont(term_font_family(), 14));
        pane.resize(460, 300);
        pane.show();
        std::u16string chunk;
        for (int i = 0; i < 1024; ++i) {
            chunk.push_back(char16_t(0xE300 + (i % 256)));
            chunk.push_back(u' ');
        }
        const int insertions = 1024;  // 1024 x 1024 pairs = 1 M
        std::vector<double> us(static_cast<size_t>(insertions));
        QImage canvas(pane.viewport()->size(), QImage::Format_ARGB32);
        for (int i = 0; i < insertions; ++i) {
            auto t0 = Clock::now();
            pane.append(chunk, Qt::red);
            pane.viewport()->render(&canvas);  // paints the visible rows
            us[size_t(i)] = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        }
        double first = 0, last = 0;
        for (int i = 0; i < 100; ++i) {
            first += us[size_t(i)];
            last += us[size_t(insertions - 1 - i)];
        }
        state.counters["first_us"] = first / 100;
        state.counters["last_us"] = last / 100;
        state.counters["growth"] = last / first;
        state.counters["glyph_pairs"] = double(pane.text().size() / 2);
    }
}
BENCHMARK(BM_PaneAppend)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DisplayLatency(benchmark::State& state)
{
    app();
    const double line_rate = 921600.0 / 10.0;
    const int seconds = 5;
    for (auto _ : state) {
        PtyPair pty;
        PtyTempDir dir;
        // Raw mode from the start: the stored setting.
        std::ofstream(dir / "Zoltterminal.INI", std::ios::binary)
            << "[Settings]\r\nSmallProt=0\r\n";
        Tf_main::Options o;
        o.args = {"-c5", "-b921600"};
        o.settings_path = dir / "Zoltterminal.INI";
        o.port = port_options_on_pty(pty, dir, true, 5);
        LinkPtr link = link_open(dir / "link");
        o.link = link.get();
        o.error_box = [](const QString&, const QString&) {};
        Tf_main w(std::move(o));
        w.show();
        if (!w.connected()) {
            state.SkipWithError("no connection");
            return;
        }
        std::mutex m;
        std::deque<std::pair<size_t, Clock::time_point>> written;  // bytes so far, when
        const size_t total = size_t(line_rate * seconds);
        std::thread module([&] {
            const size_t slice = size_t(line_rate / 100);
            const Bytes data = pattern_bytes(slice);
            ModuleSide side(pty);
            size_t done = 0;
            auto next = Clock::now();
            while (done < total) {
                side.write(data);
                done += slice;
                {
                    std::lock_guard lock(m);
                    written.emplace_back(done, Clock::now());
                }
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
        double sum = 0, worst = 0;
        int samples = 0;
        auto end = Clock::now() + std::chrono::seconds(seconds + 10);
        size_t shown = 0;
        while (shown < total && Clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            shown = w.paneRx()->text().size() / 2;
            auto now = Clock::now();
            std::lock_guard lock(m);
            while (!written.empty() && written.front().first <= shown) {
                double ms =
                    std::chrono::duration<double, std::milli>(now - written.front().second).count();
                sum += ms;
                worst = std::max(worst, ms);
                ++samples;
                written.pop_front();
            }
        }
        module.join();
        w.btn_connectClick_close();
        state.counters["latency_mean_ms"] = samples ? sum / samples : -1;
        state.counters["latency_max_ms"] = worst;
        state.counters["bytes_shown"] = double(shown);
    }
}
BENCHMARK(BM_DisplayLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
