// The tick and its plan.
#include "engine/sim_tick.h"

#include <chrono>

#include "engine/display/disp_timer.h"
#include "engine/fw_thread.h"
#include "engine/macro_engine.h"
#include "engine/sim_device.h"
#include "engine/sim_module.h"
#include "engine/sim_ports.h"

bool sim_ticks(SimModule& m, int n)
{
    if (!m.running || n < 1)
        return false;
    bool work = false;
    for (int i = 0; i < n; ++i) {
        // With |= the macro's tick runs in every round, whatever earlier rounds reported. The
        // backlight's tick reports nothing, so it alone never wakes the firmware.
        work |= macro_tick(m);
        sim_backlight_tick(m);
        if (m.device.tick)
            work |= m.device.tick(m);
    }
    if (work)
        sim_wake(m);
    return work;
}

bool sim_wait_settled(SimModule& m, int timeout_ms)
{
    std::unique_lock lk(m.mu);
    // m.waiting alone is not enough: it can still be set from before a wake the firmware has not
    // acted on yet, which wake_pending shows. A quit also ends the wait and counts as settled.
    return m.idle_cv.wait_for(lk, std::chrono::milliseconds(timeout_ms),
                              [&] { return (m.waiting && !m.wake_pending) || m.quit; });
}

int sim_tick_due(SimModule& m)
{
    if (!m.running)
        return 0;
    int due = timer_sooner(macro_tick_due(m), m.backlight.countdown.load());
    if (m.device.tick_due)
        due = timer_sooner(due, m.device.tick_due(m));
    return due;
}

int64_t sim_tick_now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sim_tick_plan_begin(SimModule& m)
{
    // While next is 0, sim_tick_settle reports any running countdown, since the program may have
    // read the old ones already.
    m.tick_plan.next = 0;
}

void sim_tick_plan_set(SimModule& m, int64_t next)
{
    m.tick_plan.next = next;
}

void sim_tick_settle(SimModule& m, bool worked)
{
    SimTickPlan& plan = m.tick_plan;
    if (!plan.used)
        return;
    bool tell = worked;
    if (!tell) {
        // A countdown the firmware started (a cursor blinks again, a macro step reloaded its
        // delay) that ends before the planned tick, or while the program plans anew.
        const int due = sim_tick_due(m);
        const int64_t next = plan.next;
        if (due > 0) {
            const int64_t last = plan.last, now = sim_tick_now();
            // Ticks are counted from the last one: 3 due ticks end at last + 300 ms, which is told
            // if the plan says 500 ms but not if it says 300. Without a planned tick the last one
            // may be long past, so the count starts now.
            const int64_t from = next == SIM_TICK_NONE ? now : last;
            tell = next == 0 || from + int64_t(due) * SIM_TICK_MS * 1000000 < next;
        }
    }
    if (tell)
        m.observer->on_settled();
}
