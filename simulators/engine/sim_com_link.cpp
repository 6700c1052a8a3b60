#include "engine/sim_com_link.h"

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "seriallink/com_config.h"
#include "platform/serial_device.h"
#include "seriallink/com_link.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"
#include "engine/small_proto.h"

namespace {

// The module's side of a COM port: always RTS/CTS (the host's flow control holds the module
// back), a long write time-out, a short pause before closing.
constexpr LinkSetup SIM_LINK = {.com = {.usb_programmer = false,
                                        .programmer_reconnect = false,
                                        .always_handshake = true,
                                        .write_timeout_ms = 60000,
                                        .close_pause_ms = 200}};

constexpr int SMALL_READ = 67;
// The longest an output request waits for the interpreter to carry out what came before it:
// well inside the half second a host gives the acknowledge.
constexpr int SMALL_OUTPUT_WAIT_MS = 200;
constexpr auto FRAME_TICK = std::chrono::milliseconds(100);
// Where no event tells when the port can go on (CTS low, the driver's queue full, a port that
// woke the thread without work): the pause before the next look.
constexpr int PORT_PAUSE_MS = 5;

}  // namespace

struct ComLink {
    SimModule& m;
    PortConfig pc = port_config_make(SIM_LINK);
    std::atomic<bool> quit{false};
    const std::function<bool()> quitting = [this] { return quit.load(); };
    std::atomic<bool> small{false};
    std::atomic<int> new_baud{0};  // a rate the module switched to, applied by the thread
    std::atomic<bool> rts{true};   // the level RTS was set to last
    bool polled = false;           // served by the program's timer instead of the thread
    SmallProtoServer sp;
    uint32_t power_ons = 0;       // the module's power-on the server was set up for
    std::vector<uint8_t> unsent;  // taken from the output ring, not yet written
    std::chrono::steady_clock::time_point next_tick = std::chrono::steady_clock::now();
    std::thread thread;
    // The port has gone (hung up: an adapter pulled, a pseudo-terminal whose far end closed):
    // nothing is served any more, and the module's observer was told once.
    std::atomic<bool> lost{false};
    // The thread's sleeps: what woke the last one, and for tests the passes made and whether
    // the thread sleeps without a time limit.
    short woke = 0;
    std::atomic<uint64_t> passes{0};
    std::atomic<bool> sleeping{false};
    std::atomic<bool> writing{false};

    explicit ComLink(SimModule& mod)
        : m(mod), sp(smallproto_new(mod.rs485_address)), power_ons(mod.power_ons)
    {
    }

    void set_rts(bool on)
    {
        if (on != rts) {
            com_set_rts(pc, on);
            rts = on;
        }
    }

    // Raw: the output ring goes out as far as the port takes it; what came in goes to the
    // input ring. True when something was done.
    bool pass_raw()
    {
        // The interpreter took the input ring below the low mark: the host may send again.
        if (!rts && m.input.count() < COM_RTS_ON)
            set_rts(true);
        bool busy = false;
        if (unsent.empty() && m.output.count() > 0 && com_pending(pc) <= long(COM_SLICE)) {
            unsent.resize(COM_SLICE);
            unsent.resize(m.output.read(unsent));
        }
        if (!unsent.empty() && !com_held(pc)) {
            // A write the port took only in part leaves the rest for the next pass.
            const size_t n = serial_write(pc.dev, unsent.data(), unsent.size(), 0);
            if (n > 0) {
                unsent.erase(unsent.begin(), unsent.begin() + n);
                busy = true;
            }
        }
        // While a feed holds the input back, what the host sends waits in the port.
        const long waiting = sim_feed_holds_input(m) ? 0 : com_waiting(pc);
        if (waiting <= 0)
            return busy;
        size_t take = std::min(size_t(waiting), COM_SLICE);
        if (polled && m.input.count() >= COM_RTS_OFF) {
            set_rts(false);  // full: the bytes wait in the port
            return busy;
        }
        // What does not fit into the input ring stays in the port's queue (the driver's flow
        // control holds the host back) instead of being lost.
        take = std::min(take, m.input.room());
        if (take > 0) {
            std::vector<uint8_t> in(take);
            const long got = com_read(pc, in.data(), in.size(), 0);
            if (got > 0) {
                in.resize(size_t(got));
                sim_input_write(m, in);
            }
            busy = true;
        }
        if (m.input.count() > COM_RTS_OFF)
            set_rts(false);
        return busy;
    }

