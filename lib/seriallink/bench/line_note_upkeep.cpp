// What keeping the line's note costs a send: 1 MiB of an upload-like stream (head commands, a
// '#' command and write records of 512 bytes; stream 0), or of one '#' command whose number runs
// to the stream's end (stream 1: the note's reading must not grow with a command's length), sent
// through the module link's paced send on a pseudo-terminal whose far end reads at once (and, in
// the small protocol, acknowledges every frame at once), in the small protocol (frames of 255
// bytes, no room asked) and raw (chunks of 8 bytes, as the programmers send). Each iteration
// sends the stream twice on the same port:
// once without the note (module_link_send_paced) and once with it (module_link_send_outcome,
// whose tally keeps the note). The counters: the sending thread's CPU time per byte of each,
// their ratio (the note's file writes included), and where the processor counts them, its
// user-space instructions per byte and their ratio.
//
// Where the processor's counters cannot be read (a virtual machine), count the instructions
// with callgrind, both sends of one run side by side (inclusive cost of the two functions):
//   valgrind --tool=callgrind --callgrind-out-file=cg.out
//     '--toggle-collect=module_link_send_paced*' '--toggle-collect=module_link_send_outcome*'
//     build/bench/bench_line_note_upkeep --benchmark_filter=BM_NoteUpkeep/1/0/
//     --benchmark_min_time=0
// (one command line; BM_NoteUpkeep/1/ is the small protocol, BM_NoteUpkeep/0/ raw; the second
// number the stream)
//   callgrind_annotate --inclusive=yes cg.out | grep -E 'module_link_send_(paced|outcome)'
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <linux/perf_event.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_pty.h"
#include "seriallink/com_link.h"
#include "seriallink/module_link.h"
#include "seriallink/proto_frame.h"

namespace {

constexpr size_t STREAM_BYTES = 1 << 20;
constexpr size_t RECORD_BYTES = 512;
constexpr int SMALL_CHUNK = 255;
constexpr int RAW_CHUNK = 8;

// Head commands, a '#' command with numbers, then a write record, over and over.
std::vector<uint8_t> upload_stream()
{
    std::vector<uint8_t> s;
    s.reserve(STREAM_BYTES);
    for (uint32_t address = 0; s.size() < STREAM_BYTES; address += RECORD_BYTES) {
        const uint8_t head[] = {0x1B, 'B', 'A', 1, uint8_t(address / RECORD_BYTES)};
        s.insert(s.end(), std::begin(head), std::end(head));
        const char hash[] = "#TP3,$12AB;";
        s.insert(s.end(), hash, hash + sizeof hash - 1);
        const uint8_t record[] = {0x1B,
                                  '&',
                                  'E',
                                  uint8_t(address),
                                  uint8_t(address >> 8),
                                  uint8_t(RECORD_BYTES),
                                  uint8_t(RECORD_BYTES >> 8),
                                  'W'};
        s.insert(s.end(), std::begin(record), std::end(record));
        for (size_t i = 0; i < RECORD_BYTES; ++i)
            s.push_back(i % 3 == 0 ? 0x1B : i % 3 == 1 ? '#' : uint8_t(i));
    }
    s.resize(STREAM_BYTES);
    return s;
}

// One '#' command: a wait whose digits run to the stream's end.
std::vector<uint8_t> long_command_stream()
{
    std::vector<uint8_t> s = {'#', 'X'};
    for (size_t i = 0; s.size() < STREAM_BYTES; ++i)
        s.push_back(uint8_t('0' + i % 10));
    return s;
}

// The far end of the line: reads what comes at once; in the small protocol it acknowledges
// each frame.
struct FastModule {
    BenchPty line;
    std::atomic<bool> framed{false};
    std::atomic<bool> stop{false};
    std::thread thread;

