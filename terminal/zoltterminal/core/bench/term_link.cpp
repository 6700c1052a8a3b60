// The terminal core against a module on a pseudo-terminal, measured against the line:
//
//   RawStream921600   a stream at the byte rate of 921 600 baud (92 160 bytes/s) from the
//                     module into the logs, through the reader thread and the window's take.
//                     Counters: rate_ratio (bytes logged per second / line rate; 1.0 means the
//                     terminal keeps pace), lost_bytes (must be 0), ring_max (most unread
//                     bytes seen in the ring, of 10239), cpu_percent (of one core, whole
//                     process including the module thread). DMS_BENCH_STREAM_MB sets the
//                     size (10 MB: about 114 s).
//   RawIdle           an open raw port without traffic for 2 s: cpu_percent (goal about 0).
//   SmallIdle         a small-protocol port whose module has nothing, left alone for 3 s:
//                     asks_per_s (the reader's buffer requests a second) and cpu_percent
//                     (whole process, the module thread included); then bytes the module
//                     has at 10 moments, each after the reader has been left alone again:
//                     latency_mean_ms and latency_max_ms from the module having them to the
//                     logs (goal: max below 100 ms).
//   SmallFileSend     a file in the small protocol with 64-byte packets: against a module
//                     paced like a 115 200-baud line (ratio_to_wire: throughput / the wire
//                     limit of 64 data bytes per 68 line bytes), and against an instant
//                     module (the terminal's own ceiling, as a multiple of that limit).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "support/pty_small_module.h"
#include "support/term_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double seconds_since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void BM_RawStream921600(benchmark::State& state)
{
    const char* mb = std::getenv("DMS_BENCH_STREAM_MB");
    const size_t size = size_t((mb ? std::atof(mb) : 10.0) * 1024 * 1024);
    const double line_rate = 921600.0 / 10.0;  // bytes per second
    for (auto _ : state) {
        PtyPair pty;
        PtyTempDir dir;
        Port port(port_options_on_pty(pty, dir, true));
        ReportInbox inbox;
        TermLogs logs;
        std::atomic<int> ring_max{0};
        PortReports reports = inbox.reports();
        auto post = reports.received;
        reports.received = [&, post](int n) {
            int unread = port.RingUnread();
            if (unread > ring_max.load())
                ring_max = unread;
            post(n);
        };
        port.SetReports(reports);
        port.SetSmallProtocol(false);
        if (!port.Open(3, 921600)) {
            state.SkipWithError(port.LastError().c_str());
            return;
        }
        const Bytes data = pattern_bytes(size);
        double cpu0 = cpu_seconds();
        auto start = Clock::now();
        // The module writes every 10 ms what the line carries in 10 ms.
        std::thread module([&] {
            const size_t slice = size_t(line_rate / 100);
            size_t done = 0;
            auto next = Clock::now();
            ModuleSide side(pty);
            while (done < size) {
                size_t n = std::min(slice, size - done);
                side.write(Bytes(data.begin() + long(done), data.begin() + long(done + n)));
                done += n;
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
        inbox.pump_until(
            logs, port, [&] { return logs.data_rx.size() >= size; },
            int(size / line_rate * 1000 * 2 + 10000));
        double took = seconds_since(start);
        double cpu = cpu_seconds() - cpu0;
        module.join();
        port.Close();
        size_t same = 0;
        while (same < logs.data_rx.size() && same < size && logs.data_rx[same] == data[same])
            ++same;
        state.counters["rate_ratio"] = double(logs.data_rx.size()) / took / line_rate;
        state.counters["lost_bytes"] = double(size - same);
        state.counters["ring_max"] = ring_max.load();
        state.counters["cpu_percent"] = 100.0 * cpu / took;
        state.counters["seconds"] = took;
    }
}
BENCHMARK(BM_RawStream921600)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RawIdle(benchmark::State& state)
{
    for (auto _ : state) {
        PtyPair pty;
        PtyTempDir dir;
        Port port(port_options_on_pty(pty, dir, true));
        port.SetSmallProtocol(false);
        if (!port.Open(3, 921600)) {
            state.SkipWithError(port.LastError().c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        double cpu0 = cpu_seconds();
        auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        state.counters["cpu_percent"] = 100.0 * (cpu_seconds() - cpu0) / seconds_since(start);
    }
}
BENCHMARK(BM_RawIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SmallIdle(benchmark::State& state)
{
    const Bytes ask = hex("12 01 53 66");
    for (auto _ : state) {
        PtyPair pty;
        PtyTempDir dir;
        SmallModule module(pty);
        ReportInbox inbox;
        TermLogs logs;
        Port port(port_options_on_pty(pty, dir, true));
        port.SetReports(inbox.reports());
        if (!port.Open(3, 115200)) {
            state.SkipWithError(port.LastError().c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // left alone
        const int asked0 = module.frames_seen(ask);
        double cpu0 = cpu_seconds();
        auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double idle = seconds_since(start);
        state.counters["cpu_percent"] = 100.0 * (cpu_seconds() - cpu0) / idle;
        state.counters["asks_per_s"] = (module.frames_seen(ask) - asked0) / idle;

        std::mt19937 random(7);
        std::uniform_int_distribution<int> apart(ASK_IDLE_AFTER_MS + 100, ASK_IDLE_AFTER_MS + 500);
        double sum = 0, most = 0;
        constexpr int ROUNDS = 10;
        for (int i = 0; i < ROUNDS; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(apart(random)));
            const size_t want = logs.data_rx.size() + 1;
            auto at = Clock::now();
            module.queue_output({uint8_t('a' + i)});
            if (!inbox.pump_until(logs, port, [&] { return logs.data_rx.size() >= want; })) {
                state.SkipWithError("the module's byte did not arrive");
                return;
            }
            const double ms = seconds_since(at) * 1000;
            sum += ms;
            most = std::max(most, ms);
        }
        state.counters["latency_mean_ms"] = sum / ROUNDS;
        state.counters["latency_max_ms"] = most;
        port.Close();
    }
}
BENCHMARK(BM_SmallIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// range(0): the module's line rate (0: instant); range(1): the file's size.
void BM_SmallFileSend(benchmark::State& state)
{
    const int rate = int(state.range(0));
    const size_t size = size_t(state.range(1));
    const double wire_limit = 115200.0 / 10.0 * 64.0 / 68.0;  // data bytes per second
    for (auto _ : state) {
        PtyPair pty;
        PtyTempDir dir;
        SmallModule module(pty);
        module.set_line_rate(rate);
        module.set_packet_size(64);
        Port port(port_options_on_pty(pty, dir, true));
        ReportInbox inbox;
        TermLogs logs;
        port.SetReports(inbox.reports());
        if (!port.Open(3, 115200)) {
            state.SkipWithError(port.LastError().c_str());
            return;
        }
        const Bytes file = pattern_bytes(size);
        auto start = Clock::now();
        uint64_t ticket = logs_queue_send(logs, port, file.data(), file.size());
        bool done = inbox.pump_until(
            logs, port,
            [&] {
                for (const SendReport& r : inbox.sent)
                    if (r.finished && r.covers(ticket))
                        return true;
                return false;
            },
            600000);
        double took = seconds_since(start);
        port.Close();
        if (!done || module.data() != file) {
            state.SkipWithError("the file did not arrive whole");
            return;
        }
        state.counters["bytes_per_second"] = double(size) / took;
        state.counters["ratio_to_wire"] = double(size) / took / wire_limit;
        state.SetBytesProcessed(int64_t(size));
    }
}
BENCHMARK(BM_SmallFileSend)
    ->Args({115200, 64 * 1024})
    ->Args({0, 1024 * 1024})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
