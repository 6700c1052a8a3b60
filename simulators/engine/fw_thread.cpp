// The firmware thread: power-on passes, the idle pass, fetching and dispatching commands,
// and the thread control that other threads use (start, stop, reset, tick, wait_idle).
#include "engine/fw_thread.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "fw_internal.h"
#include "engine/cmd_table.h"
#include "engine/fw_commands.h"
#include "engine/sim_device.h"
#include "engine/sim_link.h"
#include "engine/sim_reader.h"

SimModule::SimModule(const ModelRow& row, const SimDevice& dev, uint32_t image_bytes)
    : model(row), device(dev)
{
    observer = &silent_;
    settings_baud = row.baud_default;
    baud = row.baud_default;
    bang_value = row.bang_default;
    flash_reset(flash, image_bytes != 0 ? image_bytes : uint32_t(row.mem_kb_default) * 1024u);
    if (device.init)
        device.init(*this);
}

SimModule::~SimModule()
{
    sim_stop(*this);
}

std::unique_ptr<SimModule> sim_create_with(const ModelRow& row, const SimDevice& device,
                                           uint32_t image_bytes)
{
    return std::make_unique<SimModule>(row, device, image_bytes);
}

void sim_start(SimModule& m)
{
    if (m.thread.joinable())
        return;
    m.quit = false;
    m.closing = false;
    const uint32_t before = m.power_ons;
    m.thread = std::thread([&m] { sim_firmware_run(m); });
    // Named, so that a look at the program's threads (top -H, the idle script) tells it apart.
    pthread_setname_np(m.thread.native_handle(), "firmware");
    // The power-on pass empties the input ring: bytes the host writes before the new thread
    // got that far would be lost. Returning after it, the module keeps whatever comes next.
    std::unique_lock lk(m.mu);
    m.idle_cv.wait(lk, [&] { return m.power_ons != before || m.quit; });
}

void sim_stop(SimModule& m)
{
    {
        std::lock_guard lk(m.mu);
        m.quit = true;
    }
    m.wake_cv.notify_all();
    if (m.thread.joinable())
        m.thread.join();
}

namespace {

// The close's wait: true once the firmware has carried out everything the host gave it (the
// interpreter stands between commands behind the ring's last byte, or waits for more with the
// ring empty) or ended at a restart; the rest of a feed is moved in meanwhile.
bool carried_out(SimModule& m, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (sim_feed_active(m) && m.input.count() <= FEED_MARK)
            sim_feed_chunk(m);
        const uint64_t want = m.input.stored_total();
        uint64_t before = m.settle_want;
        while (before < want && !m.settle_want.compare_exchange_weak(before, want)) {
        }
        if (before < want)
            sim_wake(m);  // a thread that waits for input settles on waking
        std::unique_lock lk(m.mu);
        const bool fed = !sim_feed_active(m);
        if (m.quit || (fed && m.input_settled >= want) ||
            (fed && m.waiting && !m.wake_pending && m.input.count() == 0))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        m.idle_cv.wait_for(lk, std::chrono::milliseconds(5));
    }
}

}  // namespace

bool sim_close(SimModule& m, int timeout_ms)
{
    bool done = true;
    if (m.thread.joinable()) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        m.closing = true;
        sim_wake(m);  // a wait ('X') ends at once
        done = carried_out(m, deadline);
    }
    sim_stop(m);
    return done;
}

void sim_wake(SimModule& m)
{
    {
        std::lock_guard lk(m.mu);
        m.wake_pending = true;
    }
    m.wake_cv.notify_all();
}

void sim_request_reset(SimModule& m, int cause)
{
    {
        std::lock_guard lk(m.mu);
        m.reset_cause = cause;
        m.running = false;
        m.reset = true;
    }
    m.wake_cv.notify_all();
}

void fw_block(SimModule& m)
{
    if (m.sync) {
        // Nothing blocks here: the next slice of the input, or the end of the run.
        if (!sim_feed_active(m) || sim_feed_chunk(m) == 0)
            m.quit = true;
        return;
    }
    // Between commands only: a command waiting for its parameters may hold the display.
    if (!m.command_active)
        sim_tick_settle(m, std::exchange(m.worked, false));
    std::unique_lock lk(m.mu);
    if (!m.wake_pending && !m.reset && !m.quit) {
        m.waiting = true;
        m.idle_cv.notify_all();
        m.wake_cv.wait(lk, [&] { return m.wake_pending || m.reset || m.quit; });
        m.waiting = false;
    }
    m.wake_pending = false;
}

void sim_sleep_ms(SimModule& m, uint32_t ms)
{
    if (ms == 0 || m.sync || m.closing)
        return;
    if (m.clock) {
        m.clock->sleep_ms(ms);
        return;
    }
    std::unique_lock lk(m.mu);
    m.wake_cv.wait_for(lk, std::chrono::milliseconds(ms),
                       [&] { return m.reset || m.quit || m.closing; });
}

void sim_tick(SimModule& m)
{
    if (!m.running)
        return;
    sim_ticks(m, 1);
    sim_wake(m);
}

bool sim_wait_idle(SimModule& m, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (sim_feed_active(m) && m.input.count() <= FEED_MARK)
            sim_feed_chunk(m);
        std::unique_lock lk(m.mu);
        if (m.waiting && !m.wake_pending && m.input.count() == 0 && !sim_feed_active(m))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        m.idle_cv.wait_for(lk, std::chrono::milliseconds(5));
    }
}

