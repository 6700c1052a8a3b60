// The suite's programs together, for each of the nine simulators: a small source (text in a
// font of the image, a built-in font where the family has one, a picture, a frame) compiled by
// its compiler and handed to the simulator by its SIMULATOR line, the screen read back by the
// hardcopy viewer's read-out, by Pixterm's and by the demo's simscreen over the program link;
// then, with the simulator in its default settings on a pair of pseudo-terminals joined by
// socat, compiled and programmed five times in a row, the upload file programmed five times,
// and the screen read back over COM (a suite for each lineage: Zolt, LOM450, LOM). Each
// read-out must give the golden screen.
//
// The cases the programs met only together ride along: the compiler handing its upload to
// the running simulator while it programs it over COM, stale answers waiting in the
// simulator's output before a read-out (over COM more than the port holds), the late
// answers of a simulator whose COM port is served from a 100 ms timer, a simulator that
// cannot show its window without a display failing the compile in its own words, and a
// simulator closed at once after the compiler said "Ready" keeping the upload in its image,
// and a stopped simulator that does not take the upload handed to it.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "applink/app_window.h"
#include "applink/pipe_post.h"
#include "applink/pipe_read.h"
#include "dib_golden.h"
#include "eventually.h"
#include "golden_files.h"
#include "hardcopy/core/hc_receive.h"
#include "imaging/codecs/bmp.h"
#include "imaging/codecs/png_read.h"
#include "piped_run.h"
#include "pixterm/term_hardcopy.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
#include "seriallink/proto_frame.h"
#include "applink/pipe_msg.h"

namespace fs = std::filesystem;

namespace {

enum class Family { LOM, LOM450, ZOLT };

struct Model {
    const char* name;
    Family family;
    int width, height;
};

void PrintTo(const Model& m, std::ostream* os)
{
    *os << m.name;
}

const char* compiler_of(Family f)
{
    return f == Family::LOM      ? "LOMcompiler"
           : f == Family::LOM450 ? "LOM450compiler"
                                 : "Zoltcompiler";
}

const char* upload_of(Family f)
{
    return f == Family::LOM450 ? "e2e.DF" : "e2e.EEP";
}

// The source: a frame round the display, "ABC" in the image's font at double size, the
// model's name in a built-in font (the LOM compiler's, stored in the image; the simulator's
// own on the others), the picture at the top right.
std::string source_of(const Model& m, bool simulator_line = true)
{
    const int w = m.width, h = m.height;
    std::ostringstream s;
    s << (m.family == Family::ZOLT ? "ZOLT436-D" : m.name) << " <End to end>\r\n";
    if (simulator_line)
        s << "SIMULATOR <..\\bin\\" << m.name << ".EXE>\r\n";
    switch (m.family) {
    case Family::LOM:
        s << "FONT 1 <e2e.fxt>\r\nFONT 2,32,127,INTERN6x8\r\nPICTURE 1 <e2e.bmp>\r\n"
          << "MAKRO 0\r\n#DL\r\n#RR 0,0," << w - 1 << "," << h - 1 << "\r\n"
          << "#F 1,2,2\r\n#ZL 3,2,'ABC'\r\n#F 2,1,1\r\n#ZL 3," << h - 10 << ",'" << m.name
          << "'\r\n#UE " << w - 26 << ",2,1\r\n";
        break;
    case Family::LOM450:
    case Family::ZOLT: {
        const int builtin = m.family == Family::ZOLT ? 0 : 3;
        const int font = m.family == Family::ZOLT ? 1 : 7;
        s << "FONT " << font << " <e2e.fxt>\r\nPICTURE 1 <e2e.bmp>\r\nPOWERONMAKRO\r\n"
          << (m.family == Family::LOM450 ? "#TA\r\n" : "")  // no blinking terminal cursor
          << "#DL\r\n"
          << "#GR 0,0," << w - 1 << "," << h - 1 << "\r\n#ZF " << font << "\r\n#ZZ 2,2\r\n"
          << "#ZL 4,4,'ABC'\r\n#ZF " << builtin << "\r\n#ZZ 1,1\r\n#ZL 4," << h - 12 << ",'"
          << m.name << "'\r\n#UI " << w - 28 << ",4,1\r\n";
        break;
    }
    }
    return s.str();
}

// A started program, ended at the end of the test when it still runs.
struct Running {
    pid_t pid = -1;
    Running() = default;
    explicit Running(pid_t p) : pid(p) {}
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() { end(); }
    void end()
    {
        if (pid > 0 && proc_wait(pid, 0) == PROC_STILL_RUNNING) {
            ::kill(pid, SIGKILL);
            proc_wait(pid, 10000);
        }
        pid = -1;
    }
};

// The pictures of every read-out, compared with the model's golden screen.
class Golden {
public:
    explicit Golden(const Model& m)
        : path_(std::string(DMS_TEST_DATA_DIR) + "/golden/" + m.name + ".png")
    {
        std::vector<uint8_t> file;
        int16_t transparent = 0;
        BgrTriple key;
        if (file_read_all(path_, file, 1 << 24))
            (void)png_decode(file, want_, transparent, key);
    }
    // Equal colours at every dot (no side effects: used while waiting).
    static bool same(const DibImage& a, const DibImage& b)
    {
        if (a.empty() || a.width() != b.width() || a.height() != b.height())
            return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (dib_pixel(a, x, y) != dib_pixel(b, x, y))
                    return false;
        return true;
    }
    bool equals(const DibImage& got) const { return same(got, want_); }
    // The same picture in colours of its own (a monochrome screen in the LCD's): each colour
    // of the golden stands for one colour of the picture, and no two for the same one.
    ::testing::AssertionResult alike(const DibImage& got) const
    {
        if (got.empty() || got.width() != want_.width() || got.height() != want_.height())
            return ::testing::AssertionFailure() << "no picture of the screen's size";
        std::map<ColorRef, ColorRef> to, from;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x) {
                const ColorRef w = dib_pixel(want_, x, y), g = dib_pixel(got, x, y);
                if (to.emplace(w, g).first->second != g || from.emplace(g, w).first->second != w)
                    return ::testing::AssertionFailure() << "differs at " << x << "," << y;
            }
        return ::testing::AssertionSuccess();
    }
    // Reads the screen until it is the golden one, or (when the golden is being written
    // anew) until two read-outs agree; the last picture read.
    DibImage await(const std::function<DibImage()>& read) const
    {
        const bool rewrite = golden_update_wanted();
        DibImage got, before;
        eventually(
            [&] {
                got = read();
                const bool settled = rewrite && !got.empty() && same(got, before);
                before = got;
                return settled || (!rewrite && equals(got));
            },
            std::chrono::seconds(60));
        return got;
    }
    // The final comparison: keeps the picture beside the golden when they differ (or writes
    // the golden with the update switch set).
    ::testing::AssertionResult check(const DibImage& got) const
    {
        return dib_matches_golden(got, path_);
    }

private:
    std::string path_;
    DibImage want_;
};