    FastModule()
    {
        thread = std::thread([this] { run(); });
    }
    ~FastModule()
    {
        stop = true;
        thread.join();
    }
    void run()
    {
        size_t frame_left = 0;  // bytes of the frame in hand still to come
        int head = 0;           // bytes of its head read (type, length)
        std::vector<uint8_t> buf(65536);
        while (!stop) {
            pollfd p{line.master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t got = read(line.master, buf.data(), buf.size());
            if (got <= 0 || !framed)
                continue;
            for (ssize_t i = 0; i < got; ++i) {
                if (head < 2) {
                    if (++head == 2)
                        frame_left = size_t(buf[size_t(i)]) + 1;  // data and sum
                    continue;
                }
                if (--frame_left == 0) {
                    head = 0;
                    const uint8_t ack = SP_ACK;
                    (void)!write(line.master, &ack, 1);
                }
            }
        }
    }
};

// The user-space instructions of the calling thread, where the processor counts them.
class ThreadInstructions {
public:
    ThreadInstructions()
    {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~ThreadInstructions()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    ThreadInstructions(const ThreadInstructions&) = delete;
    ThreadInstructions& operator=(const ThreadInstructions&) = delete;
    bool counts() const { return fd_ >= 0; }
    uint64_t now() const
    {
        uint64_t n = 0;
        if (fd_ < 0 || read(fd_, &n, sizeof n) != ssize_t(sizeof n))
            return 0;
        return n;
    }

private:
    int fd_ = -1;
};

double thread_cpu_s()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Cost {
    double cpu_s = 0;
    uint64_t instructions = 0;
};

template <typename F> void measure(Cost& cost, const ThreadInstructions& counter, F&& send)
{
    const double cpu = thread_cpu_s();
    const uint64_t ins = counter.now();
    send();
    cost.instructions += counter.now() - ins;
    cost.cpu_s += thread_cpu_s() - cpu;
}

// Arg 0: the port's protocol (PROTOCOL_RAW or PROTOCOL_SMALL); arg 1: the stream (0: upload-like,
// 1: one long '#' command).
void BM_NoteUpkeep(benchmark::State& state)
{
    const int protocol = int(state.range(0));
    const bool small = protocol == PROTOCOL_SMALL;
    const bool long_command = state.range(1) == 1;
    state.SetLabel(std::string(small ? "small protocol" : "raw") +
                   (long_command ? ", one long '#' command" : ", upload"));
    FastModule module;
    module.framed = small;
    std::string dir = (std::filesystem::temp_directory_path() / "dms-bench-XXXXXX").string();
    if (!mkdtemp(dir.data()))
        return state.SkipWithError("no temporary directory");
    PortConfig pc = port_config_make({.handshake = 0, .block_size = RAW_CHUNK});
    pc.ports.sys_root = dir + "/none";
    pc.ports.table_file = dir + "/ports.ini";
    pc.ports.notes_dir = dir + "/lines";
    pc.ports.use_environment = false;
    pc.ports.overrides[3] = module.line.slave;
    if (!com_open(pc, 3, 115200)) {
        std::filesystem::remove_all(dir);
        return state.SkipWithError("cannot open the pty");
    }
    pc.protocol = protocol;
    ModuleLink ml{.pc = &pc};
    const std::vector<uint8_t> stream = long_command ? long_command_stream() : upload_stream();
    PacedSendOptions opt;
    opt.chunk = small ? SMALL_CHUNK : RAW_CHUNK;
    opt.room = PacedRoom::NONE;
    opt.fill_limit = RECORD_BYTES;

    const ThreadInstructions counter;
    Cost plain, noted;
    for (auto _ : state) {
        measure(plain, counter, [&] {
            if (module_link_send_paced(ml, stream, opt) != long(stream.size()))
                state.SkipWithError("the plain send did not go");
        });
        measure(noted, counter, [&] {
            if (!module_link_send_outcome(ml, stream, opt).done())
                state.SkipWithError("the noted send did not go");
        });
    }
    const double bytes = double(state.iterations()) * double(stream.size());
    state.counters["plain_ns/B"] = plain.cpu_s * 1e9 / bytes;
    state.counters["noted_ns/B"] = noted.cpu_s * 1e9 / bytes;
    state.counters["cpu_ratio"] = plain.cpu_s > 0 ? noted.cpu_s / plain.cpu_s : 0;
    if (counter.counts() && plain.instructions > 0) {
        state.counters["plain_ins/B"] = double(plain.instructions) / bytes;
        state.counters["noted_ins/B"] = double(noted.instructions) / bytes;
        state.counters["ins_ratio"] = double(noted.instructions) / double(plain.instructions);
    }
    state.SetBytesProcessed(int64_t(2 * bytes));
    com_close(pc);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NoteUpkeep)
    ->Args({PROTOCOL_SMALL, 0})
    ->Args({PROTOCOL_RAW, 0})
    ->Args({PROTOCOL_SMALL, 1})
    ->Args({PROTOCOL_RAW, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