    bool pass_small()
    {
        // Frames hold the host back in the small protocol, not RTS: a stop raw mode set
        // before the switch would keep every frame from coming.
        if (!rts)
            set_rts(true);
        // Every power-on or reset of the module leaves the server as it starts.
        if (const uint32_t p = m.power_ons; p != power_ons) {
            power_ons = p;
            sp = smallproto_new(m.rs485_address);
        }
        // The frame time-out counts down in 100 ms ticks; without a frame on its way the
        // ticks change nothing and are skipped.
        const auto now = std::chrono::steady_clock::now();
        if (sp.countdown == 0 && next_tick <= now)
            next_tick += (now - next_tick) / FRAME_TICK * FRAME_TICK;
        for (; next_tick <= now; next_tick += FRAME_TICK)
            smallproto_tick(sp);
        // A feed holding the input back leaves the host's frames unanswered in the port.
        const long waiting = sim_feed_holds_input(m) ? 0 : com_waiting(pc);
        if (waiting <= 0)
            return false;  // the idle wait ends as soon as the rest of a frame comes
        uint8_t buf[SMALL_READ];
        const long n = com_read(pc, buf, size_t(std::min(waiting, long(SMALL_READ))), 0);
        if (n <= 0)
            return true;
        for (long i = 0; i < n; ++i) {
            if (!smallproto_parse(sp, buf[i], m.input.room()))
                continue;
            // A module answers its commands at once: the output the host asks for holds the
            // answers to what it sent before, unless the interpreter is busy for longer.
            if (sp.selected && smallproto_asks_output(sp))
                sim_wait_input_done(m, SMALL_OUTPUT_WAIT_MS);
            std::vector<uint8_t> out = smallproto_answer(sp, m, m.rs485_address);
            if (!out.empty())
                write_all(out);
        }
        return true;
    }

    // Writes an answer, waiting as long as the link's write time-out for a host that reads
    // late. Closing the link ends the wait (the deleter rings the bell) and drops what the
    // host has not taken of the answer.
    void write_all(const std::vector<uint8_t>& out)
    {
        if (quit)
            return;  // a link being closed answers nothing more
        writing = true;
        const size_t n = serial_write(pc.dev, out.data(), out.size(), pc.com.write_timeout_ms,
                                      SerialStop{.asked = &quitting, .fd = m.bell.fd});
        writing = false;
        if (n < out.size() && quit)
            com_discard_output(pc);
    }

    // The host asked the module for a rate its port does not take (or the port failed while
    // it was set): the port stays at the one it has, and the simulator's window says why.
    void refused_rate(int rate)
    {
        m.observer->on_message("Error: QV " + std::string(m.model.name) + " simulator",
                               "COM" + std::to_string(pc.port) + ": " +
                                   com_rate_failure_text(pc, rate) + ", it stays at " +
                                   std::to_string(pc.baud) + " baud");
    }

    // Sets the port to a rate the module switched to, once.
    void take_rate()
    {
        if (const int rate = new_baud.exchange(0); rate > 0 && !com_set_baud(pc, rate))
            refused_rate(rate);
    }

    // A port that hung up never serves again (a pseudo-terminal that has gone never comes
    // back; an adapter plugged in again is another device): the link stops and says so.
    bool gone()
    {
        if (lost)
            return true;
        if (!serial_hung_up(pc.dev))
            return false;
        lost = true;
        m.observer->on_port_gone(pc.port);
        return true;
    }

    bool pass()
    {
        if (gone())
            return false;
        take_rate();
        return small ? pass_small() : pass_raw();
    }

    // What the host sent that the port holds when the link closes has reached the module: raw,
    // it comes into the input ring as far as there is room (a feed on its way keeps it back, as
    // in a pass). Frames of the small protocol that were not acknowledged are not taken.
    void take_rest()
    {
        if (small || lost || sim_feed_holds_input(m) || serial_hung_up(pc.dev))
            return;
        const long waiting = com_waiting(pc);
        const size_t take = waiting > 0 ? std::min(size_t(waiting), m.input.room()) : 0;
        if (take == 0)
            return;
        std::vector<uint8_t> in(take);
        const long got = com_read(pc, in.data(), in.size(), 0);
        if (got > 0) {
            in.resize(size_t(got));
            sim_input_write(m, in);
        }
    }

    // What a sleep waits for at the port (poll events) and for how long at most (-1: no
    // limit).
    struct Sleep {
        short events = 0;
        int timeout_ms = -1;
        void pause(int ms) { timeout_ms = timeout_ms < 0 ? ms : std::min(timeout_ms, ms); }
    };

    // Host bytes the next pass takes: bytes on the port, unless a feed holds them back (then
    // its end rings) or the input ring is full with bytes waiting (then room rings). False
    // when what the bell was armed for is there already.
    bool plan_input(Sleep& s, size_t& room_mark)
    {
        if (sim_feed_holds_input(m)) {
            m.bell.want_release = true;
            return sim_feed_holds_input(m);
        }
        if (!small && m.input.room() == 0 && com_waiting(pc) > 0) {
            room_mark = m.input.capacity();
            return true;
        }
        s.events |= POLLIN;
        return true;
    }