// One model's run: a program folder with the simulator (a link to the built one, else a
// copy: the simulator keeps its image and settings beside itself), a project folder, and
// what else the programs would share with other tests: a link directory (the simulators'
// single-instance locks and windows), a port table and an empty tree of system ports (the
// programs find their COM ports in the environment only).
class ProgramsMeet : public ::testing::TestWithParam<Model> {
protected:
    void SetUp() override
    {
        const Model& m = GetParam();
        bin_ = std::string(DMS_BIN_DIR);
        work_ = bin_ + "/../e2e-work/" + std::to_string(::getpid()) + "-" + m.name;
        fs::remove_all(work_);
        fs::create_directories(work_ + "/bin");
        fs::create_directories(work_ + "/proj");
        const std::string sim = work_ + "/bin/" + m.name;
        std::error_code ec;
        fs::create_hard_link(bin_ + "/" + m.name, sim, ec);
        if (ec)
            fs::copy_file(bin_ + "/" + m.name, sim);
        for (const char* f : {"e2e.fxt", "e2e.bmp"})
            fs::copy_file(std::string(DMS_TEST_DATA_DIR) + "/data/" + f, work_ + "/proj/" + f);
        std::ofstream(work_ + "/proj/e2e.lmc", std::ios::binary) << source_of(m);
        link_dir_ = work_ + "/link";
        setenv("DMS_LINK_DIR", link_dir_.c_str(), 1);
        setenv("DMS_PORT_TABLE", (work_ + "/ports.ini").c_str(), 1);
        setenv("DMS_SYS_ROOT", (work_ + "/no-system").c_str(), 1);
        link_ = link_open(link_dir_);
        ASSERT_TRUE(link_);
        self_ = link_create(*link_, "e2e", "End to end", [](const LinkMessage&) { return 0; });
    }
    void TearDown() override
    {
        unsetenv("DMS_LINK_DIR");
        unsetenv("DMS_PORT_TABLE");
        unsetenv("DMS_SYS_ROOT");
        unsetenv("DMS_COM5");
        unsetenv("DMS_COM6");
        link_.reset();
        fs::remove_all(work_);
    }

