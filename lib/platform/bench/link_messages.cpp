// Cost of the program link between two programs (here two links of one process, the
// receiver served by its own thread): posts, batches as a text goes out, and send/reply.
#include "platform/link_core.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Both links open the same folder. The server thread pumps the receiver while the benchmark's own
// thread sends, and the atomics carry the count and the stop request between them.
struct Pair {
    std::string dir;
    LinkPtr receiver, sender;
    uint32_t target = 0;
    std::atomic<uint64_t> received{0};
    std::atomic<bool> stop{false};
    std::thread server;

    Pair()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "link-bench-XXXXXX").string();
        dir = mkdtemp(tmpl.data()) ? tmpl : "";
        receiver = link_open(dir);
        sender = link_open(dir);
        target = link_create(*receiver, "Bench", "bench", [this](const LinkMessage& m) {
            received.fetch_add(1, std::memory_order_relaxed);
            return int32_t(m.wparam + 1);
        });
        server = std::thread([this] {
            while (!stop)
                link_pump(*receiver, 1);
        });
    }
    ~Pair()
    {
        stop = true;
        // The join comes before the resets because the thread still uses *receiver; the folder
        // goes last, once both pointers are reset.
        server.join();
        sender.reset();
        receiver.reset();
        std::filesystem::remove_all(dir);
    }
    void drain(uint64_t expected)
    {
        // There is no time limit here, so expected must not exceed the messages that really
        // arrive.
        while (received.load() < expected)
            std::this_thread::yield();
    }
};

void BM_Post(benchmark::State& state)
{
    Pair p;
    uint64_t sent = 0;
    for (auto _ : state) {
        link_post(*p.sender, p.target, 1025, uint32_t(sent), 0);
        ++sent;
    }
    // Stands after the timed loop, so the measured time covers the posting and not this final
    // wait.
    p.drain(sent);
    state.SetItemsProcessed(int64_t(sent));
}
BENCHMARK(BM_Post);

void BM_PostBatch(benchmark::State& state)
{
    Pair p;
    std::vector<LinkPost> batch(size_t(state.range(0)), LinkPost{1035, 0x4241, 0x46454443});
    uint64_t sent = 0;
    for (auto _ : state) {
        link_post_batch(*p.sender, p.target, batch);
        // Counts messages, not batches: three rounds of 45 make drain wait for 135.
        sent += batch.size();
    }
    p.drain(sent);
    state.SetItemsProcessed(int64_t(sent));
}
BENCHMARK(BM_PostBatch)->Arg(45)->Arg(2000);  // a 256-character path; 12 KB of module input

void BM_SendReply(benchmark::State& state)
{
    Pair p;
    uint32_t i = 0;
    // The counter i doubles as the changing argument; DoNotOptimize keeps the compiler from
    // dropping the unused result.
    for (auto _ : state)
        benchmark::DoNotOptimize(link_send(*p.sender, p.target, 1044, i++, 0));
    state.SetItemsProcessed(int64_t(i));
}
BENCHMARK(BM_SendReply);

}  // namespace
