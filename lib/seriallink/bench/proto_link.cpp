// Frame building, the CRC, and whole small-protocol exchanges over a pseudo-terminal with a
// module thread that acknowledges at once (the host's own cost per frame; a real line adds
// the bytes' time on the wire and the adapter's latency).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench_pty.h"
#include "seriallink/com_link.h"
#include "platform/crc16.h"
#include "seriallink/proto_link.h"

namespace {

// Times small_frame_build alone: the payload and the output buffer are made once before the loop,
// so no allocation falls into the measured time.
void BM_SmallFrameBuild(benchmark::State& state)
{
    std::vector<uint8_t> data(size_t(state.range(0)), 0x5A);
    std::array<uint8_t, SP_FRAME_MAX> out{};
    for (auto _ : state)
        benchmark::DoNotOptimize(small_frame_build(SP_DC1, data, out));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SmallFrameBuild)->Arg(16)->Arg(255);

void BM_Crc16(benchmark::State& state)
{
    std::vector<uint8_t> data(size_t(state.range(0)), 0xA5);
    for (auto _ : state) {
        // The register starts afresh in each pass, so every iteration runs the same CRC over the
        // same bytes.
        uint16_t reg = 0xFFFF;
        crc16_feed(reg, data);
        benchmark::DoNotOptimize(reg);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc16)->Arg(2042);

// A module on the master side of a pty: answers every small frame with SP_ACK.
struct AckingModule {
    // Declared before the thread, so the pty is open before run() starts and outlives it.
    BenchPty line;
    std::atomic<bool> stop{false};
    std::thread thread;

    AckingModule()
    {
        thread = std::thread([this] { run(); });
    }
    // Sets the flag before joining: run() tests it once per turn, so the join waits for little
    // more than one poll time-out of 20 ms.
    ~AckingModule()
    {
        stop = true;
        thread.join();
    }
    void run()
    {
        std::vector<uint8_t> pending;
        while (!stop) {
            pollfd p{line.master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            uint8_t buf[512];
            ssize_t got = read(line.master, buf, sizeof buf);
            if (got <= 0)
                continue;
            pending.insert(pending.end(), buf, buf + got);
            // A frame is type, length, data and one sum byte, so 64 data bytes make 67 in all. Two
            // bytes must be there before the length can be read. A partial frame stays in pending
            // for the next read, and several frames from one read get one acknowledge each. The
            // sum is not checked.
            while (pending.size() >= 2 && pending.size() >= size_t(pending[1]) + 3) {
                pending.erase(pending.begin(), pending.begin() + pending[1] + 3);
                const uint8_t ack = SP_ACK;
                (void)!write(line.master, &ack, 1);
            }
        }
    }
};

void BM_SmallSendRoundTrip(benchmark::State& state)
{
    // Made first and so destroyed last: the answering thread still runs while com_close works on
    // the slave side.
    AckingModule module;
    std::string dir = (std::filesystem::temp_directory_path() / "dms-bench-XXXXXX").string();
    if (!mkdtemp(dir.data()))
        return state.SkipWithError("no temporary directory");
    PortConfig pc = port_config_make({.timing = {.ack_wait = 300}});
    // The root and the table file do not exist and the environment is ignored, so the machine's
    // own ports cannot change the result; only the override for port 3 leads anywhere.
    pc.ports.sys_root = dir + "/none";
    pc.ports.table_file = dir + "/ports.ini";
    pc.ports.use_environment = false;
    pc.ports.overrides[3] = module.line.slave;
    // A pseudo-terminal has no CTS line, so writes must not wait for one.
    pc.handshake = 0;
    pc.protocol = PROTOCOL_SMALL;
    if (!com_open(pc, 3, 115200))
        return state.SkipWithError("cannot open the pty");
    std::vector<uint8_t> data(size_t(state.range(0)), 0x42);
    for (auto _ : state)
        if (!proto_send_data(pc, data))
            state.SkipWithError("not acknowledged");
    state.SetItemsProcessed(state.iterations());
    com_close(pc);
    std::filesystem::remove_all(dir);
}
// Real time, because the sending thread sleeps while the module thread answers and its CPU time
// would leave that wait out.
BENCHMARK(BM_SmallSendRoundTrip)->Arg(64)->Arg(255)->UseRealTime();

}  // namespace
