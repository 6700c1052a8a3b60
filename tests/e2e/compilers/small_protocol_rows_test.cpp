// Every program that speaks the small protocol, run as it is started, against a module that
// stays silent or acknowledges and never answers: on the wire, how often it sends a frame the
// module does not acknowledge, how often it asks again ('R') for a reply that does not come
// after the module acknowledged the request, and how far apart. Each program's attempts,
// acknowledge wait, reply waits and repeats are its own; a row taken over from another
// program's link would show here.
//
// The compilers are found by a probe the module acknowledges (the small protocol is on); the
// count is exact and the spacing a lower bound (a loaded machine only makes it longer). The
// screen read-outs (the viewer's, Pixterm's) are also run to their end against a module that
// serves the screen and then acknowledges nothing more: the frames that set its rate back go
// with the attempts and the acknowledge wait of the program's row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "golden.h"
#include "hardcopy/core/hc_link.h"
#include "lom/lom_profile.h"
#include "lom450/lom450_profile.h"
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/hc_readout.h"
#include "seriallink/module_table.h"
#include "pixterm/term_hardcopy.h"
#include "pixterm/term_state.h"
#include "pty_console.h"
#include "support/hc_replies.h"
#include "support/prog_files.h"
#include "support/pty_module.h"
#include "zolt/zolt_profile.h"
#include "zolt450/zolt450_profile.h"
#include "zoltterminal/core/port.h"

namespace {

// The module's side: what it answers.
enum class Answers {
    PROBE_ONLY,  // acknowledges a probe (ESC '?' and a frame), nothing else: silent
    ACK_ONLY,    // acknowledges every good frame, answers no request
    // A Zolt436-D in the small protocol: acknowledges the raw probe and every good frame,
    // serves its output in frames of 64 to 'S' (ESC '?' as data puts its identification
    // there, the hardcopy request its screen); once the whole screen has been fetched, it
    // acknowledges no data frame more (it still answers 'S', with nothing).
    READOUT,
};

// The read-out module's row, its request and its screen.
constexpr int READOUT_ROW = MODULE_ZOLT436_D;

HcPlan readout_plan()
{
    HcPlan plan;
    EXPECT_TRUE(hc_plan(module_table_full()[READOUT_ROW], {}, plan));
    return plan;
}

// A frame the program sent, or a probe, and when its last byte came.
struct Heard {
    bool probe = false;
    Bytes frame;
    int64_t ms = 0;
};

const Bytes SEND_REQUEST = {0x12, 0x01, 'S', 0x66};
const Bytes REPEAT_REQUEST = {0x12, 0x01, 'R', 0x65};

class RowModule {
public:
    RowModule(PtyPair& pty, Answers answers)
        : pty_(pty), answers_(answers), plan_(readout_plan()),
          screen_(hc_test_reply(plan_.cfg, READOUT_ROW, 0)), thread_([this] { run(); })
    {
    }
    ~RowModule()
    {
        stop_ = true;
        thread_.join();
    }
    RowModule(const RowModule&) = delete;
    RowModule& operator=(const RowModule&) = delete;