    // Raw: the output ring (output rings), RTS held back (room below the low mark rings),
    // output the port did not take (the port becomes writable).
    bool plan_raw(Sleep& s, size_t& room_mark)
    {
        if (!rts)
            room_mark = std::max(room_mark, COM_RTS_ON);
        if (!unsent.empty()) {
            if (com_held(pc))
                s.pause(PORT_PAUSE_MS);  // no event tells when CTS comes back
            else
                s.events |= POLLOUT;
            return true;
        }
        m.bell.want_output = true;
        if (m.output.count() == 0)
            return true;
        // The driver's queue holds more than a slice: it drains at the line's pace.
        s.pause(PORT_PAUSE_MS);
        return com_pending(pc) > long(COM_SLICE);
    }

    // Small protocol: a frame on its way times out in ticks.
    void plan_small(Sleep& s)
    {
        if (sp.countdown == 0)
            return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            next_tick - std::chrono::steady_clock::now());
        s.pause(int(std::max<int64_t>(0, left.count())));
    }

    // Arms the bell for what the next pass needs from other threads and says what to wait
    // for at the port. False when it has come already: the pass runs again at once.
    bool plan(Sleep& s)
    {
        if (lost)
            return true;  // only closing (the bell) ends the sleep
        size_t room_mark = 0;
        if (!plan_input(s, room_mark))
            return false;
        if (small)
            plan_small(s);
        else if (!plan_raw(s, room_mark))
            return false;
        if (room_mark != 0) {
            m.bell.want_room_below = room_mark;
            if (m.input.count() < room_mark)
                return false;
        }
        // A port that woke the last sleep and left the pass without work (an error it keeps
        // reporting) is looked at again after a pause, not at once.
        if (const short futile = woke & s.events; futile != 0) {
            s.events = short(s.events & ~futile);
            s.pause(PORT_PAUSE_MS);
        }
        return true;
    }

    // Sleeps until the port, the bell or the plan's time limit wakes the thread.
    void sleep()
    {
        Sleep s;
        const bool due = plan(s);
        woke = 0;
        if (due) {
            // The port stays in the set without events too: a hang-up is reported anyway.
            pollfd p[2] = {{m.bell.fd, POLLIN, 0}, {pc.dev.fd, s.events, 0}};
            sleeping = s.timeout_ms < 0;
            if (poll(p, lost ? 1 : 2, s.timeout_ms) > 0) {
                if (p[0].revents != 0)
                    sim_bell_take(m.bell);
                woke = short(p[1].revents & (POLLIN | POLLOUT));
            }
            sleeping = false;
        }
        sim_bell_disarm(m.bell);
    }

    void run()
    {
        while (!quit) {
            ++passes;
            if (pass())
                woke = 0;  // what woke the thread had work for it
            else
                sleep();
        }
    }
};

void ComLinkDeleter::operator()(ComLink* s) const
{
    s->quit = true;
    sim_bell_ring(s->m.bell);
    if (s->thread.joinable())
        s->thread.join();
    s->take_rest();
    com_close(s->pc);
    s->m.com_open = false;
    delete s;
}

ComLinkPtr com_link_open(SimModule& m, int port, int baud, bool small_protocol, std::string* error,
                         std::function<bool(int baud)> refuses_rate)
{
    ComLinkPtr s(new ComLink(m));
    s->pc.handshake = 0;
    s->pc.dev.refuses_rate = std::move(refuses_rate);
    if (!com_open(s->pc, port, baud)) {
        if (error)
            *error = com_last_error(s->pc);
        return nullptr;
    }
    s->small = small_protocol;
    s->polled = !m.model.com_thread;
    m.com_open = true;
    if (!s->polled) {
        if (sim_bell_open(m.bell) < 0) {
            if (error)
                *error = "cannot make the COM link's wake-up descriptor";
            m.com_open = false;
            return nullptr;
        }
        s->thread = std::thread([p = s.get()] { p->run(); });
        pthread_setname_np(s->thread.native_handle(), "com link");
    }
    return s;
}

void com_link_set_protocol(ComLink& s, bool small_protocol)
{
    s.small = small_protocol;
    sim_bell_ring(s.m.bell);
}

void com_link_set_baud(ComLink& s, int baud)
{
    s.new_baud = baud;
    // A polled link has no pass coming until the host sends again, and the host sends at the
    // new rate: the port takes it now.
    if (s.polled)
        s.take_rate();
    else
        sim_bell_ring(s.m.bell);
}

ComLinkSleep com_link_sleep(const ComLink& s)
{
    return {s.passes.load(), s.sleeping.load(), s.writing.load()};
}

void com_link_poll(ComLink& s)
{
    if (s.polled)
        s.pass();
}

bool com_link_rts(const ComLink& s)
{
    return s.rts;
}

int com_link_poll_fd(const ComLink& s)
{
    return s.polled ? s.pc.dev.fd : -1;
}

bool com_link_busy(ComLink& s)
{
    if (!s.polled || s.lost)
        return false;
    return !s.unsent.empty() || s.m.output.count() > 0 || !s.rts || com_waiting(s.pc) > 0 ||
           serial_hung_up(s.pc.dev);
}

bool com_link_lost(const ComLink& s)
{
    return s.lost;
}
