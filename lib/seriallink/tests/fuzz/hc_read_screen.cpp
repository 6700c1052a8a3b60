// The whole screen read-out (hc_read_screen) against a module whose replies are the input: the
// identification (ESC '?', the raw small-protocol probe, the newest series' questions in
// frames), the faster rate and the protocol switch, and the hardcopy reply as it arrives.
//
// The input's first byte sets the read-out's options: bit 0 the faster rate, bit 1 a port
// that opened at 230400, bit 2 a USB CDC port, bit 3 the newest series' video frame, bit 4 a
// table without the newest series' row (the console terminal's). The rest is what the module
// sends: pieces of a 16-bit length (low byte first) and that many bytes, one piece in answer
// to each write of the host. The far end of a socket pair stands in for the port: it writes
// its piece as the host's write begins, so the answer is there whenever the host looks. The
// clock moves a tick each time it is read, besides what is slept, so every wait and
// time-out runs out without waiting in real time. A socket has no rate: every rate change is
// refused by the port.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "seriallink/com_config.h"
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

// The module's end of the socket pair: each write of the host is answered with the next
// piece of the replies (and what the host wrote before is read and dropped).
class ScriptedModule {
public:
    ScriptedModule(const uint8_t* data, size_t size)
    {
        for (size_t at = 0; at + 2 <= size;) {
            const size_t n =
                std::min<size_t>(size_t(data[at]) | size_t(data[at + 1]) << 8, size - at - 2);
            pieces_.emplace_back(data + at + 2, data + at + 2 + n);
            at += 2 + n;
        }
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv) != 0)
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
        uint8_t sink[4096];
        while (recv(module_, sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
        if (next_ >= pieces_.size())
            return;
        const std::vector<uint8_t>& piece = pieces_[next_++];
        if (!piece.empty())
            (void)send(module_, piece.data(), piece.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }

    int host = -1;  // handed to the port record, which closes it

private:
    std::vector<std::vector<uint8_t>> pieces_;
    size_t next_ = 0;
    int module_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > INPUT_MAX)
        return 0;
    const uint8_t how = data[0];
    ScriptedModule module(data + 1, size - 1);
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

    ModuleLink ml{.pc = &pc, .cdc = (how & 4) != 0};
    std::vector<ModuleInfo> table = module_table(
        (how & 16) ? ModuleTableShape{.first_rows = MODULE_GRYFON34_R + 1} : ModuleTableShape{});
    HcScreenOptions opt;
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
    if (r.rate_changed || r.baud != opt.baud)
        std::abort();  // a socket takes no rate
    return 0;
}
