// The I/O of the LOM450 lineage (the LOM450-E and the LOM450K-E alike): the input port with
// its scan, inversion and reports ('YR', 'YA', 'YI'), the port lines a matrix keyboard takes
// ('YM'), port and bit macros or ESC 'P' 1 on an input change, and matrix keys that start
// their macro or send ESC 'M' 1. A device keeps one Lom450Io in its state and calls these
// from its hooks.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sim_device.h"

struct SimModule;
struct CmdArgs;

struct Lom450Io {
    // Firmware thread.
    bool scanning = true;
    bool invert = false;
    bool pending = false;
    uint8_t previous_input = 0;
    uint8_t last_input = 0;
    // The matrix keyboard's lines (0..8 each); read by the keyboard panel.
    std::atomic<int> matrix_inputs{0};
    std::atomic<int> matrix_outputs{0};
};

// The state of either device begins with its I/O, so the panels' hooks below serve both.
struct Lom450IoState : SimDeviceState {
    Lom450Io io;
};
Lom450Io& lom450_io(SimModule& m);

void lom450_io_power_on(SimModule& m, Lom450Io& io);
// The input byte after inversion and the input mask (n AND 15 = 0), or bit (n - 1) AND 7 of it.
uint8_t lom450_port_read(SimModule& m, const Lom450Io& io, int n);
// 'YW' n b: the output lines the matrix keyboard leaves.
void lom450_port_write(SimModule& m, const Lom450Io& io, int n, int b);
// 'YR' n (reply ESC 'Y' 2 n value), 'YA' b, 'YI' b, by the sub-letter; 'YM' i o.
void lom450_port_command(SimModule& m, Lom450Io& io, uint8_t sub, uint8_t b);
void lom450_matrix_define(SimModule& m, Lom450Io& io, int inputs, int outputs);
// The port commands of group 'Y' both devices share, by the sub-letter: carries
// out 'YW', 'YM', 'YR', 'YA' or 'YI'; false for any other letter.
bool lom450_cmd_io(SimModule& m, const CmdArgs& a);
// The idle pass: a changed input starts the port macro and the bit macros of the changed bits
// (or sends ESC 'P' 1 byte), then a waiting matrix key starts its macro (or sends ESC 'M' 1).
void lom450_io_idle(SimModule& m, Lom450Io& io);

// The keyboard panel: 8 x 8 buttons; the label of button k (1..64, row by row) is its key
// number in the matrix of columns = input lines and rows = output lines (one row when only
// columns are set), -1 when it lies outside (hidden).
void lom450_keyboard_size(const Lom450Io& io, int& cols, int& rows);
int lom450_keyboard_label(const Lom450Io& io, int key);
// Button `key` of the panel (0: released) as the key number of the matrix (0 for none).
void lom450_keyboard_press(SimModule& m, const Lom450Io& io, int key);

// The panels' hooks of the device (SimDevice): the port lines the matrix keyboard leaves, and
// the keyboard panel as above.
void lom450_port_lines(SimModule& m, uint8_t& outputs, uint8_t& inputs);
void lom450_panel_keyboard_size(SimModule& m, int& cols, int& rows);
int lom450_panel_keyboard_label(SimModule& m, int key);
void lom450_panel_keyboard_press(SimModule& m, int key);

// Before memory programming: port scanning off, the matrix keyboard's input lines 0.
void lom450_io_program_prepare(SimModule& m, Lom450Io& io);
