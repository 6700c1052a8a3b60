// wiresend's raw send through a paced line: the module side takes bytes no faster than the
// baud rate allows (a pseudo-terminal ignores rates), so the kernel's buffers push back on
// the sender as a real line would. Reported: the line limit (bytes x 10 / baud) over the
// wall time from the start of the send to the module's last byte; 1.0 is the physical limit.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "support/pty_module.h"
#include "ws_run.h"

namespace {

double now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads from the master at no more than baud / 10 bytes per second.
struct PacedReader {
    int fd;
    int baud;
    size_t want;
    std::atomic<bool> stop{false};
    size_t got = 0;
    double first = 0, last = 0;

    void run()
    {
        uint8_t buf[4096];
        double start = 0;
        while (!stop && got < want) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0)
                continue;
            double t = now_s();
            if (start == 0)
                start = first = t;
            double allowed = (t - start) * baud / 10.0 + 16 - double(got);
            if (allowed < 1) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            ssize_t n = read(fd, buf, size_t(std::min<double>(allowed, sizeof buf)));
            if (n > 0) {
                got += size_t(n);
                last = now_s();
            }
        }
    }
};

void BM_WiresendRawPaced(benchmark::State& state)
{
    const int baud = int(state.range(0));
    const size_t size = size_t(state.range(1));
    PtyTempDir dir;
    std::string path = dir / "bench.DF";
    {
        std::ofstream f(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            f.put(char(i * 13));
    }
    double ratio = 0, wall = 0;
    for (auto _ : state) {
        PtyPair pty;
        PortConfig pc = ws_port_config();
        pc.ports = link_on_pty(WS_LINK, pty, dir).ports;
        WsEnv env;
        env.write = [](std::string_view) {};
        PacedReader reader{pty.master_fd(), baud, size};
        std::thread t([&] { reader.run(); });
        double t0 = now_s();
        int status = ws_run({path, "-c3", "-b" + std::to_string(baud)}, pc, env);
        double deadline = now_s() + 3.0 * double(size) * 10.0 / baud;
        while (reader.got < size && now_s() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        reader.stop = true;
        t.join();
        if (status != WS_EXIT_SENT || reader.got != size)
            return state.SkipWithError("the module did not get the whole file");
        double w = reader.last - t0;
        wall += w;
        ratio += (double(size) * 10.0 / baud) / w;
    }
    state.counters["line_limit_s"] = double(size) * 10.0 / baud;
    state.counters["wall_s"] = wall / double(state.iterations());
    state.counters["share_of_line_limit"] = ratio / double(state.iterations());
}

}  // namespace

// 64 KB raw at 115200 baud in the default blocks of 3 bytes.
BENCHMARK(BM_WiresendRawPaced)
    ->Args({115200, 65536})
    ->Iterations(2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