    void settings(const std::string& section_extra)
    {
        std::ofstream(work_ + "/bin/simulator.ini") << "[" << GetParam().name << "]\r\n"
                                                    << section_extra;
    }

    uint32_t await_simulator()
    {
        uint32_t w = 0;
        eventually([&] { return (w = app_find_class(*link_, GetParam().name)) != 0; },
                   std::chrono::seconds(60));
        return w;
    }

    // Closes the simulator (which writes its image) and waits for it to end.
    void close_simulator(uint32_t window, Running* process)
    {
        pid_t owner = 0;  // a simulator another program started: not our child
        for (const LinkEndpoint& e : link_list(*link_))
            if (e.handle == window)
                owner = pid_t(e.pid);
        ASSERT_TRUE(app_close_window(*link_, window));
        if (process) {
            EXPECT_EQ(proc_wait(process->pid, 30000), 0);
            process->pid = -1;
        } else {
            // Gone from the link, and ended: its files in the work folder are left alone.
            EXPECT_TRUE(eventually(
                [&] {
                    return app_find_class(*link_, GetParam().name) == 0 &&
                           (owner <= 0 || (::kill(owner, 0) != 0 && errno == ESRCH));
                },
                std::chrono::seconds(30)));
        }
    }

    // The viewer's read-out of the simulator over the program link.
    DibImage viewer_on_link(uint32_t sim)
    {
        ModuleLink l{.link = link_.get(), .sim = sim, .asking = self_};
        HcReceived r = hc_receive(l, HcReceiveOptions{});
        return r.outcome == HcOutcome::DONE ? std::move(r.picture) : DibImage{};
    }

    // The viewer's port record for COM6, the pseudo-terminal device (no system's ports).
    PortConfig com6(const std::string& device)
    {
        PortConfig pc = port_config_make(HC_PORT_SETUP);
        pc.handshake = 0;
        pc.ports.use_environment = false;
        pc.ports.sys_root = work_ + "/no-system";
        pc.ports.table_file = work_ + "/ports.ini";
        pc.ports.overrides[6] = device;
        return pc;
    }

    // The viewer's read-out over COM6 (the simulator answers on COM5).
    DibImage viewer_on_com(const std::string& device)
    {
        PortConfig pc = com6(device);
        DibImage picture;
        if (com_open(pc, 6, 115200)) {
            ModuleLink l{.pc = &pc};
            HcReceived r = hc_receive(l, {.baud = 115200, .fast_receive = false});
            if (r.outcome == HcOutcome::DONE)
                picture = std::move(r.picture);
        }
        com_close(pc);
        return picture;
    }

