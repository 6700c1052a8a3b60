// The family's ports: the output byte, the input byte as the port scan sees it (masked to the
// member's width, the LOM416-C's input lines only, inverted on request), port macros on a
// change, and the backlight (a flag, or output bit 8 on the LOM422-C).
#include "engine/macro_engine.h"
#include "engine/sim_ports.h"
#include "engine/display/lom436/lom436_device.h"

namespace {

constexpr uint8_t BACKLIGHT_BIT = 0x80;  // output bit 8, active low

// The view's backlight follows the module's: at once, no fading.
void show_backlight(SimModule& m, bool on)
{
    m.backlight.target = on ? 100 : 0;
    m.backlight.level = 100;
    m.backlight.jump = on ? 100 : 0;
}

void after_output(SimModule& m)
{
    const Lom436State& s = lom436_state(m);
    if (s.member->line_directions)
        m.ports.output |= s.ports.input_mask.load();
    if (s.member->backlight_out8)
        show_backlight(m, !(m.ports.output & BACKLIGHT_BIT));
}

}  // namespace

void lom436_ports_power_on(SimModule& m)
{
    Lom436State& s = lom436_state(m);
    const Lom436Member& member = *s.member;
    const uint8_t first = member.line_directions ? 0xFF : 0x00;
    sim_ports_power_on(m, first);
    m.ports.output_mask = member.port_mask;
    s.ports.input_mask = 0xFF;
    s.ports.invert = false;
    s.backlight_countdown = 0;
    show_backlight(m, true);
    lom436_port_write(m, 0, first);
    lom436_port_scanning(m, true);
}

void lom436_port_write(SimModule& m, int n, int b)
{
    sim_port_write_bits(m, n, b);
    after_output(m);
}

uint8_t lom436_port_read(SimModule& m, int n)
{
    const Lom436State& s = lom436_state(m);
    uint8_t v = uint8_t(sim_port_input(m) & s.member->port_mask);
    if (s.member->line_directions)
        v &= s.ports.input_mask;
    if (s.ports.invert)
        v = uint8_t(~v & s.member->port_mask);
    n &= 15;
    return n == 0 ? v : uint8_t((v >> ((n - 1) & 7)) & 1);
}

void lom436_port_scan(SimModule& m)
{
    Lom436Ports& p = lom436_state(m).ports;
    if (!p.scanning)
        return;
    if (!p.pending) {
        const uint8_t v = lom436_port_read(m, 0);
        if (v != p.last_input) {
            p.previous_input = p.last_input;
            p.last_input = v;
            p.pending = true;
        }
    }
    if (p.pending && !macro_running(m)) {
        p.pending = false;
        macro_start_kind(m, MACRO_PORT, p.last_input);
    }
}

void lom436_port_scanning(SimModule& m, bool on)
{
    Lom436Ports& p = lom436_state(m).ports;
    p.scanning = on;
    p.pending = false;
    if (on) {
        p.previous_input = lom436_port_read(m, 0);
        p.last_input = uint8_t(~p.previous_input);
    }
}

void lom436_line_directions(SimModule& m, int n)
{
    const int outputs = std::min(n & 15, 8);
    lom436_state(m).ports.input_mask = uint8_t(0xFF >> outputs);
    after_output(m);
}

void lom436_backlight(SimModule& m, int b)
{
    Lom436State& s = lom436_state(m);
    b &= 0xFF;
    if (s.member->backlight_out8) {
        // Bit 8 set is off: 0 sets it, 1 clears it, 2 toggles it.
        lom436_port_write(m, 8, b == 0 ? 1 : b == 2 ? 2 : 0);
    } else {
        const bool on = b == 2 ? m.backlight.target == 0 : b != 0;
        show_backlight(m, on);
    }
    if (b > 2)
        s.backlight_countdown = b;
}

void lom436_backlight_tick(SimModule& m)
{
    Lom436State& s = lom436_state(m);
    int c = s.backlight_countdown.load();
    if (c <= 0 || !s.backlight_countdown.compare_exchange_strong(c, c - 1) || c != 1)
        return;
    if (s.member->backlight_out8) {
        m.ports.output |= BACKLIGHT_BIT;
        show_backlight(m, false);
    } else {
        show_backlight(m, false);
    }
}

void lom436_port_lines(SimModule& m, uint8_t& outputs, uint8_t& inputs)
{
    const Lom436State& s = lom436_state(m);
    outputs = inputs = s.member->port_mask;
    if (s.member->line_directions) {
        inputs = s.ports.input_mask;
        outputs = uint8_t(~inputs);
    }
}
