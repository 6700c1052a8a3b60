/*
 * Watches the module's input port and matrix keyboard and turns what happens there into macros or
 * reports to the host. Commands change the scan flag, the inversion and the split of the port
 * lines in one Lom450Io, while the keyboard panel queues key numbers. The idle pass then compares
 * the port with the last byte seen and takes at most one queued key. The line counts are atomic
 * because the panel reads them outside the firmware thread.
 */
#include "engine/display/lom450/lom450_io.h"

#include <algorithm>

#include "engine/macro_engine.h"
#include "engine/sim_module.h"
#include "engine/sim_ports.h"
#include "engine/cmd_table.h"
#include "engine/sim_reader.h"

namespace {

constexpr int MATRIX_COLS = 8;  // the panel's buttons stand in 8 rows of 8

void send(SimModule& m, uint8_t letter, uint8_t value)
{
    // The third byte counts the data bytes that follow, here one.
    const uint8_t packet[4] = {0x1B, letter, 1, value};
    sim_reply_bytes(m, packet);
}

void scanning(SimModule& m, Lom450Io& io, bool on)
{
    io.scanning = on;
    io.pending = false;
    if (on) {
        io.previous_input = lom450_port_read(m, io, 0);
        // Storing the complement makes the next idle pass see a change in all eight bits, provided
        // the port still reads the same: with 0x0F on the port, last_input becomes 0xF0 and the
        // current state is handled at once.
        io.last_input = uint8_t(~io.previous_input);
    }
}

}  // namespace

void lom450_io_power_on(SimModule& m, Lom450Io& io)
{
    sim_ports_power_on(m, 0);
    // The inversion must be cleared before scanning() runs, because that reads the port through
    // it.
    io.invert = false;
    io.matrix_inputs = 0;
    io.matrix_outputs = 0;
    scanning(m, io, true);
}

uint8_t lom450_port_read(SimModule& m, const Lom450Io& io, int n)
{
    uint8_t v = sim_port_input(m);
    if (io.invert)
        v = uint8_t(~v);
    // Masking follows the inversion so that lines taken by the matrix read 0 either way: raw 0x05
    // inverted is 0xFA, and with mask 0x3F the result is 0x3A.
    v &= m.ports.input_mask;
    n &= 15;
    // n = 1 and n = 9 both give bit 0, and n = 16 has already become 0, the whole byte.
    return n == 0 ? v : uint8_t((v >> ((n - 1) & 7)) & 1);
}

void lom450_port_write(SimModule& m, const Lom450Io& io, int n, int b)
{
    sim_port_write_bits(m, n, b);
}

void lom450_port_command(SimModule& m, Lom450Io& io, uint8_t sub, uint8_t b)
{
    switch (sub) {
    case 'R': {
        const uint8_t packet[5] = {0x1B, 'Y', 2, b, lom450_port_read(m, io, b)};
        sim_reply_bytes(m, packet);
        break;
    }
    case 'A': scanning(m, io, b & 1); break;
    case 'I':
        io.invert = b & 1;
        // last_input keeps its old polarity, so while scanning is on the next idle pass can take
        // the inversion itself for an input change.
        io.pending = false;
        break;
    default: break;
    }
}

void lom450_matrix_define(SimModule& m, Lom450Io& io, int inputs, int outputs)
{
    inputs &= 15;
    outputs &= 15;
    // One count above 8 switches the whole matrix off: 9 inputs and 4 outputs become 0 and 0, and
    // both masks return to 0xFF.
    if (inputs > 8 || outputs > 8)
        inputs = outputs = 0;
    // The matrix takes the highest lines: 3 inputs leave mask 0x1F, 8 inputs leave none.
    m.ports.input_mask = uint8_t(0xFF >> inputs);
    m.ports.output_mask = uint8_t(0xFF >> outputs);
    uint8_t code = 0;
    // Queued key numbers were worked out with the old column count and would mean other keys in
    // the new matrix, so they are dropped.
    while (sim_matrix_key_take(m, code)) {
    }
    io.matrix_inputs = inputs;
    io.matrix_outputs = outputs;
}

