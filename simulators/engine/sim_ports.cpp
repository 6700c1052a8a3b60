/*
 * Keeps a module's port lines, matrix key ring, analogue channels and backlight aim. New input
 * values, keys and analogue readings are stored first and the firmware is woken after, so the pass
 * that follows finds them. For the backlight, commands set a level and a target under aim_mu, the
 * tick runs the switch-off countdown, and sim_backlight_take hands over the result. The level
 * survives a switch-off, which only zeroes the target, so switching on can return to it.
 */
#include "engine/sim_ports.h"

#include <algorithm>

#include "engine/fw_thread.h"
#include "engine/sim_module.h"

void sim_ports_power_on(SimModule& m, uint8_t output)
{
    SimPorts& p = m.ports;
    p.output_mask = 0xFF;
    p.input_mask = 0xFF;
    p.output = output;
    {
        std::lock_guard lk(p.keys_mu);
        p.key_head = p.key_count = 0;
    }
    SimBacklight& b = m.backlight;
    std::lock_guard aim(b.aim_mu);
    b.level = 100;
    b.target = 100;
    b.countdown = 0;
}

// When the low four bits of n are 0, b is written to the whole port, but only through output_mask:
// old 0xA5, mask 0x0F and b 0x3C give 0xAC. Any other n picks one line, n = 1 being bit 0 and n =
// 9 bit 0 again; b & 3 then clears, sets, inverts or, for 3, keeps it.
void sim_port_write_bits(SimModule& m, int n, int b)
{
    SimPorts& p = m.ports;
    const uint8_t old = p.output;
    uint8_t out = old;
    if ((n & 15) == 0) {
        out = uint8_t((old & ~p.output_mask) | (uint8_t(b) & p.output_mask));
    } else {
        const uint8_t mask = uint8_t(1 << ((n - 1) & 7));
        if (p.output_mask & mask) {
            switch (b & 3) {
            case 0: out = uint8_t(out & ~mask); break;
            case 1: out = uint8_t(out | mask); break;
            case 2: out = uint8_t(out ^ mask); break;
            default: break;
            }
        }
    }
    p.output = out;
}

bool sim_matrix_key_take(SimModule& m, uint8_t& code)
{
    SimPorts& p = m.ports;
    std::lock_guard lk(p.keys_mu);
    if (p.key_count == 0)
        return false;
    // The head is the next slot to write, so the oldest key lies key_count slots behind it; adding
    // the ring size keeps the remainder from going negative.
    const int at = (p.key_head - p.key_count + SIM_MATRIX_KEYS) % SIM_MATRIX_KEYS;
    code = p.keys[size_t(at)];
    --p.key_count;
    return true;
}

void sim_beep(SimModule& m, int ticks)
{
    if (ticks == 0 || !m.beep_enabled)
        return;
    m.observer->on_beep(ticks);
}

void sim_backlight_switch(SimModule& m, int b)
{
    SimBacklight& l = m.backlight;
    std::lock_guard aim(l.aim_mu);
    b &= 0xFF;
    if (b == 0 || b == 1) {
        l.countdown = 0;
        l.target = b == 0 ? 0 : l.level.load();
        return;
    }
    // Values 2 to 255 light the display now and switch it off after that many ticks.
    l.target = l.level.load();
    l.countdown = b;
}

void sim_backlight_brightness(SimModule& m, int b)
{
    SimBacklight& l = m.backlight;
    std::lock_guard aim(l.aim_mu);
    b &= 0xFF;
    l.countdown = 0;
    if (b == 254 || b == 255) {
        // Without the slow fade: the view starts one step before the target.
        const int v = b == 254 ? 0 : 100;
        l.jump = v == 0 ? 1 : 99;
        l.level = v;
        l.target = v;
        return;
    }
    const int v = std::min(b, 100);
    l.level = v;
    l.target = v;
}

uint8_t sim_port_output(const SimModule& m)
{
    return m.ports.output;
}

uint8_t sim_port_input(const SimModule& m)
{
    return m.ports.input;
}

void sim_port_set_input(SimModule& m, uint8_t raw)
{
    m.ports.input = raw;
    sim_wake(m);  // the idle pass scans the port
}

void sim_matrix_key_push(SimModule& m, uint8_t code)
{
    SimPorts& p = m.ports;
    {
        std::lock_guard lk(p.keys_mu);
        p.keys[size_t(p.key_head)] = code;
        p.key_head = (p.key_head + 1) % SIM_MATRIX_KEYS;
        // In a full ring the new key has replaced the oldest, and the capped count makes the next
        // take start one key later.
        p.key_count = std::min(p.key_count + 1, SIM_MATRIX_KEYS);
    }
    sim_wake(m);
}

void sim_analog_set(SimModule& m, int channel, int value)
{
    if (channel < 0 || channel >= SIM_ANALOG_CHANNELS)
        return;
    SimPorts& p = m.ports;
    p.analog_previous[size_t(channel)] = p.analog[size_t(channel)].load();
    p.analog[size_t(channel)] = std::clamp(value, 0, 1023);
    // Channel 0 has its own flag; all others share 0x10.
    p.analog_changed |= uint8_t(channel == 0 ? 0x01 : 0x10);
    sim_wake(m);
}

void sim_backlight_set(SimModule& m, int brightness)
{
    SimBacklight& l = m.backlight;
    std::lock_guard aim(l.aim_mu);
    const int v = std::clamp(brightness, 0, 100);
    l.jump = v;
    l.level = v;
    l.target = v;
}

void sim_backlight_tick(SimModule& m)
{
    SimBacklight& l = m.backlight;
    int c = l.countdown.load();
    // The exchange fails if a command changed the countdown since the load, so its new value is
    // not overwritten. Only the step from 1 to 0 switches off.
    if (c > 0 && l.countdown.compare_exchange_strong(c, c - 1) && c == 1) {
        std::lock_guard aim(l.aim_mu);
        l.target = 0;
    }
}

void sim_backlight_take(SimModule& m, int& target, int& jump)
{
    SimBacklight& l = m.backlight;
    std::lock_guard aim(l.aim_mu);
    target = l.target;
    // Leaving -1 behind delivers each jump once.
    jump = l.jump.exchange(-1);
}
