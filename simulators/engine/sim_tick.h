// The module's 100 ms tick: it counts down the automatic macro, the processes, the backlight
// and the display's timers (blink plane, cursor, palette). A program does not wake for every
// tick: it asks how many ticks are left until one that changes something (sim_tick_due),
// sleeps that long and then runs the ticks that passed at once (sim_ticks). Work of the
// firmware that starts a countdown ending sooner than planned, or that may have changed what
// the program shows beside the display (ports, backlight), is told to the observer
// (SimObserver::on_settled) when the firmware waits again.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

struct SimModule;

constexpr int SIM_TICK_MS = 100;
constexpr int64_t SIM_TICK_NONE = std::numeric_limits<int64_t>::max();

// The program's plan of its next tick, which the firmware compares with its own countdowns.
// Times are steady-clock nanoseconds.
struct SimTickPlan {
    std::atomic<bool> used{false};             // a program plans (else the firmware tells nothing)
    std::atomic<int64_t> last{0};              // when the last tick ran
    std::atomic<int64_t> next{SIM_TICK_NONE};  // the next planned tick; 0 while planning
};

// n ticks (n >= 1) as n 100 ms ticks in a row; the firmware is woken only when they left it
// something to do (a due macro or process, a cursor to blink), which the result tells.
// Nothing before the start-up macro started.
bool sim_ticks(SimModule& m, int n);
// Waits at most timeout_ms until the firmware waits for input again (false when it did not):
// a program that woke it with ticks takes its answer in the same wake-up.
bool sim_wait_settled(SimModule& m, int timeout_ms);
// Ticks until the next tick that changes something (>= 1), 0 when no countdown runs. Any
// thread.
int sim_tick_due(SimModule& m);
// Steady-clock nanoseconds now.
int64_t sim_tick_now();

// The program, before it reads sim_tick_due for a new plan, and after it with the time of the
// next tick (SIM_TICK_NONE: none).
void sim_tick_plan_begin(SimModule& m);
void sim_tick_plan_set(SimModule& m, int64_t next);

// The firmware thread, before it waits: tells the observer when commands ran since it last
// waited (`worked`), or when its countdowns end before the planned tick.
void sim_tick_settle(SimModule& m, bool worked);