void lom450_io_idle(SimModule& m, Lom450Io& io)
{
    if (io.scanning && !io.pending) {
        const uint8_t v = lom450_port_read(m, io, 0);
        if (v != io.last_input) {
            io.previous_input = io.last_input;
            io.last_input = v;
            io.pending = true;
        }
    }
    if (io.pending) {
        io.pending = false;
        bool started = macro_start_kind(m, MACRO_PORT, io.last_input);
        const uint8_t changed = io.previous_input ^ io.last_input;
        for (int bit = 7; bit >= 0; --bit) {
            if (!((changed >> bit) & 1))
                continue;
            const bool high = (io.last_input >> bit) & 1;
            // Numbers 1 to 8 stand for a bit gone low, 9 to 16 for one gone high: from 0x01 to
            // 0x80, bit 7 starts macro 16 and then bit 0 macro 1. The |= does not short-circuit,
            // so each changed bit gets its try even after a macro has started.
            started |= macro_start_kind(m, MACRO_BIT, uint32_t(high ? bit + 9 : bit + 1));
        }
        if (started)
            macro_auto_stop(m);
        else
            send(m, 'P', io.last_input);
    }
    uint8_t code = 0;
    // The key leaves the queue before its macro is looked for. Code 0, a release, may start a
    // macro but is not reported.
    if (sim_matrix_key_take(m, code) && !macro_start_kind(m, MACRO_MATRIX, code) && code != 0)
        send(m, 'M', code);
}

void lom450_keyboard_size(const Lom450Io& io, int& cols, int& rows)
{
    cols = MATRIX_COLS;
    rows = MATRIX_COLS;
}

int lom450_keyboard_label(const Lom450Io& io, int key)
{
    const int cols = io.matrix_inputs;
    int rows = io.matrix_outputs;
    if (cols > 0 && rows == 0)
        rows = 1;
    const int r = (key - 1) / MATRIX_COLS, c = (key - 1) % MATRIX_COLS;
    // With 4 inputs and 2 outputs, button 10 is row 1, column 1 and gets label 1 * 4 + 1 + 1 = 6,
    // while button 5 lies outside. Button 0 gives row 0 and column -1, which the test for key < 1
    // catches.
    if (key < 1 || r >= rows || c >= cols)
        return -1;
    return r * cols + c + 1;
}

void lom450_keyboard_press(SimModule& m, const Lom450Io& io, int key)
{
    sim_matrix_key_push(m, uint8_t(std::max(lom450_keyboard_label(io, key), 0)));
}

void lom450_io_program_prepare(SimModule& m, Lom450Io& io)
{
    io.scanning = false;
    io.pending = false;
    io.matrix_inputs = 0;
    // Has to match the input count of 0 set above, or lines the matrix held would go on reading 0.
    m.ports.input_mask = 0xFF;
}

Lom450Io& lom450_io(SimModule& m)
{
    // The cast is unchecked: device_state must be set and hold a type derived from Lom450IoState.
    return static_cast<Lom450IoState&>(*m.device_state).io;
}

void lom450_port_lines(SimModule& m, uint8_t& outputs, uint8_t& inputs)
{
    const Lom450Io& io = lom450_io(m);
    outputs = uint8_t(0xFF >> io.matrix_outputs);
    inputs = uint8_t(0xFF >> io.matrix_inputs);
}

void lom450_panel_keyboard_size(SimModule& m, int& cols, int& rows)
{
    lom450_keyboard_size(lom450_io(m), cols, rows);
}

int lom450_panel_keyboard_label(SimModule& m, int key)
{
    return lom450_keyboard_label(lom450_io(m), key);
}

void lom450_panel_keyboard_press(SimModule& m, int key)
{
    lom450_keyboard_press(m, lom450_io(m), key);
}

bool lom450_cmd_io(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    if (sub != 'W' && sub != 'M' && sub != 'R' && sub != 'A' && sub != 'I')
        return false;
    const uint8_t n = a.byte(0);
    const uint8_t b = a.byte(1);  // 'YM' has a third parameter without an effect
    Lom450Io& io = lom450_io(m);
    switch (sub) {
    case 'W': lom450_port_write(m, io, n, b); break;
    case 'M': lom450_matrix_define(m, io, n, b); break;
    default: lom450_port_command(m, io, sub, n); break;
    }
    return true;
}
