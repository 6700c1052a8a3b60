// The Zolt compiler programming the Zolt436-D simulator, the way a user tries a project on
// the simulator before a real module: two pseudo-terminals joined by a relay thread (a
// null-modem cable), the simulator program (offscreen) answering in the small protocol at
// 115200 on one as its COM5, the compiler's programmer with its own waits scanning from
// 115200 on the other as COM3. The file is the upload of a 47 KB project.
//
// Reported: the programming run's wall time as a multiple of the line time of the upload
// file's bytes at 115200 (8N1: baud / 10 bytes a second), and apart the time until the
// progress shows the first piece sent: the connect and identify phase.
//
// Needs the release build's programs (build/bin/Zolt436-D beside build/bench).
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
#include <thread>

#include "applink/app_window.h"
#include "frontend/compile_driver.h"
#include "frontend/host_io.h"
#include "frontend/prog_upload.h"
#include "proglink/link_core.h"
#include "platform/process.h"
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

// The upload file of a Zolt436-D project of about 47 KB (a macro that sends a file's bytes),
// compiled in dir.
std::string project_upload(const std::string& dir)
{
    std::string data(41000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char('A' + (i * 7 + (i >> 9)) % 26);
    if (!write_file(dir + "/data.bin", data) ||
        !write_file(dir + "/bench.lmc", "ZOLT436-D <Bench>\r\nMACRO 1\r\n#SB <data.bin>\r\n"))
        return "";
    HostIO io;
    io.console_write = [](std::string_view, bool) {};
    io.console_read_line = [](std::string&) { return false; };
    io.open_file = host_open_file;
    io.write_file = host_write_file;
    io.work_dir = dir;
    io.program_dir = dir;
    CompileContext ctx(zolt_profile(), std::move(io));
    if (compiler_run(ctx, {"bench.lmc"}) != 0)
        return "";
    return read_file(dir + "/bench.EEP");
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

void BM_ProgramSimulator(benchmark::State& state)
{
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    if (!fs::exists(bin / "Zolt436-D")) {
        state.SkipWithError("build the programs first (build/bin/Zolt436-D)");
        return;
    }
    PtyTempDir dir;
    const std::string upload = project_upload(dir.path());
    if (upload.empty()) {
        state.SkipWithError("the project does not compile");
        return;
    }
    const std::string path = dir / "bench.EEP";
    // The simulator with its settings and image beside it: 64 kB of EEPROM, its COM5 at 115200
    // in the small protocol.
    fs::create_directories(dir / "sim");
    fs::copy_file(bin / "Zolt436-D", dir / "sim/Zolt436-D");
    write_file(dir / "sim/simulator.ini",
               "[Zolt436-D]\ncom=5\nbaud=115200\nprotocol=1\nmemKB=64\n");
    setenv("DMS_LINK_DIR", (dir / "link").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    double wall = 0, connect = 0;
    for (auto _ : state) {
        PtyPair host_side, module_side;
        Relay cable(host_side, module_side);
        setenv("DMS_COM5", module_side.slave_path().c_str(), 1);
        // An empty image of its own, as after an earlier start: a simulator without one plays
        // its demonstration first.
        write_file(dir / "sim/Zolt436-D.bin", std::string(65536, '\xFF'));
        LinkPtr link = link_open(dir / "link");
        Child simulator;
        simulator.pid = proc_start({dir / "sim/Zolt436-D"}, dir / "sim", ProcMode::Waitable).pid;
        uint32_t window = 0;
        if (!link ||
            !wait_for([&] { return (window = app_find_class(*link, "Zolt436-D")) != 0; }, 30)) {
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
        PortConfig port = link_on_pty(zolt_programmer().link, host_side, dir);
        io.prog_port = &port;
        io.progress_terminal = 0;
        CompileContext ctx(zolt_profile(), io);
        ctx.options.port = 3;

        const double t0 = now_s();
        const bool ok = prog_upload(ctx, zolt_programmer(), path).ok();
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
    const double runs = double(std::max<int64_t>(1, state.iterations()));
    state.counters["upload_bytes"] = double(upload.size());
    state.counters["line_s"] = line_s;
    state.counters["wall_s"] = wall / runs;
    state.counters["connect_s"] = connect / runs;
    state.counters["wall_per_line"] = wall / runs / line_s;
}

}  // namespace

BENCHMARK(BM_ProgramSimulator)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
