// A compiler programming a simulator, the way a user tries a project on the simulator before a
// real module: two pseudo-terminals joined by a relay thread (a null-modem cable), the
// simulator program (offscreen) in its default protocol answering at 115200 on one as its
// COM5, the compiler's programmer with its own waits on the other as COM3. Three pairs: the
// Zolt compiler and the Zolt436-D (small protocol, rates scanned), the LOM compiler and the
// LOM436-D (raw, the rate 115200 given as in "COM3 115200"), the LOM450 compiler and the
// LOM450-E (raw, rates scanned); each upload file is 40 to 50 KB.
//
// Reported: the programming run's wall time as a multiple of what no run can go below, the
// line time of the upload file's bytes at 115200 (8N1: baud / 10 bytes a second) and the
// fixed waits of the model's sequence toward the module (after the first frame, the rate
// switch and the probe, the small protocol's requests, the write-protect test's write, the
// pause before the port closes), which a programmer keeps whole; goal: at most 1.2. Apart, the
// time until the progress shows the first piece sent: the connect and identify phase.
//
// Needs the release build's programs (build/bin/<model> beside build/bench).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "applink/app_window.h"
#include "frontend/compile_driver.h"
#include "frontend/host_io.h"
#include "frontend/prog_upload.h"
#include "lom/lom_profile.h"
#include "lom/lom_prog.h"
#include "lom450/lom450_profile.h"
#include "lom450/lom450_prog.h"
#include "platform/process.h"
#include "proglink/link_core.h"
#include "pty_module.h"
#include "zolt/zolt_profile.h"
#include "zolt/zolt_prog.h"

namespace fs = std::filesystem;

