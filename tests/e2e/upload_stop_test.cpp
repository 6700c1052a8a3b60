// The Zolt436-D simulator on a pseudo-terminal, joined to the compiler's by a cable that
// carries the host's bytes at the pace of 19200 baud: the compiler programs an upload file,
// is stopped by Ctrl-C in the middle of it, and programs the file again. The second run
// succeeds at once, and the simulator's memory image is the object file, byte for byte: the
// stop left the module outside any record, raw and in the small protocol.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "applink/app_window.h"
#include "eventually.h"
#include "logged_run.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "proglink/link_core.h"
#include "support/pty_module.h"

namespace fs = std::filesystem;

namespace {

int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A null-modem cable between two pseudo-terminals: the host's bytes reach the module no
// faster than `baud` carries them (10 bits a byte), the module's go back at once.
class PacedCable {
public:
    PacedCable(PtyPair& host, PtyPair& module, int baud) : host_(host), module_(module), baud_(baud)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~PacedCable()
    {
        stop_ = true;
        thread_.join();
    }
    PacedCable(const PacedCable&) = delete;
    PacedCable& operator=(const PacedCable&) = delete;

private:
    void run()
    {
        const int64_t start = now_ms();
        int64_t carried = 0;
        uint8_t buf[4096];
        while (!stop_) {
            pollfd p[2] = {{host_.master_fd(), POLLIN, 0}, {module_.master_fd(), POLLIN, 0}};
            ::poll(p, 2, 5);
            if (p[1].revents & POLLIN) {
                const ssize_t n = ::read(module_.master_fd(), buf, sizeof buf);
                if (n > 0)
                    write_all(host_.master_fd(), buf, size_t(n));
            }
            // What the line can have carried by now; an idle line saves nothing up.
            const int64_t line = (now_ms() - start) * baud_ / 10000;
            if (!(p[0].revents & POLLIN)) {
                carried = std::max(carried, line - 16);
                continue;
            }
            if (line <= carried)
                continue;
            const ssize_t n = ::read(host_.master_fd(), buf,
                                     size_t(std::min<int64_t>(line - carried, sizeof buf)));
            if (n > 0) {
                write_all(module_.master_fd(), buf, size_t(n));
                carried += n;
            }
        }
    }
    static void write_all(int fd, const uint8_t* data, size_t n)
    {
        for (size_t at = 0; at < n;) {
            const ssize_t w = ::write(fd, data + at, n - at);
            if (w > 0)
                at += size_t(w);
            else if (errno != EAGAIN && errno != EINTR)
                return;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    PtyPair& host_;
    PtyPair& module_;
    int baud_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class UploadStop : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        bin_ = std::string(DMS_BIN_DIR);
        work_ = bin_ + "/../e2e-work/" + std::to_string(::getpid()) + "-upload-stop-" +
                (GetParam() ? "small" : "raw");
        fs::remove_all(work_);
        fs::create_directories(work_ + "/bin");
        fs::create_directories(work_ + "/proj");
        std::error_code ec;
        fs::create_hard_link(bin_ + "/Zolt436-D", work_ + "/bin/Zolt436-D", ec);
        if (ec)
            fs::copy_file(bin_ + "/Zolt436-D", work_ + "/bin/Zolt436-D");
        for (const char* f : {"e2e.fxt", "e2e.bmp"})
            fs::copy_file(std::string(DMS_TEST_DATA_DIR) + "/data/" + f, work_ + "/proj/" + f);
        setenv("DMS_LINK_DIR", (work_ + "/link").c_str(), 1);
        setenv("DMS_PORT_TABLE", (work_ + "/ports.ini").c_str(), 1);
        setenv("DMS_SYS_ROOT", (work_ + "/no-system").c_str(), 1);
        setenv("DMS_COM5", module_.slave_path().c_str(), 1);
        setenv("DMS_COM6", host_.slave_path().c_str(), 1);
        link_ = link_open(work_ + "/link");
        ASSERT_TRUE(link_);
    }
    void TearDown() override
    {
        for (const char* v :
             {"DMS_LINK_DIR", "DMS_PORT_TABLE", "DMS_SYS_ROOT", "DMS_COM5", "DMS_COM6"})
            unsetenv(v);
        link_.reset();
        fs::remove_all(work_);
    }

    std::string bin_, work_;
    PtyPair host_, module_;
    LinkPtr link_;
};

TEST_P(UploadStop, CtrlCInTheMiddleThenTheNextRunProgramsTheModuleAtOnce)
{
    const bool small = GetParam();
    const std::string proj = work_ + "/proj", compiler = bin_ + "/Zoltcompiler";
    // A source of some 6 KB of upload: text in a font, a picture, and long macros.
    std::string src = "ZOLT436-D <Cut>\r\nFONT 1 <e2e.fxt>\r\nPICTURE 1 <e2e.bmp>\r\n"
                      "POWERONMAKRO\r\n#DL\r\n#ZF 1\r\n#ZL 4,4,'ABC'\r\n#UI 200,4,1\r\n";
    for (int m = 1; m <= 12; ++m)
        src += "MACRO " + std::to_string(m) + "\r\n#ZL 1,2,'" + std::string(200, char('a' + m)) +
               "'\r\n";
    std::ofstream(proj + "/cut.lmc", std::ios::binary) << src;
    LoggedRun compiled(compiler, {"-o", "cut.lmc"}, proj, work_ + "/compile.txt");
    ASSERT_EQ(compiled.wait(), 0) << compiled.output();
    std::vector<uint8_t> object;
    ASSERT_TRUE(file_read_all(proj + "/cut.EEO", object, 1 << 20));
    ASSERT_GT(object.size(), 6000u);

    std::ofstream(work_ + "/bin/simulator.ini")
        << "[Zolt436-D]\r\ncom=5\r\nprotocol=" << (small ? 1 : 0) << "\r\n";
    PacedCable cable(host_, module_, 19200);
    pid_t sim = proc_start({work_ + "/bin/Zolt436-D"}, work_ + "/bin", ProcMode::Waitable).pid;
    ASSERT_GT(sim, 0);
    uint32_t window = 0;
    ASSERT_TRUE(eventually([&] { return (window = app_find_class(*link_, "Zolt436-D")) != 0; },
                           std::chrono::seconds(60)));

    // Stopped once a tenth of the file is on its way.
    LoggedRun stopped(compiler, {"-c6", "cut.EEP"}, proj, work_ + "/stopped.txt");
    const bool sending =
        eventually([&] { return stopped.output().find(" 10%") != std::string::npos; },
                   std::chrono::seconds(60));
    kill(stopped.pid, SIGINT);
    const int status = stopped.wait();
    ASSERT_TRUE(sending) << stopped.output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << stopped.output();
    EXPECT_NE(stopped.output().find("programming interrupted (Ctrl-C)"), std::string::npos)
        << stopped.output();

    LoggedRun again(compiler, {"-c6", "cut.EEP"}, proj, work_ + "/again.txt");
    EXPECT_EQ(again.wait(), 0) << again.output();
    EXPECT_NE(again.output().find("Ready: Zolt is programed"), std::string::npos) << again.output();
    EXPECT_EQ(again.output().find("not found"), std::string::npos) << again.output();

    // The simulator writes its image when it closes.
    ASSERT_TRUE(app_close_window(*link_, window));
    EXPECT_EQ(proc_wait(sim, 30000), 0);
    std::vector<uint8_t> image;
    ASSERT_TRUE(file_read_all(work_ + "/bin/Zolt436-D.bin", image, 1 << 20));
    ASSERT_GE(image.size(), object.size());
    EXPECT_TRUE(std::equal(object.begin(), object.end(), image.begin()))
        << "the simulator's image differs from the object file";
}

INSTANTIATE_TEST_SUITE_P(Links, UploadStop, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Small" : "Raw"; });

}  // namespace
