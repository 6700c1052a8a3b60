// Cost of the program link between two programs (here two links of one process, the
// receiver served by its own thread): posts, batches as a text goes out, and send/reply;
// then the same send/reply while other programs misbehave (the property the availability
// tests check, here as figures: compare with BM_SendReply).
#include "proglink/link_core.h"
#include "proglink/link_registry.h"
#include "proglink/link_wire.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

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
        server.join();
        sender.reset();
        receiver.reset();
        std::filesystem::remove_all(dir);
    }
    void drain(uint64_t expected)
    {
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
    for (auto _ : state)
        benchmark::DoNotOptimize(link_send(*p.sender, p.target, 1044, i++, 0));
    state.SetItemsProcessed(int64_t(i));
}
BENCHMARK(BM_SendReply);

// ---- a well-behaved sender beside misbehaving ones; compare with BM_SendReply above -------

// Opens n connections to the receiver as a program would that asks and never reads the
// answers: each writes `sends` requests at once.
std::vector<int> stuck_peers(const Pair& p, int n, int sends)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < sends; ++i) {
        LinkFrame f;
        f.kind = LINK_SEND;
        f.seq = uint32_t(i + 1);
        f.msg = 1044;
        link_frame_encode(f, bytes);
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = link_endpoint_file(p.dir, p.target, "sock");
    std::memcpy(addr.sun_path, path.c_str(), std::min(path.size() + 1, sizeof addr.sun_path - 1));
    std::vector<int> fds;
    for (int i = 0; i < n; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            if (fd >= 0)
                close(fd);
            break;
        }
        (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);  // what fits
        fds.push_back(fd);
    }
    return fds;
}

// The first answer after n peers have left a pile of requests they will never read the
// answers of (the receiver works through what they sent while it answers us).
void BM_FirstAnswerBesideStuckPeers(benchmark::State& state)
{
    Pair p;
    uint32_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> fds = stuck_peers(p, int(state.range(0)), 20000);
        state.ResumeTiming();
        benchmark::DoNotOptimize(link_send(*p.sender, p.target, 1044, i++, 0, 60000));
        state.PauseTiming();
        for (int fd : fds)
            close(fd);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(i));
}
BENCHMARK(BM_FirstAnswerBesideStuckPeers)->Arg(40)->Arg(150)->Iterations(20)->UseRealTime();

// Sends while another program floods the receiver with posts.
void BM_SendReplyDuringAFlood(benchmark::State& state)
{
    Pair p;
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        LinkPtr link = link_open(p.dir);
        std::vector<LinkPost> batch(64, LinkPost{1025, 0, 0});
        while (!stop && link && link_post_batch(*link, p.target, batch)) {
        }
    });
    uint32_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(link_send(*p.sender, p.target, 1044, i++, 0, 60000));
    stop = true;
    flood.join();
    state.SetItemsProcessed(int64_t(i));
}
BENCHMARK(BM_SendReplyDuringAFlood)->UseRealTime();

}  // namespace
