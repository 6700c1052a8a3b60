// The Zolt436-D program's speed against its goals:
// - a full-screen redraw of the view at zoom 3 (876 x 492 pixels): copy of display memory
//   into the screen pictures and the paint, against one frame of 16 ms ("x_frame" = how many
//   redraws fit into one frame);
// - the small-protocol answer over a pseudo-terminal: an 'I' request written by the host
//   until the acknowledge and the reply frame are read back, against 10 ms ("x_goal");
// - the idle CPU of a running simulator process (offscreen, nothing to do) in percent of a
//   core over two seconds ("cpu_percent", goal below 1).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/sim_com_link.h"
#include "lcd_view.h"
#include "platform/process.h"
#include "shell_desktop.h"
#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"
#include "shell/core/sim_models.h"

namespace {

void BM_FullRedrawZoom3(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    shell_ensure_app();
    auto m = sim_create(SIM_ZOLT436_D);
    for (size_t i = 0; i < m->display.mem.size(); ++i)
        m->display.mem[i] = uint8_t(i * 131);
    const SimDescription& desc = sim_desc_zolt436d();
    LcdView view(*m, desc.picture(), desc.zoom_max);
    view.set_zoom(3);
    QImage target(view.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        view.refresh_screen();
        QPainter p(&target);
        view.QWidget::render(&p);  // the widget as painted, not the view's own repaint
    }
    const double per_frame = 0.016;
    state.counters["x_frame"] =
        benchmark::Counter(double(state.iterations()) * per_frame, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRedrawZoom3)->Unit(benchmark::kMillisecond);

void BM_SmallProtocolAnswerOverPty(benchmark::State& state)
{
    int master = -1, slave = -1;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    setenv("DMS_COM5", name, 1);
    auto m = sim_create(SIM_ZOLT436_D);
    std::string error;
    ComLinkPtr server = com_link_open(*m, 5, 115200, true, &error);
    if (!server) {
        state.SkipWithError(error.c_str());
        return;
    }
    const uint8_t request[] = {0x12, 0x01, 'I', 0x12 + 0x01 + 'I'};
    uint8_t reply[16];
    for (auto _ : state) {
        if (write(master, request, sizeof request) != ssize_t(sizeof request))
            break;
        size_t got = 0;
        while (got < 6) {  // ACK, 0x12, 2, a, b, sum
            pollfd pfd{master, POLLIN, 0};
            if (poll(&pfd, 1, 1000) <= 0)
                break;
            const ssize_t n = read(master, reply + got, sizeof reply - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        if (got < 6) {
            state.SkipWithError("no answer");
            break;
        }
    }
    state.counters["x_goal"] =
        benchmark::Counter(double(state.iterations()) * 0.010, benchmark::Counter::kIsRate);
    server.reset();
    close(slave);
    close(master);
    unsetenv("DMS_COM5");
}
BENCHMARK(BM_SmallProtocolAnswerOverPty)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU ticks (user + system) of a process.
long cpu_ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream s(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && s >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

void BM_IdleCpuOfARunningSimulator(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const std::string exe =
        fs::read_symlink("/proc/self/exe").parent_path().string() + "/../bin/Zolt436-D";
    std::string tmpl = (fs::temp_directory_path() / "dms-simbench-XXXXXX").string();
    if (!mkdtemp(tmpl.data()) || !fs::exists(exe)) {
        state.SkipWithError("Zolt436-D is not built");
        return;
    }
    const std::string dir = tmpl;
    fs::copy_file(exe, dir + "/Zolt436-D");
    std::ofstream(dir + "/Zolt436-D.bin", std::ios::binary)
        << std::string(32768, '\xFF');  // no demo
    fs::create_directory(dir + "/link");
    fs::permissions(dir + "/link", fs::perms::owner_all);
    setenv("DMS_LINK_DIR", (dir + "/link").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ProcStart p = proc_start({dir + "/Zolt436-D"}, dir, ProcMode::Waitable);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // start-up done
    double percent = 0;
    for (auto _ : state) {
        const long before = cpu_ticks(p.pid);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long after = cpu_ticks(p.pid);
        const double secs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        percent = 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) / secs;
    }
    state.counters["cpu_percent"] = percent;
    kill(p.pid, SIGTERM);
    proc_wait(p.pid, 10000);
    fs::remove_all(dir);
}
BENCHMARK(BM_IdleCpuOfARunningSimulator)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
