// Macro stack, automatic macro, processes and lock mask.
#include "engine/macro_engine.h"

#include <algorithm>

#include "engine/sim_module.h"

namespace {

// An erased table entry reads as all ones, so that length means no macro, just like 0. Refusing 0
// also matters to macro_fetch_byte, which lowers the remaining count before testing it.
bool entry_is_empty(uint32_t length, int addr_bytes)
{
    return length == 0 || length == (addr_bytes == 3 ? 0xFFFFFFu : 0xFFFFu);
}

// One advance of a sequence; `at_end` is set when a once-only sequence has run its last.
void advance(uint8_t& state, uint8_t& current, uint8_t low, uint8_t high, bool& at_end)
{
    at_end = false;
    switch (state) {
    case SEQ_FORWARD_WRAP: current = current >= high ? low : uint8_t(current + 1); break;
    case SEQ_BACKWARD_WRAP: current = current <= low ? high : uint8_t(current - 1); break;
    // Up and down compare with >= and <=: with first = last the sequence stays on that
    // macro instead of counting on through all 256 numbers.
    case SEQ_UP:
        // The turn happens in the same step that reaches the end, so the end macro runs once per
        // sweep: 1 to 3 gives 1, 2, 3, 2, 1, 2.
        if (current < high)
            ++current;
        if (current >= high)
            state = SEQ_DOWN;
        break;
    case SEQ_DOWN:
        if (current > low)
            --current;
        if (current <= low)
            state = SEQ_UP;
        break;
    // Callers start the current macro before advancing, so finding it at the limit means the last
    // one has been started already.
    case SEQ_FORWARD_ONCE:
        if (current >= high)
            at_end = true;
        else
            ++current;
        break;
    case SEQ_BACKWARD_ONCE:
        if (current <= low)
            at_end = true;
        else
            --current;
        break;
    default: break;
    }
}

uint32_t table_of_kind(const SimModule& m, uint8_t kind)
{
    const ImageTables& t = m.model.tables;
    switch (kind) {
    case MACRO_NORMAL: return t.normal;
    case MACRO_TOUCH: return t.touch;
    case MACRO_PORT: return t.port;
    case MACRO_BIT: return t.bit;
    case MACRO_MENU:
        return t.menu != SIM_NO_TABLE ? t.menu : t.normal;  // LOM436 menus run normal macros
    case MACRO_MATRIX: return t.matrix;
    case MACRO_ANALOG: return t.analog;
    case MACRO_PROCESS: return t.process;
    default: return SIM_NO_TABLE;
    }
}

}  // namespace

// Puts macro n on top of the stack; its bytes are read later by macro_fetch_byte. A table entry is
// a start and a length, each as wide as an address: with 2-byte addresses, macro 5 has its start
// at table + 20 and its length at table + 22. Each refusal returns false before the stack is
// touched.
bool macro_start(SimModule& m, uint32_t table, uint32_t n, uint8_t kind)
{
    if (table == SIM_NO_TABLE)
        return false;
    // A set bit permits the kind; MACRO_ANY skips the lock.
    if (kind != MACRO_ANY && !(m.lock_mask[n & 0xFF] & kind))
        return false;
    MacroStack& s = m.stack;
    if (s.depth >= m.model.stack_depth)
        return false;
    uint32_t start, length;
    if (m.model.addr_bytes == 3) {
        start = flash_read_u24(m.flash, table + 6 * n);
        length = flash_read_u24(m.flash, table + 6 * n + 3);
    } else {
        start = flash_read_u16(m.flash, table + 4 * n);
        length = flash_read_u16(m.flash, table + 4 * n + 2);
    }
    if (entry_is_empty(length, m.model.addr_bytes))
        return false;
    // The interrupted macro is saved under its own depth, where macro_fetch_byte finds it after
    // lowering the depth again.
    if (s.depth > 0) {
        s.saved_position[s.depth] = s.position;
        s.saved_remaining[s.depth] = s.remaining;
    }
    ++s.depth;
    s.position = start;
    s.remaining = length;
    // From 0, idle_pass has to run twice before it serves the processes, since it wants a counter
    // above 1.
    if (m.model.macro_start_idles)
        m.idle_counter = 0;
    return true;
}

