// Replace All without questions over a 5.2 MB macro file with about 98 000 occurrences, in
// the editor's own document window, and, as the peer, the same replacement done with
// std::string on the file's bytes. Counters: the run's time against the peer's and against
// the two seconds a user may wait, the occurrences replaced and whether the text came out
// the same as the peer's.
#include "lom_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

constexpr double LIMIT_S = 2.0;

// Two lines per occurrence of "#TA", 54 bytes the pair on average: 96 699 occurrences.
std::string bench_source()
{
    std::string s = "; a large macro file\r\nZOLT436-D <Bench>\r\n";
    for (int i = 0; s.size() < 5200000; ++i)
        s += "MAKRO " + std::to_string(i % 1000) + "\r\n  #TA 10,20,\"line " + std::to_string(i) +
             "\" ; shown on top \xC4\r\n";
    return s;
}

std::string peer_replace(std::string text, const std::string& find, const std::string& by)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t at = 0;
    for (size_t hit; (hit = text.find(find, at)) != std::string::npos; at = hit + find.size())
        out.append(text, at, hit - at).append(by);
    out.append(text, at);
    return out;
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ReplaceAll5MB(benchmark::State& state)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    LomFixture fx;
    fx.start();
    const std::string source = bench_source();
    const std::string path = fx.dir.write("big.lmc", source);
    double ours = 0, peer = 0;
    long replaced = 0, same = 1;
    for (auto _ : state) {
        fx.frame->ide_doc_open(path);
        LomDocument* d = fx.frame->active_document();
        d->finish_loading();
        QCoreApplication::processEvents();  // shown
        fx.prompts.dialog_scripts.push_back([](QDialog& dlg) {
            dlg.findChild<QComboBox*>("4010")->setEditText("#TA");
            dlg.findChild<QComboBox*>("4020")->setEditText("#TEXT");
            dlg.findChild<QCheckBox*>("4030")->setChecked(false);
            dlg.findChild<QCheckBox*>("4062")->setChecked(true);
            dlg.findChild<QRadioButton*>("4081")->setChecked(true);
            dlg.findChild<QPushButton*>("4040")->click();
        });
        auto t0 = std::chrono::steady_clock::now();
        fx.frame->ide_command(1340);
        QCoreApplication::processEvents();  // repainted
        const double t = seconds_since(t0);
        state.SetIterationTime(t);
        ours += t;

        state.PauseTiming();
        // The peer's best of a few: it is short enough for the machine's noise to matter.
        std::string want;
        double best = 1e9;
        for (int k = 0; k < 5; ++k) {
            auto p0 = std::chrono::steady_clock::now();
            want = peer_replace(source, "#TA", "#TEXT");
            best = std::min(best, seconds_since(p0));
        }
        peer += best;
        same = same && d->bytes() == want;
        const QString said = fx.prompts.messages.back().text;
        replaced = said.section(' ', 1, 1).toLong();
        d->edit()->document()->setModified(false);
        fx.frame->ide_close_all();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["replaced"] = double(replaced);
    state.counters["same_as_peer"] = double(same);
    state.counters["x_peer"] = ours / peer;
    state.counters["x_limit"] = ours / n / LIMIT_S;
}
BENCHMARK(BM_ReplaceAll5MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