    // Leaves output nobody reads, more than the port holds, on its way: the answers to many
    // identification requests (in data frames on the small protocol, where the answers wait
    // in the module and the acknowledges come back at once).
    void flood(const std::string& device, bool small)
    {
        PortConfig pc = com6(device);
        ASSERT_TRUE(com_open(pc, 6, 115200));
        const std::vector<uint8_t> ask =
            small ? small_frame_bytes(SmallFrame{SP_DC1, {0x1B, '?'}})
                  : std::vector<uint8_t>(std::begin(ID_REQUEST), std::end(ID_REQUEST));
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 2500; ++i)
            bytes.insert(bytes.end(), ask.begin(), ask.end());
        EXPECT_EQ(com_write(pc, bytes.data(), bytes.size()), long(bytes.size()));
        // The first answers are on their way back before the port is handed on.
        uint8_t first = 0;
        EXPECT_EQ(com_read(pc, &first, 1, 500), 1);
        pc.com.close_pause_ms = 0;
        com_close(pc);
    }

    // Pixterm's own read-out (CTRL+F1 without a viewer): the saved BMP file.
    DibImage pixterm(const std::string& device)
    {
        Term t;
        std::string out;
        t.capture = &out;
        t.hardcopy_window = work_ + "/no-window";
        const std::string base = work_ + "/Hardcopy";
        t.tl.hardcopy_base = base;
        fs::remove(base + ".bmp");
        if (device.empty()) {
            t.link = link_.get();
            t.self = self_;
            t.tl.sims = {GetParam().name};
            t.tl.sim_dest = 0;
        } else {
            t.pc.handshake = 0;
            t.pc.ports.use_environment = false;
            t.pc.ports.sys_root = work_ + "/no-system";
            t.pc.ports.table_file = work_ + "/ports.ini";
            t.pc.ports.overrides[6] = device;
            t.tl.port = 6;
            t.tl.baud = 115200;
            if (!com_open(t.pc, 6, 115200))
                return {};
        }
        EXPECT_EQ(term_hardcopy(t), 1) << out;
        com_close(t.pc);
        DibImage picture;
        if (!bmp_read(picture, base + ".bmp"))
            ADD_FAILURE() << "Pixterm saved no picture: " << out;
        return picture;
    }

    // The demo's helper (build/libexec/simscreen): the screen in its PNG file.
    DibImage simscreen()
    {
        const std::string png = work_ + "/simscreen.png";
        const PipedRun r = piped_run(
            {bin_ + "/../libexec/simscreen", GetParam().name, png, "--settle", "0"}, work_, 120000);
        EXPECT_EQ(r.exit, 0) << "simscreen";
        std::vector<uint8_t> file;
        DibImage picture;
        int16_t transparent = 0;
        BgrTriple key;
        if (file_read_all(png, file, 1 << 24))
            (void)png_decode(file, picture, transparent, key);
        return picture;
    }

    std::string bin_, work_, link_dir_;
    LinkPtr link_;
    uint32_t self_ = 0;
};

// The compile hands its upload to the simulator it starts; the screen is read back over the
// program link. Each simulator is a case of its own, in a process of its own (the suite is
// split), beside the other tests.
class ProgramsMeetEach : public ProgramsMeet {};

TEST_P(ProgramsMeetEach, TheCompiledScreenReadsBackAlikeOverTheLinkAndOverCom)
{
    const Model& m = GetParam();
    const Golden golden(m);
    const std::string proj = work_ + "/proj";

    // The SIMULATOR line starts the simulator with the upload file, which programs it. The
    // compiler's output goes through a pipe, which the simulator it started must not keep.
    settings("");
    const PipedRun compiled =
        piped_run({bin_ + "/" + compiler_of(m.family), "e2e.lmc"}, proj, 120000);
    EXPECT_TRUE(compiled.closed) << "the compiler's output pipe stayed open";
    EXPECT_EQ(compiled.exit, 0) << compiled.output;
    ASSERT_TRUE(fs::exists(proj + "/" + upload_of(m.family))) << compiled.output;
    const uint32_t sim = await_simulator();
    ASSERT_NE(sim, 0u) << "the compiler started no simulator";
    EXPECT_TRUE(golden.check(golden.await([&] { return viewer_on_link(sim); })))
        << "viewer, program link";
    EXPECT_TRUE(golden.check(pixterm(""))) << "Pixterm, program link";
    EXPECT_TRUE(golden.alike(simscreen()));

    // A stale answer waiting in the simulator's output is not taken for the screen.
    ASSERT_TRUE(pipe_post_bytes(*link_, sim, ID_REQUEST));
    EXPECT_TRUE(eventually(
        [&] { return pipe_poll_bytes(link_send(*link_, sim, PIPE_MSG_POLL, 0, self_)) > 0; }));
    EXPECT_TRUE(golden.check(viewer_on_link(sim))) << "viewer after a stale answer";
    ASSERT_TRUE(pipe_post_bytes(*link_, sim, ID_REQUEST));
    EXPECT_TRUE(eventually(
        [&] { return pipe_poll_bytes(link_send(*link_, sim, PIPE_MSG_POLL, 0, self_)) > 0; }));
    EXPECT_TRUE(golden.check(pixterm(""))) << "Pixterm after a stale answer";
    close_simulator(sim, nullptr);
}