bool macro_start_kind(SimModule& m, uint8_t kind, uint32_t n)
{
    return macro_start(m, table_of_kind(m, kind), n, kind);
}

uint8_t macro_fetch_byte(SimModule& m)
{
    MacroStack& s = m.stack;
    if (s.depth == 0)
        return 0;
    const uint8_t b = flash_peek(m.flash, s.position);
    ++s.position;
    --s.remaining;
    // A level is dropped as soon as its last byte is read, before the command that byte completes
    // is run. A macro that ends by starting another therefore uses no extra depth, and such chains
    // can go on endlessly.
    while (s.remaining == 0) {
        if (--s.depth == 0)
            break;
        s.position = s.saved_position[s.depth];
        s.remaining = s.saved_remaining[s.depth];
    }
    return b;
}

void macro_power_on(SimModule& m)
{
    m.stack = MacroStack{};
    macro_auto_stop(m);
    for (MacroProcess& p : m.processes) {
        p.type = SEQ_STOPPED;
        p.delay = 0;
        p.countdown = 0;
        p.due = false;
    }
    m.processes_enabled = true;
    std::fill(std::begin(m.lock_mask), std::end(m.lock_mask), uint8_t(0xFF));
}

void macro_auto_stop(SimModule& m)
{
    m.auto_macro.state = SEQ_STOPPED;
    m.auto_macro.countdown = 0;
}

namespace {

// The result of the start is ignored: a locked or empty macro is passed over but still takes its
// delay.
void auto_step(SimModule& m)
{
    AutoMacro& a = m.auto_macro;
    macro_start_kind(m, MACRO_NORMAL, a.current);
    bool at_end = false;
    advance(a.state, a.current, a.low, a.high, at_end);
    if (at_end)
        a.state = SEQ_STOPPED;
    if (a.state != SEQ_STOPPED)
        a.countdown = a.delay;
}

}  // namespace

void macro_auto_set(SimModule& m, uint8_t mode, uint8_t first, uint8_t last, uint8_t delay)
{
    AutoMacro& a = m.auto_macro;
    // With low = high, the wrapping state repeats the one macro and the once state stops after it.
    // Unlike the other modes, the first run waits for the delay.
    if (mode == 'G') {
        a.current = a.low = a.high = first;
        a.delay = delay;
        a.countdown = delay;
        a.state = m.model.single_macro_repeats ? SEQ_FORWARD_WRAP : SEQ_FORWARD_ONCE;
        return;
    }
    a.current = first;
    // The range is stored sorted and the direction kept in the state: 'J' with first 5 and last 2
    // gives low 2, high 5 and starts downwards from 5.
    a.low = std::min(first, last);
    a.high = std::max(first, last);
    a.delay = delay;
    const bool up = first <= last;
    switch (mode) {
    case 'J': a.state = up ? SEQ_UP : SEQ_DOWN; break;
    case 'E': a.state = up ? SEQ_FORWARD_ONCE : SEQ_BACKWARD_ONCE; break;
    default: a.state = up ? SEQ_FORWARD_WRAP : SEQ_BACKWARD_WRAP; break;
    }
    auto_step(m);
}

// A countdown of 0 means due here, so a sequence with delay 0 steps at each idle pass.
void macro_auto_idle(SimModule& m)
{
    if (m.auto_macro.state != SEQ_STOPPED && m.auto_macro.countdown.load() == 0)
        auto_step(m);
}

void macro_process_define(SimModule& m, uint8_t p, uint8_t type, uint8_t first, uint8_t last,
                          uint8_t delay)
{
    if (p < 1 || p > m.model.process_count)
        return;
    MacroProcess& proc = m.processes[p - 1];
    const bool up = first <= last;
    // Types 0 and 1 both run once.
    switch (type & 3) {
    case 2: proc.type = up ? SEQ_FORWARD_WRAP : SEQ_BACKWARD_WRAP; break;
    case 3: proc.type = up ? SEQ_UP : SEQ_DOWN; break;
    default: proc.type = up ? SEQ_FORWARD_ONCE : SEQ_BACKWARD_ONCE; break;
    }
    proc.current = first;
    proc.low = std::min(first, last);
    proc.high = std::max(first, last);
    proc.due = false;
    proc.delay = delay;
    // The first macro waits for the delay too. With delay 0 the process never becomes due, because
    // count_down reports only the step from 1 to 0.
    proc.countdown = delay;
}

