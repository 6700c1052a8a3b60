// The whole screen read-out (hc_read_screen) against a module whose replies are the input: the
// identification (ESC '?', the raw small-protocol probe, the newest series' questions in
// frames), the faster rate and the protocol switch, and the hardcopy reply as it arrives.
//
// The input's first byte sets the read-out's options: bit 0 the faster rate, bit 1 a port
// that opened at 230400, bit 2 a USB CDC port, bit 3 the newest series' video frame, bit 4 a
// table without the newest series' row (the console terminal's), bit 5 a pseudo-terminal as
// the port (it takes rates) instead of a socket pair (which takes none), bit 6 a port that
// refuses a faster rate every second time it is set (it takes the rate when tried, then does
// not follow), bit 7 a module that goes away after its last reply (the port is lost).
// The rest is what the module sends: pieces of a 16-bit length (low byte first) and that
// many bytes, one piece in answer to each write of the host. The far end stands in for the
// module: it writes its piece as the host's write begins, so the answer is there whenever
// the host looks. The clock moves a tick each time it is read, besides what is slept, so
// every wait and time-out runs out without waiting in real time.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "seriallink/com_config.h"
#include "seriallink/com_link.h"
#include "seriallink/hc_readout.h"
#include "seriallink/module_table.h"
#include "seriallink/tick.h"

namespace {

constexpr size_t INPUT_MAX = 1 << 16;

// Time that moves on its own: a tick each time it is read, and what is slept.
class RushingClock {
public:
    RushingClock()
    {
        source_.now_ms = [](void* ctx) { return static_cast<RushingClock*>(ctx)->now_ += TICK_MS; };
        source_.sleep_ms = [](void* ctx, uint32_t ms) {
            static_cast<RushingClock*>(ctx)->now_ += ms;
        };
        source_.ctx = this;
        clock_set_source(&source_);
    }
    ~RushingClock() { clock_set_source(nullptr); }
    RushingClock(const RushingClock&) = delete;
    RushingClock& operator=(const RushingClock&) = delete;

private:
    uint64_t now_ = 1000;
    ClockSource source_{};
};

// The module's end of the line: each write of the host is answered with the next piece of
// the replies (and what the host wrote before is read and dropped). A module that goes away
// closes its end once it has sent its last piece.
class ScriptedModule {
public:
    ScriptedModule(const uint8_t* data, size_t size, bool pty, bool goes_away)
        : goes_away_(goes_away)
    {
        for (size_t at = 0; at + 2 <= size;) {
            const size_t n =
                std::min<size_t>(size_t(data[at]) | size_t(data[at + 1]) << 8, size - at - 2);
            pieces_.emplace_back(data + at + 2, data + at + 2 + n);
            at += 2 + n;
        }
        int sv[2];
        if (pty ? !open_pty(sv) : socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv) != 0)
            return;
        host = sv[0];
        module_ = sv[1];
    }
    ~ScriptedModule()
    {
        if (module_ >= 0)
            close(module_);
    }
    ScriptedModule(const ScriptedModule&) = delete;
    ScriptedModule& operator=(const ScriptedModule&) = delete;

    // Called as a write of the host begins.
    void answer()
    {
        if (module_ < 0)
            return;
        uint8_t sink[4096];
        while (read(module_, sink, sizeof sink) > 0) {
        }
        if (next_ < pieces_.size()) {
            const std::vector<uint8_t>& piece = pieces_[next_++];
            if (!piece.empty())
                (void)!write(module_, piece.data(), piece.size());
        }
        if (goes_away_ && next_ >= pieces_.size()) {
            close(module_);
            module_ = -1;
        }
    }

    int host = -1;  // handed to the port record, which closes it

private:
    // A raw pseudo-terminal, both ends non-blocking: sv[0] the port, sv[1] the module.
    static bool open_pty(int sv[2])
    {
        int module = -1, port = -1;
        if (openpty(&module, &port, nullptr, nullptr, nullptr) != 0)
            return false;
        termios t{};
        tcgetattr(port, &t);
        cfmakeraw(&t);
        tcsetattr(port, TCSANOW, &t);
        fcntl(module, F_SETFL, fcntl(module, F_GETFL) | O_NONBLOCK);
        fcntl(port, F_SETFL, fcntl(port, F_GETFL) | O_NONBLOCK);
        sv[0] = port;
        sv[1] = module;
        return true;
    }

    std::vector<std::vector<uint8_t>> pieces_;
    size_t next_ = 0;
    int module_ = -1;
    bool goes_away_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > INPUT_MAX)
        return 0;
    const uint8_t how = data[0];
    const bool pty = (how & 32) != 0;
    signal(SIGPIPE, SIG_IGN);  // a host writing to a socket whose module went away
    ScriptedModule module(data + 1, size - 1, pty, (how & 128) != 0);
    if (module.host < 0)
        return 0;
    RushingClock clock;

    PortConfig pc = port_config_make({.com = {.programmer_reconnect = false}});
    pc.link = LinkType::COM;
    pc.dev.fd = module.host;  // the device closes it
    pc.dev.path = "the fuzzed port";
    pc.dev.write_observer = [&module](size_t) { module.answer(); };
    pc.port = 3;
    pc.baud = 115200;
    pc.handshake = 0;
    pc.block_size = 256;  // each request in one write
    if (how & 64) {
        int tries = 0;
        pc.dev.refuses_rate = [tries](int baud) mutable {
            return baud > 115200 && ++tries % 2 == 0;
        };
    }

    ModuleLink ml{.pc = &pc, .cdc = (how & 4) != 0};
    std::vector<ModuleInfo> table = module_table(
        (how & 16) ? ModuleTableShape{.first_rows = MODULE_GRYFON34_R + 1} : ModuleTableShape{});
    HcScreenOptions opt;
    opt.row = HcReadoutRow{.cts_limit = 10, .retries = 1, .retries_after_fetch = 3};  // a viewer's
    opt.plan.video = (how & 8) != 0;
    opt.answer_ms = 200;
    opt.faster = (how & 1) != 0;
    opt.high_rate = (how & 2) != 0;
    opt.readout = {.chunk = 1024, .tick_ms = 20, .silent_ticks = 10};
    const HcScreen r = hc_read_screen(ml, table, opt);

    // What the read-out says of itself holds.
    if (r.outcome == HcOutcome::DONE && !hc_decode_done(r.decoder))
        std::abort();
    if (r.row >= int(table.size()) || (r.outcome != HcOutcome::NO_MODULE && r.row < 0))
        std::abort();
    if (!pty && (r.rate_changed || r.baud != opt.baud))
        std::abort();  // a socket takes no rate
    if (com_is_open(pc) && r.baud != pc.baud)
        std::abort();  // the read-out's rate is the one the port took
    if (r.refused_rate > 0 && (r.rate_changed || r.refused_rate == r.baud))
        std::abort();
    return 0;
}