// The SIMULATOR line's simulator started where it cannot show its window (no display, Qt's
// own platform or the xcb one asked for): the compile shows the simulator's own words and
// fails with the run's failure code, and no window remains. With a display (the offscreen
// one) the same compile hands its upload over and succeeds. Each model in its own folders.
class SimulatorStart : public ProgramsMeet {
protected:
    // The variable set to value (nullptr: unset) until the test ends.
    void set_env(const char* name, const char* value)
    {
        const char* before = std::getenv(name);
        kept_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    void TearDown() override
    {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
        ProgramsMeet::TearDown();
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST_P(SimulatorStart, WithoutADisplayTheSimulatorsFailureFailsTheCompile)
{
    const Model& m = GetParam();
    const std::string proj = work_ + "/proj";
    const std::string compiler = bin_ + "/" + compiler_of(m.family);
    settings("");
    set_env("DISPLAY", nullptr);
    set_env("WAYLAND_DISPLAY", nullptr);
    for (const char* platform : {static_cast<const char*>(nullptr), "xcb"}) {
        const std::string shown = platform ? platform : "(Qt's own)";
        set_env("QT_QPA_PLATFORM", platform);
        const PipedRun r = piped_run({compiler, "e2e.lmc"}, proj, 120000);
        EXPECT_TRUE(r.closed) << shown;
        EXPECT_EQ(r.exit, 2) << shown << ": " << r.output;
        const std::string said =
            "/bin/" + std::string(m.name) + " ended before its window appeared (";
        const size_t at = r.output.find(said);
        ASSERT_NE(at, std::string::npos) << shown << ": " << r.output;
        // The simulator's own words follow: Qt names the platform it could not start.
        EXPECT_NE(r.output.find("xcb", at), std::string::npos) << shown << ": " << r.output;
        EXPECT_EQ(app_find_class(*link_, m.name), 0u) << shown;
    }

    set_env("QT_QPA_PLATFORM", "offscreen");
    const PipedRun r = piped_run({compiler, "e2e.lmc"}, proj, 120000);
    EXPECT_TRUE(r.closed) << "the compiler's output pipe stayed open";
    EXPECT_EQ(r.exit, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    const uint32_t sim = await_simulator();
    ASSERT_NE(sim, 0u) << "the compiler started no simulator";
    close_simulator(sim, nullptr);
}

// A running simulator that is stopped (SIGSTOP) does not take the upload handed to it: a
// compile without a SIMULATOR line says at once that it waits for it and fails at the
// hand-off's bound (shortened here); a compile whose SIMULATOR line starts a second instance
// says that it waits, and fails in the second instance's words when the first one has not
// taken the file at the bound. When the stopped simulator is killed while the second instance
// waits, the second one shows the file itself and the compile succeeds.
class StoppedSimulator : public ProgramsMeet {
protected:
    void TearDown() override
    {
        unsetenv("DMS_HANDOFF_WAIT_MS");
        ProgramsMeet::TearDown();
    }

    // Starts the simulator, waits for its window and stops it.
    uint32_t start_and_stop(Running& first)
    {
        settings("");
        first.pid =
            proc_start({work_ + "/bin/" + GetParam().name}, work_ + "/bin", ProcMode::Waitable).pid;
        const uint32_t window = await_simulator();
        if (window == 0)
            return 0;
        EXPECT_EQ(::kill(first.pid, SIGSTOP), 0);
        EXPECT_TRUE(eventually([&] {
            std::ifstream in("/proc/" + std::to_string(first.pid) + "/stat");
            const std::string stat((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            const size_t at = stat.rfind(") ");
            return at != std::string::npos && stat.compare(at + 2, 1, "T") == 0;
        }));
        return window;
    }
    // Lets the stopped simulator go on and closes it.
    void resume_and_close(uint32_t window, Running& first)
    {
        ::kill(first.pid, SIGCONT);
        close_simulator(window, &first);
    }
};

TEST_P(StoppedSimulator, AHandOffItDoesNotTakeIsSaidAndFailsTheCompile)
{
    const Model& m = GetParam();
    const std::string proj = work_ + "/proj";
    const std::string compiler = bin_ + "/" + compiler_of(m.family);
    setenv("DMS_HANDOFF_WAIT_MS", "4000", 1);
    Running first;
    const uint32_t window = start_and_stop(first);
    ASSERT_NE(window, 0u);

    // Without a SIMULATOR line: the running window gets the path.
    std::ofstream(proj + "/e2e.lmc", std::ios::binary) << source_of(m, false);
    PipedRun r = piped_run({compiler, "e2e.lmc"}, proj, 120000);
    EXPECT_EQ(r.exit, 2) << r.output;
    const std::string upload = fs::canonical(proj + "/" + upload_of(m.family)).string();
    const std::string waits = "waiting for the simulator " + std::string(m.name) + " to take " +
                              upload + " (up to 4 s; Ctrl-C stops the wait)\r\n";
    const size_t said = r.output.find(waits);
    EXPECT_NE(said, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ERROR: the simulator " + std::string(m.name) + " has not taken " +
                                upload + " within 4 s",
                            said),
              std::string::npos)
        << r.output;

    // With a SIMULATOR line: the second instance it starts waits for the first one.
    std::ofstream(proj + "/e2e.lmc", std::ios::binary) << source_of(m, true);
    r = piped_run({compiler, "e2e.lmc"}, proj, 120000);
    EXPECT_EQ(r.exit, 2) << r.output;
    const size_t waiting = r.output.find(" to show " + upload + " (Ctrl-C stops the wait)\r\n");
    EXPECT_NE(waiting, std::string::npos) << r.output;
    EXPECT_NE(r.output.find(std::string(m.name) + ": the running " + m.name + " has not taken " +
                                upload + " within 4 s",
                            waiting),
              std::string::npos)
        << r.output;
    resume_and_close(window, first);
}

TEST_P(StoppedSimulator, KilledWhileASecondStartHandsOverTheSecondShowsTheFile)
{
    const Model& m = GetParam();
    const Golden golden(m);
    const std::string proj = work_ + "/proj";
    Running first;
    const uint32_t window = start_and_stop(first);
    ASSERT_NE(window, 0u);
    const pid_t stopped = first.pid;

    // The compile says that it waits for the second instance; the first one is killed then.
    bool killed = false;
    const PipedRun r = piped_run({bin_ + "/" + compiler_of(m.family), "e2e.lmc"}, proj, 180000, -1,
                                 [&](const std::string& said) {
                                     if (!killed && said.find(" (Ctrl-C stops the wait)\r\n") !=
                                                        std::string::npos) {
                                         killed = true;
                                         ::kill(stopped, SIGKILL);
                                     }
                                 });
    first.end();
    EXPECT_TRUE(killed) << r.output;
    EXPECT_EQ(r.exit, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;

    // The second instance is the simulator now, and shows the upload.
    uint32_t shown = 0;
    EXPECT_TRUE(eventually(
        [&] {
            shown = app_find_class(*link_, m.name);
            return shown != 0 && shown != window;
        },
        std::chrono::seconds(60)));
    ASSERT_NE(shown, 0u);
    EXPECT_TRUE(golden.check(golden.await([&] { return viewer_on_link(shown); })));
    close_simulator(shown, nullptr);
}

// The simulator in its default settings (the Zolt436-D's small protocol on) answers on a
// pseudo-terminal joined by socat to the one the programs use. From an empty image (the
// demonstration plays first), a user compiles and programs five times in a row, the
// compiler also handing each upload to the running simulator's window, then programs the
// upload file five times; the screen read over COM by the viewer's read-out and by
// Pixterm's is the golden one, also while output nobody read, more than the port holds, is
// still on its way. A suite for each lineage: the suites share nothing (ProgramsMeet), so
// they run beside the other tests.
class ProgrammingInARow : public ProgramsMeet {
protected:
    void compile_and_program_in_a_row()
    {
        const Model& m = GetParam();
        const std::string socat = proc_find_on_path("socat");
        if (socat.empty())
            GTEST_SKIP() << "socat is not installed (scripts/install-deps.sh installs it)";
        const Golden golden(m);
        const std::string proj = work_ + "/proj";
        std::ofstream(proj + "/e2e.lmc", std::ios::binary) << source_of(m, false) << "COM6\r\n";
        settings("com=5\r\n");
        const std::string a = work_ + "/pty-a", b = work_ + "/pty-b";
        Running relay(proc_start({socat, "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b},
                                 "", ProcMode::Waitable)
                          .pid);
        ASSERT_TRUE(eventually([&] { return fs::exists(a) && fs::exists(b); }));
        setenv("DMS_COM5", a.c_str(), 1);
        setenv("DMS_COM6", b.c_str(), 1);
        Running simulator(
            proc_start({work_ + "/bin/" + m.name}, work_ + "/bin", ProcMode::Waitable).pid);
        const uint32_t window = await_simulator();
        ASSERT_NE(window, 0u);

        const std::string compiler = bin_ + "/" + compiler_of(m.family);
        for (int run = 1; run <= 5; ++run) {
            const PipedRun r = piped_run({compiler, "e2e.lmc"}, proj, 120000);
            EXPECT_EQ(r.exit, 0) << "compile and program, run " << run << ":\n" << r.output;
            EXPECT_NE(r.output.find("Ready: "), std::string::npos) << run << ":\n" << r.output;
        }
        for (int run = 1; run <= 5; ++run) {
            const PipedRun r = piped_run({compiler, "-c6", upload_of(m.family)}, proj, 120000);
            EXPECT_EQ(r.exit, 0) << "program the file, run " << run << ":\n" << r.output;
        }

        EXPECT_TRUE(golden.check(golden.await([&] { return viewer_on_com(b); }))) << "viewer, COM";
        EXPECT_TRUE(golden.check(pixterm(b))) << "Pixterm, COM";
        flood(b, m.family == Family::ZOLT);
        EXPECT_TRUE(golden.check(viewer_on_com(b))) << "viewer, COM, after stale output";
        flood(b, m.family == Family::ZOLT);
        EXPECT_TRUE(golden.check(pixterm(b))) << "Pixterm, COM, after stale output";
        close_simulator(window, &simulator);
    }
};

// A simulator closed right after the compiler said "Ready": from a blank image, in its default
// settings on a pseudo-terminal joined by socat, programmed with the upload file; its image
// file is then the upload's, whether SIGTERM, SIGHUP or its window's close (the program link's
// close message) ends it at once. The image is the one a programming whose screen was read back
// before the close left. Several runs in a row, each simulator on a pair of its own.
class CloseAfterReady : public ProgramsMeet {};

TEST_P(CloseAfterReady, TheUploadIsInTheImageWhateverClosesTheSimulatorAtOnce)
{
    const Model& m = GetParam();
    const std::string socat = proc_find_on_path("socat");
    if (socat.empty())
        GTEST_SKIP() << "socat is not installed (scripts/install-deps.sh installs it)";
    const Golden golden(m);
    const std::string proj = work_ + "/proj";
    const std::string compiler = bin_ + "/" + compiler_of(m.family);
    std::ofstream(proj + "/e2e.lmc", std::ios::binary) << source_of(m, false);
    const PipedRun compiled = piped_run({compiler, "e2e.lmc"}, proj, 120000);
    ASSERT_EQ(compiled.exit, 0) << compiled.output;
    const std::string image = work_ + "/bin/" + m.name + ".bin";
    settings("com=5\r\n");

    enum class Close { READ_BACK_THEN_WINDOW, SIGNAL_TERM, SIGNAL_HUP, WINDOW };
    const Close closes[] = {
        Close::READ_BACK_THEN_WINDOW, Close::SIGNAL_TERM, Close::SIGNAL_HUP, Close::WINDOW,
        Close::SIGNAL_TERM,           Close::SIGNAL_HUP,  Close::WINDOW};
    std::vector<uint8_t> programmed;
    int run = 0;
    for (const Close close : closes) {
        SCOPED_TRACE("run " + std::to_string(++run));
        const std::string a = work_ + "/pty-a" + std::to_string(run);
        const std::string b = work_ + "/pty-b" + std::to_string(run);
        Running relay(proc_start({socat, "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b},
                                 "", ProcMode::Waitable)
                          .pid);
        ASSERT_TRUE(eventually([&] { return fs::exists(a) && fs::exists(b); }));
        setenv("DMS_COM5", a.c_str(), 1);
        setenv("DMS_COM6", b.c_str(), 1);
        std::ofstream(image, std::ios::binary | std::ios::trunc);  // blank: no demonstration
        Running simulator(
            proc_start({work_ + "/bin/" + m.name}, work_ + "/bin", ProcMode::Waitable).pid);
        const uint32_t window = await_simulator();
        ASSERT_NE(window, 0u);

        // The close goes the moment the compiler has said "Ready", before it has ended.
        bool closing = false;
        std::chrono::steady_clock::time_point closed_at;
        const auto close_at_ready = [&](const std::string& said) {
            if (closing || said.find("bytes free") == std::string::npos)
                return;
            closing = true;
            closed_at = std::chrono::steady_clock::now();
            if (close == Close::WINDOW)
                EXPECT_TRUE(app_close_window(*link_, window));
            else
                ::kill(simulator.pid, close == Close::SIGNAL_TERM ? SIGTERM : SIGHUP);
        };
        const PipedRun r = piped_run({compiler, "-c6", upload_of(m.family)}, proj, 120000, -1,
                                     close == Close::READ_BACK_THEN_WINDOW
                                         ? std::function<void(const std::string&)>()
                                         : close_at_ready);
        ASSERT_EQ(r.exit, 0) << r.output;
        ASSERT_NE(r.output.find("Ready: "), std::string::npos) << r.output;
        if (close == Close::READ_BACK_THEN_WINDOW) {
            EXPECT_TRUE(golden.check(golden.await([&] { return viewer_on_com(b); })));
            close_simulator(window, &simulator);
        } else {
            ASSERT_TRUE(closing) << r.output;
            EXPECT_EQ(proc_wait(simulator.pid, 30000), 0);
            simulator.pid = -1;
            const auto took = std::chrono::steady_clock::now() - closed_at;
            std::printf("%s run %d: the close took %lld ms\n", m.name, run,
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        }
        std::vector<uint8_t> written;
        ASSERT_TRUE(file_read_all(image, written, 1 << 24));
        if (programmed.empty()) {
            ASSERT_TRUE(std::any_of(written.begin(), written.end(), [](uint8_t byte) {
                return byte != 0xFF;
            })) << "the programming left a blank image";
            programmed = written;
        } else {
            EXPECT_TRUE(written == programmed) << "the image differs from the upload's";
        }
    }
}

class ProgrammingInARowZolt : public ProgrammingInARow {};
class ProgrammingInARowLom450 : public ProgrammingInARow {};
class ProgrammingInARowLom : public ProgrammingInARow {};

TEST_P(ProgrammingInARowZolt, CompileAndProgramThenProgramTheFileFiveTimesEach)
{
    compile_and_program_in_a_row();
}

TEST_P(ProgrammingInARowLom450, CompileAndProgramThenProgramTheFileFiveTimesEach)
{
    compile_and_program_in_a_row();
}

TEST_P(ProgrammingInARowLom, CompileAndProgramThenProgramTheFileFiveTimesEach)
{
    compile_and_program_in_a_row();
}

const Model SIMULATORS[] = {
    {"Zolt436-D", Family::ZOLT, 240, 128},   {"LOM450-E", Family::LOM450, 320, 240},
    {"LOM450K-E", Family::LOM450, 320, 240}, {"LOM436-D", Family::LOM, 240, 128},
    {"LOM436-C", Family::LOM, 240, 64},      {"LOM422-C", Family::LOM, 160, 80},
    {"LOM422-D", Family::LOM, 160, 128},     {"LOM416-C", Family::LOM, 128, 64},
    {"LOM412-B", Family::LOM, 120, 32}};

std::vector<Model> lineage(Family f)
{
    std::vector<Model> out;
    std::copy_if(std::begin(SIMULATORS), std::end(SIMULATORS), std::back_inserter(out),
                 [f](const Model& m) { return m.family == f; });
    return out;
}

std::string model_test_name(const ::testing::TestParamInfo<Model>& i)
{
    std::string n = i.param.name;
    n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
    return n;
}

INSTANTIATE_TEST_SUITE_P(Simulators, ProgramsMeetEach, ::testing::ValuesIn(SIMULATORS),
                         model_test_name);
INSTANTIATE_TEST_SUITE_P(Simulators, SimulatorStart,
                         ::testing::Values(SIMULATORS[0], SIMULATORS[3]), model_test_name);
INSTANTIATE_TEST_SUITE_P(Simulators, CloseAfterReady, ::testing::ValuesIn(SIMULATORS),
                         model_test_name);
INSTANTIATE_TEST_SUITE_P(Simulators, StoppedSimulator,
                         ::testing::Values(SIMULATORS[0], SIMULATORS[3]), model_test_name);
INSTANTIATE_TEST_SUITE_P(Simulators, ProgrammingInARowZolt,
                         ::testing::ValuesIn(lineage(Family::ZOLT)), model_test_name);
INSTANTIATE_TEST_SUITE_P(Simulators, ProgrammingInARowLom450,
                         ::testing::ValuesIn(lineage(Family::LOM450)), model_test_name);
INSTANTIATE_TEST_SUITE_P(Simulators, ProgrammingInARowLom,
                         ::testing::ValuesIn(lineage(Family::LOM)), model_test_name);

}  // namespace