namespace {

constexpr int RATE = 115200;

double now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Copies what either master receives to the other until it ends.
class Relay {
public:
    Relay(PtyPair& a, PtyPair& b) : thread_([this, &a, &b] { run(a.master_fd(), b.master_fd()); })
    {
    }
    ~Relay()
    {
        stop_ = true;
        thread_.join();
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

private:
    void run(int a, int b)
    {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        uint8_t buf[4096];
        while (!stop_) {
            if (poll(fds, 2, 20) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                const ssize_t n = read(fds[i].fd, buf, sizeof buf);
                // A side that takes no more (its reader holds back) is waited for: a cable
                // loses nothing.
                for (ssize_t at = 0; n > 0 && at < n && !stop_;) {
                    const ssize_t w = write(fds[1 - i].fd, buf + at, size_t(n - at));
                    if (w > 0) {
                        at += w;
                    } else if (errno == EAGAIN || errno == EINTR) {
                        pollfd out = {fds[1 - i].fd, POLLOUT, 0};
                        poll(&out, 1, 20);
                    } else {
                        break;
                    }
                }
            }
        }
    }
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A started program, ended at the end of the scope when it is still running.
struct Child {
    pid_t pid = -1;
    ~Child()
    {
        if (pid > 0 && proc_wait(pid, 0) == PROC_STILL_RUNNING) {
            kill(pid, SIGKILL);
            proc_wait(pid, 5000);
        }
    }
};

std::string read_file(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

bool write_file(const std::string& path, const std::string& text)
{
    std::string error;
    return host_write_file(
        path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

// Bytes of no pattern a module would compress or skip.
std::string data_bytes(size_t n)
{
    std::string data(n, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char('A' + (i * 7 + (i >> 9)) % 26);
    return data;
}

void put_le(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(char(v >> (8 * i)));
}

// A 1-bit BMP file of w x h dots in a pattern.
std::string bmp_1bit(int w, int h)
{
    const uint32_t stride = uint32_t((w + 31) / 32 * 4), offset = 14 + 40 + 8;
    std::string s = "BM";
    put_le(s, offset + stride * uint32_t(h), 4);
    put_le(s, 0, 4);
    put_le(s, offset, 4);
    for (uint32_t v : {40u, uint32_t(w), uint32_t(h)})
        put_le(s, v, 4);
    put_le(s, 1, 2);
    put_le(s, 1, 2);
    for (uint32_t v : {0u, stride * uint32_t(h), 2835u, 2835u, 2u, 2u})
        put_le(s, v, 4);
    s += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
    for (int y = 0; y < h; ++y)
        for (uint32_t x = 0; x < stride; ++x)
            s.push_back(char((x * 37 + uint32_t(y) * 11) & 0xFF));
    return s;
}

// One compiler and its simulator.
struct Pair {
    const char* model;  // the simulator program and its window class
    const char* settings;
    size_t image_bytes;  // its memory: the empty image file
    const CompilerProfile& (*profile)();
    const ProgrammerProfile& (*programmer)();
    int rate;  // the rate the source gives (0: scanned)
    // Writes the project into dir; the source's name.
    std::string (*project)(const std::string& dir);
    const char* upload;
    // The fixed waits of this pair's sequence in ms: the module found at the first rate
    // tried, no rate change, no verify.
    int (*waits_ms)(const ProgrammerProfile& prog);
};

// The waits of a run in the small protocol: after the first frame, after switching the rate
// and after the probe; before and after 'C' 255 and before the identification's answer; the
// two size reads; the write-protect test's read, write and read-back; the close.
int small_waits_ms(const ProgrammerProfile& prog)
{
    const ProgTiming& t = prog.timing;
    return (t.first_frame_wait + t.switch_wait + t.probe_flush + 3 * t.small_wait +
            2 * t.size_small_wait + 2 * t.protect_small_wait + t.protect_write_wait) *
               10 +
           prog.link.com.close_pause_ms;
}

// The waits of a raw run: after the first frame, after switching the rate and after the
// probe; the write-protect test's write; the close.
int raw_waits_ms(const ProgrammerProfile& prog)
{
    const ProgTiming& t = prog.timing;
    return (t.first_frame_wait + t.switch_wait + t.probe_flush + t.protect_write_wait) * 10 +
           prog.link.com.close_pause_ms;
}

const Pair PAIRS[] = {
    {"Zolt436-D", "[Zolt436-D]\ncom=5\nbaud=115200\nprotocol=1\nmemKB=64\n", 65536, zolt_profile,
     zolt_programmer, 0,
     [](const std::string& dir) {
         write_file(dir + "/data.bin", data_bytes(41000));
         write_file(dir + "/bench.lmc", "ZOLT436-D <Bench>\r\nMACRO 1\r\n#SB <data.bin>\r\n");
         return std::string("bench.lmc");
     },
     "bench.EEP", small_waits_ms},
    {"LOM436-D", "[LOM436-D]\ncom=5\nbaud=115200\n", 65536, lom_profile, lom_programmer, RATE,
     [](const std::string& dir) {
         write_file(dir + "/pic.bmp", bmp_1bit(240, 128));
         std::string src = "LOM436-D <Bench>\r\n";
         for (int i = 1; i <= 11; ++i)
             src += "PICTURE " + std::to_string(i) + " <pic.bmp>\r\n";
         write_file(dir + "/bench.lmc", src + "MAKRO 0\r\n#DL\r\n#UE 0,0,1\r\n");
         return std::string("bench.lmc");
     },
     "bench.EEP", raw_waits_ms},
    {"LOM450-E", "[LOM450-E]\ncom=5\nbaud=115200\n", 1 << 20, lom450_profile, lom450_programmer, 0,
     [](const std::string& dir) {
         write_file(dir + "/data.bin", data_bytes(36000));
         write_file(dir + "/bench.lmc", "LOM450-E <Bench>\r\nMAKRO 1\r\n#SB <data.bin>\r\n");
         return std::string("bench.lmc");
     },
     "bench.DF", raw_waits_ms},
};

// The project compiled in dir: its upload file, empty when it did not compile.
std::string project_upload(const Pair& p, const std::string& dir)
{
    const std::string source = p.project(dir);
    HostIO io;
    io.console_write = [](std::string_view, bool) {};
    io.console_read_line = [](std::string&) { return false; };
    io.open_file = host_open_file;
    io.write_file = host_write_file;
    io.work_dir = dir;
    io.program_dir = dir;
    CompileContext ctx(p.profile(), std::move(io));
    if (compiler_run(ctx, {source}) != 0)
        return "";
    return read_file(dir + "/" + p.upload);
}

bool wait_for(const std::function<bool()>& done, double seconds)
{
    for (const double end = now_s() + seconds; now_s() < end;) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

void BM_ProgramSimulator(benchmark::State& state, const Pair& p)
{
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    if (!fs::exists(bin / p.model)) {
        state.SkipWithError("build the programs first (build/bin/<model>)");
        return;
    }
    PtyTempDir dir;
    const std::string upload = project_upload(p, dir.path());
    if (upload.empty()) {
        state.SkipWithError("the project does not compile");
        return;
    }
    const std::string path = dir / p.upload;
    const std::string model = p.model, sim = dir / "sim";
    fs::create_directories(sim);
    fs::copy_file(bin / model, sim + "/" + model);
    write_file(dir / "sim/simulator.ini", p.settings);
    setenv("DMS_LINK_DIR", (dir / "link").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    double wall = 0, connect = 0;
    for (auto _ : state) {
        PtyPair host_side, module_side;
        Relay cable(host_side, module_side);
        setenv("DMS_COM5", module_side.slave_path().c_str(), 1);
        // An image of its own, as after an earlier start: a simulator without one plays its
        // demonstration first.
        write_file(sim + "/" + model + ".bin", std::string(p.image_bytes, '\xFF'));
        LinkPtr link = link_open(dir / "link");
        Child simulator;
        simulator.pid = proc_start({sim + "/" + model}, sim, ProcMode::Waitable).pid;
        uint32_t window = 0;
        if (!link || !wait_for([&] { return (window = app_find_class(*link, model)) != 0; }, 30)) {
            state.SkipWithError("the simulator did not start");
            break;
        }

        // The first percentage on the console follows the first piece of the file: the
        // connect and identify phase (with the write-protect test) is over by then.
        double first_progress = -1;
        std::string console;
        HostIO io;
        io.console_write = [&](std::string_view text, bool) {
            if (first_progress < 0 && text.find('%') != std::string_view::npos)
                first_progress = now_s();
            console.append(text);
        };
        io.open_file = host_open_file;
        io.work_dir = dir.path();
        PortConfig port = link_on_pty(p.programmer().link, host_side, dir);
        io.prog_port = &port;
        io.progress_terminal = 0;
        CompileContext ctx(p.profile(), io);
        ctx.options.port = 3;
        ctx.options.baud_rate = p.rate;

        const double t0 = now_s();
        const bool ok = prog_upload(ctx, p.programmer(), path).ok();
        const double t1 = now_s();
        app_close_window(*link, window);
        proc_wait(simulator.pid, 20000);
        if (!ok) {
            state.SkipWithError(("programming failed:" + console).c_str());
            break;
        }
        wall += t1 - t0;
        connect += first_progress - t0;
    }
    unsetenv("DMS_COM5");
    unsetenv("DMS_LINK_DIR");
    const double line_s = double(upload.size()) * 10.0 / RATE;
    const double waits_s = p.waits_ms(p.programmer()) / 1000.0;
    const double runs = double(std::max<int64_t>(1, state.iterations()));
    state.counters["upload_bytes"] = double(upload.size());
    state.counters["line_s"] = line_s;
    state.counters["waits_s"] = waits_s;
    state.counters["wall_s"] = wall / runs;
    state.counters["connect_s"] = connect / runs;
    state.counters["ratio"] = wall / runs / (line_s + waits_s);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ProgramSimulator, Zolt436D, PAIRS[0])
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ProgramSimulator, LOM436D, PAIRS[1])
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ProgramSimulator, LOM450E, PAIRS[2])
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