    std::vector<Heard> heard() const
    {
        std::lock_guard lock(mu_);
        return heard_;
    }
    // READOUT: the first of the frames heard once it went silent (none: the size of heard).
    size_t silent_from() const
    {
        std::lock_guard lock(mu_);
        return silent_from_;
    }

private:
    void run()
    {
        module_thread_keeps_pace();
        Bytes in;
        while (!stop_) {
            pollfd p{pty_.master_fd(), POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            uint8_t buf[512];
            const ssize_t n = ::read(pty_.master_fd(), buf, sizeof buf);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            in.insert(in.end(), buf, buf + n);
            take(in, int64_t(clock_now_ms()));
        }
    }
    // Takes the whole frames and probes at the front of in; other bytes are let go by.
    void take(Bytes& in, int64_t now)
    {
        size_t pos = 0;
        while (pos < in.size()) {
            size_t at = pos;
            bool probe = false;
            if (in[pos] == 0x1B) {
                if (pos + 1 >= in.size())
                    break;  // its next byte tells
                if (in[pos + 1] != '?') {
                    ++pos;
                    continue;
                }
                probe = true;
                at = pos + 2;
                if (at >= in.size())
                    break;
            }
            if (in[at] != 0x11 && in[at] != 0x12) {
                pos = at + (probe ? 0 : 1);
                continue;
            }
            if (at + 2 > in.size() || at + 3 + in[at + 1] > in.size())
                break;  // not whole yet
            const Bytes frame(in.begin() + long(at), in.begin() + long(at + 3 + in[at + 1]));
            pos = at + frame.size();
            const bool good =
                plain_small_frame(frame[0], Bytes(frame.begin() + 2, frame.end() - 1)) == frame;
            size_t index = 0;
            {
                std::lock_guard lock(mu_);
                index = heard_.size();
                heard_.push_back({probe, frame, now});
            }
            if (probe || (answers_ == Answers::ACK_ONLY && good))
                write({0x06});
            else if (answers_ == Answers::READOUT && good)
                serve(frame, index);
        }
        in.erase(in.begin(), in.begin() + long(pos));
    }
    // READOUT: answers a good frame of the program's (heard_[index]).
    void serve(const Bytes& frame, size_t index)
    {
        const Bytes data(frame.begin() + 2, frame.end() - 1);
        if (frame[0] == 0x11) {
            if (fetched_) {
                std::lock_guard lock(mu_);
                silent_from_ = std::min(silent_from_, index);
                return;
            }
            write({0x06});
            const Bytes answer =
                data == Bytes{0x1B, '?'}
                    ? hc_test_identification(module_table_full()[READOUT_ROW], READOUT_ROW)
                : data == plan_.request ? screen_
                                        : Bytes{};
            asked_ = asked_ || data == plan_.request;
            out_.insert(out_.end(), answer.begin(), answer.end());
            return;
        }
        write({0x06});
        if (data != Bytes{'S'})
            return;
        const size_t n = std::min<size_t>(out_.size(), 64);
        write(plain_small_frame(0x11, Bytes(out_.begin(), out_.begin() + long(n))));
        out_.erase(out_.begin(), out_.begin() + long(n));
        fetched_ = asked_ && out_.empty();
    }
    void write(const Bytes& bytes) { (void)!::write(pty_.master_fd(), bytes.data(), bytes.size()); }

    PtyPair& pty_;
    Answers answers_;
    const HcPlan plan_;
    const Bytes screen_;
    Bytes out_;             // READOUT: its output not yet fetched
    bool asked_ = false;    // ... the screen was asked for
    bool fetched_ = false;  // ... and has been fetched whole
    std::atomic<bool> stop_{false};
    mutable std::mutex mu_;
    std::vector<Heard> heard_;
    size_t silent_from_ = SIZE_MAX;
    std::thread thread_;
};

// The frames counted: the copies of the first frame (behind the first probe where the
// program probes), or, where the module acknowledges, the repeat requests behind the first
// output request; when each came, the first one's too. Closed once something else came.
struct Counted {
    std::vector<int64_t> at;
    bool closed = false;
};

Counted count_attempts(const std::vector<Heard>& heard, bool probes)
{
    Counted c;
    size_t i = 0;
    if (probes) {
        while (i < heard.size() && !heard[i].probe)
            ++i;
        ++i;
    }
    for (; i < heard.size(); ++i) {
        if (heard[i].probe || (!c.at.empty() && heard[i].frame != heard[i - 1].frame)) {
            c.closed = !c.at.empty();
            break;
        }
        c.at.push_back(heard[i].ms);
    }
    return c;
}

// The copies of the first frame from heard[from] on.
Counted count_copies(const std::vector<Heard>& heard, size_t from)
{
    Counted c;
    for (size_t i = from; i < heard.size(); ++i) {
        if (!c.at.empty() && heard[i].frame != heard[from].frame) {
            c.closed = true;
            break;
        }
        c.at.push_back(heard[i].ms);
    }
    return c;
}

Counted count_repeats(const std::vector<Heard>& heard)
{
    Counted c;
    size_t i = 0;
    while (i < heard.size() && (heard[i].probe || heard[i].frame != SEND_REQUEST))
        ++i;
    for (; i < heard.size(); ++i) {
        if (!c.at.empty() && (heard[i].probe || heard[i].frame != REPEAT_REQUEST)) {
            c.closed = true;
            break;
        }
        c.at.push_back(heard[i].ms);
    }
    return c;
}

// An upload file compiled from source by the family's compiler (the file it writes: out).
std::string compiled(const CompilerProfile& profile, const std::string& source, const char* out)
{
    const CompileRun run = golden_compile(profile, source, {}, {"-o"});
    const auto it = run.files.find(out);
    return it == run.files.end() ? std::string() : it->second;
}

const std::string LOM_BODY = "MAKRO 1\n#DL\n#ZL 1,2,'Hello, module'\n";
const std::string ZOLT_BODY = "MACRO 1\r\n#DL\r\n#ZL 10,10,'Hello, module'\r\n";

std::string zolt_file()
{
    return compiled(zolt_profile(), "ZOLT422-D 'Prog'\r\n" + ZOLT_BODY, "main.EEP");
}
std::string zolt450_file()
{
    return compiled(zolt450_profile(), "Zolt450-E <Prog>\r\n" + ZOLT_BODY, "main.DF");
}
std::string lom_file()
{
    return compiled(lom_profile(), "LOM436-D 'Prog'\n" + LOM_BODY, "main.EEP");
}
std::string lom450_file()
{
    return compiled(lom450_profile(), "LOM450-E 'Prog'\n" + LOM_BODY, "main.DF");
}
std::string tft_file()
{
    const Bytes b = TftFile{.d = image_bytes(0x600, 3)}.bytes();
    return std::string(b.begin(), b.end());
}
std::string wexo_file()
{
    const Bytes b = WexoFile{.image = image_bytes(WEXO_SYSTEM_AREA + 2000, 4)}.bytes();
    return std::string(b.begin(), b.end());
}

// Zoltterminal's port as its window makes it (10 attempts), open on the pty as COM3 in the
// small protocol: one cycle of its reader, which asks the module for its output.
void zoltterminal_cycle(const PtyPair& pty, const PtyTempDir& dir)
{
    PortOptions o;
    o.reader = false;  // the test is the reader
    o.ports.sys_root = dir / "no-system";
    o.ports.table_file = dir / "ports.ini";
    o.ports.notes_dir = dir / "state/dmsuite/lines";
    o.ports.use_environment = false;
    o.ports.overrides[3] = pty.slave_path();
    Port port(std::move(o));
    ASSERT_TRUE(port.Open(3, 9600));
    port.SetSmallProtocol(true);
    EXPECT_EQ(port.Poll(), -1);
}

// The hardcopy viewer's port as the viewer makes it, open on the pty as COM3: one read-out of
// the module's screen, which identifies the module first.
void hardcopy_readout(const PtyPair& pty, const PtyTempDir& dir)
{
    PortConfig pc = link_on_pty(HC_PORT_SETUP, const_cast<PtyPair&>(pty), dir);
    ASSERT_TRUE(com_open(pc, 3, 115200)) << com_last_error(pc);
    ModuleLink ml{.pc = &pc};
    std::vector<ModuleInfo> table = module_table();
    const HcScreen screen = hc_read_screen(ml, table, {.row = HC_VIEWER_ROW});
    EXPECT_NE(screen.outcome, HcOutcome::DONE);
    com_close(pc);
}

// The viewer's read-out of the READOUT module with its port at 9600: the screen comes at 115200
// and the rate is set back at the end, where the module has gone silent.
void hardcopy_readout_to_end(const PtyPair& pty, const PtyTempDir& dir)
{
    PortConfig pc = link_on_pty(HC_PORT_SETUP, const_cast<PtyPair&>(pty), dir);
    ASSERT_TRUE(com_open(pc, 3, 9600)) << com_last_error(pc);
    ModuleLink ml{.pc = &pc};
    std::vector<ModuleInfo> table = module_table();
    HcScreenOptions opt;
    opt.row = HC_VIEWER_ROW;
    opt.answer_ms = 1000;  // the raw ESC '?' is not answered
    opt.baud = 9600;
    const HcScreen screen = hc_read_screen(ml, table, opt);
    EXPECT_EQ(screen.outcome, HcOutcome::DONE);
    EXPECT_TRUE(screen.rate_changed);
    com_close(pc);
}

// Pixterm's acknowledge wait (-t) in the read-out below, in ticks: not the viewer's.
constexpr int PIXTERM_ACK_TICKS = 80;

// Pixterm's hardcopy (CTRL+F1) of the READOUT module, at 9600 in the small protocol: the
// screen comes at 115200 and the rate is set back at the end, where the module has gone silent.
void pixterm_hardcopy_to_end(const PtyPair& pty, const PtyTempDir& dir)
{
    Term t;
    std::string out;
    t.pc = link_on_pty(TERM_LINK, const_cast<PtyPair&>(pty), dir);
    t.pc.cts_limit = PIXTERM_ACK_TICKS;
    t.pc.handshake = 0;
    t.pc.protocol = PROTOCOL_SMALL;
    t.capture = &out;
    t.program_dir = dir.path() + "/";  // no window helper there
    t.tl.hardcopy_base = dir / "Hardcopy";
    t.tl.port = 3;
    t.tl.baud = 9600;
    t.hardcopy_answer_ms = 1000;  // the raw ESC '?' is not answered
    ASSERT_TRUE(com_open(t.pc, 3, 9600)) << com_last_error(t.pc);
    EXPECT_EQ(term_hardcopy(t), 1) << out;
    EXPECT_NE(out.find("saved as file"), std::string::npos) << out;
    com_close(t.pc);
}

struct RowCase {
    const char* name;
    const char* program;  // in the build's folder of programs; nullptr: in_process
    std::vector<std::string> args;
    const char* file_name;  // written into the program's folder
    std::string (*file)();  // ... with these bytes
    Answers answers;
    bool probes;  // the program probes first (the compilers)
    int count;    // frames sent, or repeats asked
    int gap_ms;   // the least time between two of them in the program's row
    // A program driven in this process rather than started (its window would wait for a
    // click): runs until its exchange is over.
    void (*in_process)(const PtyPair& pty, const PtyTempDir& dir) = nullptr;
};

void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.name;
}

class SmallProtocolRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(SmallProtocolRow, AttemptsAndRepeatsOnTheWire)
{
    const RowCase& c = GetParam();
    PtyPair pty;
    PtyTempDir dir;
    std::filesystem::create_directories(dir / "work");
    const std::string file = c.file();
    ASSERT_FALSE(file.empty()) << "no upload file";
    golden_write_file(dir / ("work/" + std::string(c.file_name)), file);
    const std::vector<std::pair<std::string, std::string>> env = {
        {"DMS_PORT_TABLE", dir / "ports.ini"},
        {"DMS_SYS_ROOT", dir / "no-system"},
        {"DMS_LINK_DIR", dir / "link"},
        {"XDG_STATE_HOME", dir / "state"},
        {"HOME", dir / "home"},
        {"DMS_COM3", pty.slave_path()},
    };
    RowModule module(pty, c.answers);
    auto counted = [&] {
        const std::vector<Heard> heard = module.heard();
        switch (c.answers) {
        case Answers::PROBE_ONLY: return count_attempts(heard, c.probes);
        case Answers::ACK_ONLY: return count_repeats(heard);
        case Answers::READOUT: break;
        }
        return count_copies(heard, module.silent_from());
    };
    std::string seen;
    if (c.in_process) {
        c.in_process(pty, dir);
    } else {
        PtyConsole run(std::string(DMS_BIN_DIR) + "/" + c.program, c.args, dir / "work", env);
        ASSERT_GT(run.pid, 0);
        bool ended = false;
        const bool whole = eventually(
            [&] {
                int st = 0;
                ended = ended || waitpid(run.pid, &st, WNOHANG) == run.pid;
                return counted().closed || ended;
            },
            std::chrono::seconds(60), [&] { run.read_some(20); });
        if (ended)
            run.pid = -1;
        seen = run.seen;
        ASSERT_TRUE(whole) << "still counting:\n" << seen;
    }
    const Counted got = counted();
    // Attempts: every copy of the frame; repeats: those behind the request.
    const size_t want = size_t(c.count) + (c.answers == Answers::ACK_ONLY ? 1 : 0);
    ASSERT_EQ(got.at.size(), want) << seen;
    for (size_t i = 1; i < got.at.size(); ++i)
        EXPECT_GE(got.at[i] - got.at[i - 1], c.gap_ms * 9 / 10)
            << "between " << i - 1 << " and " << i << "\n"
            << seen;
}

// A compiler programming the upload file `file` (direct programming: no compile).
RowCase compiler(const char* name, const char* program, const char* file, std::string (*bytes)(),
                 Answers answers, int count, int gap_ms)
{
    return {name, program, {"-c3", file}, file, bytes, answers, true, count, gap_ms};
}

// A console program; the file it may send is up.EEP.
RowCase console(const char* name, const char* program, std::vector<std::string> args,
                Answers answers, int count, int gap_ms)
{
    return {name, program, std::move(args), "up.EEP", lom_file, answers, false, count, gap_ms};
}

// A program driven in this process.
RowCase driven(const char* name, void (*run)(const PtyPair&, const PtyTempDir&), Answers answers,
               bool probes, int count, int gap_ms)
{
    return {name, nullptr, {}, "none.txt", lom_file, answers, probes, count, gap_ms, run};
}

constexpr Answers SILENT = Answers::PROBE_ONLY;
constexpr Answers UNANSWERED = Answers::ACK_ONLY;
constexpr Answers READ_OUT = Answers::READOUT;

INSTANTIATE_TEST_SUITE_P(
    Programs, SmallProtocolRow,
    ::testing::Values(
        // The Zolt compiler: 4 attempts while identifying, 50 ticks each, and as many repeats.
        compiler("ZoltSilent", "Zoltcompiler", "up.EEP", zolt_file, SILENT, 4, 500),
        compiler("ZoltUnanswered", "Zoltcompiler", "up.EEP", zolt_file, UNANSWERED, 4, 500),
        // The Zolt450 compiler: 2 while identifying.
        compiler("Zolt450Silent", "Zolt450compiler", "up.DF", zolt450_file, SILENT, 2, 500),
        compiler("Zolt450Unanswered", "Zolt450compiler", "up.DF", zolt450_file, UNANSWERED, 2, 500),
        // The LOM and LOM450 compilers: 2 attempts of 100 ticks, one 'R' after 100 ticks.
        compiler("LomSilent", "LOMcompiler", "up.EEP", lom_file, SILENT, 2, 1000),
        compiler("LomUnanswered", "LOMcompiler", "up.EEP", lom_file, UNANSWERED, 1, 1000),
        compiler("Lom450Silent", "LOM450compiler", "up.DF", lom450_file, SILENT, 2, 1000),
        compiler("Lom450Unanswered", "LOM450compiler", "up.DF", lom450_file, UNANSWERED, 1, 1000),
        // The ZoltTFT compiler: 2 while identifying, 50 ticks.
        compiler("ZoltTftSilent", "ZoltTFTcompiler", "up.DF", tft_file, SILENT, 2, 500),
        compiler("ZoltTftUnanswered", "ZoltTFTcompiler", "up.DF", tft_file, UNANSWERED, 2, 500),
        // The Wexo compiler: 3 attempts, the acknowledge within 15 ticks and TIMEOUT (30) ms
        // after each that failed; replies within TIMEOUT ticks.
        compiler("WexoSilent", "Wexocompiler", "up.EEP", wexo_file, SILENT, 3, 180),
        compiler("WexoUnanswered", "Wexocompiler", "up.EEP", wexo_file, UNANSWERED, 3, 300),
        // Pixterm: 3 attempts within its time-out (-t), replies within 50 ticks, 3 repeats.
        console("PixtermSilent", "Pixterm", {"-c3", "-b9600", "-p64", "-t50"}, SILENT, 3, 500),
        console("PixtermUnanswered", "Pixterm", {"-c3", "-b9600", "-p64", "-t50"}, UNANSWERED, 3,
                500),
        // wiresend: 3 attempts of 300 ticks.
        console("WiresendSilent", "wiresend", {"up.EEP", "-c3", "-b9600", "-p"}, SILENT, 3, 3000),
        // Zoltterminal: 10 attempts of 50 ticks, 50 ms after each that failed; replies within
        // 50 ticks, 10 repeats.
        driven("ZoltterminalSilent", zoltterminal_cycle, SILENT, false, 10, 550),
        driven("ZoltterminalUnanswered", zoltterminal_cycle, UNANSWERED, false, 10, 500),
        // The hardcopy viewer: one attempt during a read-out and one repeat, 50 ticks each;
        // three attempts for the frames after a fetch (the rate set back at the end).
        driven("HardcopySilent", hardcopy_readout, SILENT, true, 1, 500),
        driven("HardcopyUnanswered", hardcopy_readout, UNANSWERED, true, 1, 500),
        driven("HardcopySetBack", hardcopy_readout_to_end, READ_OUT, false, 3, 500),
        // Pixterm's hardcopy: its frames with the terminal's own 3 attempts within its -t.
        driven("PixtermHardcopySetBack", pixterm_hardcopy_to_end, READ_OUT, false, 3,
               PIXTERM_ACK_TICKS * 10)),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