void macro_process_delay(SimModule& m, uint8_t p, uint8_t delay)
{
    if (p < 1 || p > m.model.process_count)
        return;
    MacroProcess& proc = m.processes[p - 1];
    // A once-only process that has finished keeps its type, so a new delay here makes it run its
    // last macro again.
    if (proc.type == SEQ_STOPPED)
        return;
    proc.delay = delay;
    proc.countdown = delay;
    if (delay == 0)
        proc.due = false;
}

void macro_process_idle(SimModule& m)
{
    // The lowest-numbered due process goes first; the others stay due for later passes.
    for (int i = 0; i < m.model.process_count; ++i) {
        MacroProcess& proc = m.processes[i];
        if (!proc.due.load())
            continue;
        // A model with a table of process macros runs those, the others normal macros.
        if (m.model.tables.process != SIM_NO_TABLE)
            macro_start_kind(m, MACRO_PROCESS, proc.current);
        else
            macro_start(m, m.model.tables.normal, proc.current, MACRO_ANY);
        bool at_end = false;
        advance(proc.type, proc.current, proc.low, proc.high, at_end);
        if (at_end)
            proc.delay = 0;  // a once-only process stops after its last macro
        proc.countdown = proc.delay.load();
        proc.due = false;
        return;  // one process per pass
    }
}

// Each mask byte belongs to a macro number and each bit to a kind, so locking 'T' from 3 to 5
// leaves the other kinds of macros 3 to 5 startable.
void macro_lock(SimModule& m, uint8_t letter, uint8_t first, uint8_t last, bool unlock)
{
    uint8_t bits = 0;
    switch (letter) {
    case 'A': bits = 0xFF; break;
    case 'N': bits = MACRO_NORMAL; break;
    case 'T': bits = MACRO_TOUCH; break;
    case 'P': bits = MACRO_PORT; break;
    case 'B': bits = MACRO_BIT; break;
    case 'M': bits = MACRO_MENU; break;
    case 'X': bits = MACRO_MATRIX; break;
    case 'V': bits = MACRO_ANALOG; break;
    case 'C': bits = MACRO_PROCESS; break;
    default: return;
    }
    if (first > last)
        return;
    // The counter is an int because a uint8_t could never pass a last of 255, and the loop would
    // not end.
    for (int n = first; n <= last; ++n)
        m.lock_mask[n] = unlock ? uint8_t(m.lock_mask[n] | bits) : uint8_t(m.lock_mask[n] & ~bits);
}

namespace {

// Lowers a countdown above 0 by one; true when this made it 0.
bool count_down(std::atomic<int>& c)
{
    // Another thread may store a new countdown meanwhile. The exchange then fails and reloads v,
    // so the new value is counted down instead of being overwritten.
    int v = c.load();
    while (v > 0) {
        if (c.compare_exchange_weak(v, v - 1))
            return v == 1;
    }
    return false;
}

}  // namespace

// The automatic macro reports only the tick on which it reaches 0, a due process each tick until
// it is served.
bool macro_tick(SimModule& m)
{
    bool due = count_down(m.auto_macro.countdown);
    for (int i = 0; i < m.model.process_count; ++i) {
        MacroProcess& p = m.processes[i];
        if (count_down(p.countdown))
            p.due = true;
        // A due process waits for idle passes in a row: each tick makes one.
        due |= p.due && m.processes_enabled;
    }
    return due;
}

// Ticks until the next macro falls due, or 0 when nothing is counting: an automatic countdown of 7
// with process countdowns of 3 and 0 gives 3.
int macro_tick_due(const SimModule& m)
{
    int due = m.auto_macro.countdown.load();
    for (int i = 0; i < m.model.process_count; ++i) {
        const MacroProcess& p = m.processes[i];
        // A due process runs only after idle passes in a row: every tick wakes them.
        const int c = p.due.load() && m.processes_enabled.load() ? 1 : p.countdown.load();
        if (c > 0 && (due == 0 || c < due))
            due = c;
    }
    return due;
}