void sim_run_sync(SimModule& m, std::vector<uint8_t> input, uint64_t budget)
{
    if (m.thread.joinable())
        return;
    m.sync = true;
    m.sync_budget = budget;
    m.quit = false;
    sim_set_feed(m, std::move(input));
    sim_firmware_run(m);
    m.sync = false;
}

uint64_t sim_power_on_count(SimModule& m)
{
    std::lock_guard lk(m.mu);
    return m.passes;
}

void sim_power_on(SimModule& m)
{
    // The input ring starts empty: commands sent before the restart are not carried out. The
    // output ring keeps what the module answered before it (the 'E' of an upload that did not
    // fit, say), so the host still gets it, whether it reads before the restart or after.
    // The COM link sees the new pass and starts afresh too. The reset counts as pending until
    // the input ring is empty, so that a held port (sim_feed_holds_input) gives nothing to it
    // before it is cleared.
    m.input.clear();
    ++m.power_ons;
    m.input_settled = m.input.gone_total();
    m.reset = false;
    m.command_active = false;
    m.stop_auto = false;
    m.idle_counter = 0;
    m.bang_value = m.model.bang_default;
    m.address = m.model.settings_address ? m.rs485_address : 255;
    m.deselected = false;
    // Room in the input ring, and the restart a fed upload asked for: a COM link waiting for
    // either goes on.
    sim_bell_input_taken(m);
    sim_bell_release(m);
    macro_power_on(m);
}

void sim_input_settle(SimModule& m)
{
    const uint64_t want = std::max(m.feed_mark.load(std::memory_order_relaxed),
                                   m.settle_want.load(std::memory_order_relaxed));
    if (m.input_settled.load(std::memory_order_relaxed) < want) {
        m.input_settled = m.input.gone_total();
        sim_bell_release(m);  // the fed bytes may all be carried out now
    }
}

bool sim_wait_input_done(SimModule& m, int timeout_ms)
{
    if (m.power_ons == 0)
        return true;
    const uint64_t want = m.input.stored_total();
    if (m.input_settled >= want)
        return true;
    uint64_t before = m.settle_want;
    while (before < want && !m.settle_want.compare_exchange_weak(before, want)) {
    }
    sim_wake(m);  // a thread that waits for input settles on waking
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (m.input_settled < want) {
        if (m.quit || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void sim_plain_char(SimModule& m, uint8_t byte)
{
    if (m.device.plain_char)
        m.device.plain_char(m, byte);
    else
        m.observer->on_plain_char(byte);
}

namespace {

// Background work between commands, only while no macro runs.
void idle_pass(SimModule& m)
{
    if (m.stop_auto.exchange(false))
        macro_auto_stop(m);
    // The idle counter paces the macro processes.
    if (m.model.process_count > 0 && m.idle_counter < 255)
        ++m.idle_counter;
    if (m.device.idle_events)
        m.device.idle_events(m);
    if (m.model.process_count > 0 && m.idle_counter > 1 && m.processes_enabled)
        macro_process_idle(m);
    macro_auto_idle(m);
}

void start_up_macro(SimModule& m)
{
    const ImageTables& t = m.model.tables;
    if (t.startup == SIM_NO_TABLE)
        macro_start(m, t.normal, 0, MACRO_ANY);
    else
        macro_start(m, t.startup, uint32_t(m.reset_cause.load()), MACRO_ANY);
}

bool stopping(const SimModule& m)
{
    return m.reset || m.quit;
}

}  // namespace

void sim_firmware_run(SimModule& m)
{
    while (!m.quit) {
        {
            std::lock_guard lk(m.mu);
            // A restart while the program closes: what came before it is carried out, and
            // what it would run is no host's input.
            if (m.closing && m.passes > 0) {
                m.quit = true;
                m.idle_cv.notify_all();
                break;
            }
            ++m.passes;
        }
        if (m.baud != m.settings_baud) {
            m.baud = m.settings_baud;
            m.observer->on_baud(m.baud);
        }
        sim_power_on(m);
        {
            std::lock_guard lk(m.mu);  // sim_start may wait for the input ring to be emptied
        }
        m.idle_cv.notify_all();
        if (m.device.power_on)
            m.device.power_on(m);
        m.observer->on_power_on(m.reset_cause);
        start_up_macro(m);
        m.running = true;
        while (!stopping(m)) {
            for (;;) {
                if (!macro_running(m) && !m.closing)
                    idle_pass(m);
                if (m.device.fetch_wait)
                    m.device.fetch_wait(m);
                sim_input_settle(m);
                if (sim_try_fetch_byte(m))
                    break;
                fw_block(m);
            }
            if (stopping(m))
                break;
            const uint8_t b = m.current;
            if (m.deselected) {
                sim_deselected_byte(m, b);
                continue;
            }
            if (b == SIM_ESC || (b == SIM_HASH && m.model.hash_introducer)) {
                m.command_active = true;
                m.introducer = b;
                if (m.device.before_command)
                    m.device.before_command(m);
                sim_fetch_letter(m);
                cmd_dispatch(m);
                if (m.device.after_command)
                    m.device.after_command(m);
                m.command_active = false;
            } else {
                sim_plain_char(m, b);
            }
        }
    }
}
