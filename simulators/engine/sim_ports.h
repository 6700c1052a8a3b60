// The module's ports and inputs as the engine keeps them: the output port (commands write
// it, the port panel shows it), the raw input byte (the panel's switches), the matrix-key
// ring (the keyboard panel), the two analog inputs (the analog panel), the backlight that
// the backlight commands steer and the view shows, and the beep.
//
// Panels and the window call the functions marked "any thread"; the firmware thread reads
// and writes the same values. Every shared value is an atomic word or lies under keys_mu,
// so a panel never sees a half-written value.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

struct SimModule;

constexpr int SIM_MATRIX_KEYS = 16;
constexpr int SIM_ANALOG_CHANNELS = 2;

struct SimPorts {
    std::atomic<uint8_t> output{0xFF};
    std::atomic<uint8_t> input{0};  // raw, as the panel's switches set it
    uint8_t output_mask = 0xFF;     // lines a command may write (firmware thread)
    uint8_t input_mask = 0xFF;      // lines read as inputs (firmware thread)

    // Matrix keys waiting for the idle pass: the oldest is count - 1 places behind head.
    std::mutex keys_mu;
    std::array<uint8_t, SIM_MATRIX_KEYS> keys{};
    int key_head = 0;
    int key_count = 0;

    // Analog inputs: raw values 0..1023, the value before the last change, and the change
    // marks (bit 0 channel 1, bit 4 channel 2) the analog processing takes.
    std::array<std::atomic<int>, SIM_ANALOG_CHANNELS> analog{};
    std::array<std::atomic<int>, SIM_ANALOG_CHANNELS> analog_previous{};
    std::atomic<uint8_t> analog_changed{0};
};

// The backlight: the brightness the backlight commands aim at (0..100), the brightness they
// switch on with, a countdown in ticks that switches it off, and a brightness the view takes
// at once instead of fading to it (-1: none).
struct SimBacklight {
    std::atomic<int> target{100};
    std::atomic<int> level{100};
    std::atomic<int> countdown{0};
    std::atomic<int> jump{-1};
    std::mutex aim_mu;  // a jump and its target change together under it
};

// ---- firmware thread ----
void sim_ports_power_on(SimModule& m, uint8_t output);
// 'YW' n b: n AND 15 = 0 writes the byte (within the output mask); otherwise bit (n - 1) AND
// 7 is cleared (b AND 3 = 0), set (1), toggled (2) or left (3).
void sim_port_write_bits(SimModule& m, int n, int b);
// A matrix key waiting for the idle pass; false when none waits.
bool sim_matrix_key_take(SimModule& m, uint8_t& code);
// A beep of `ticks` 100 ms ticks: heard only while the program's beep setting is on.
void sim_beep(SimModule& m, int ticks);
// The backlight commands: 'YL' b and 'YH' b as the Zolt436-D has them.
void sim_backlight_switch(SimModule& m, int b);
void sim_backlight_brightness(SimModule& m, int b);

// ---- any thread ----
uint8_t sim_port_output(const SimModule& m);
// The raw input byte, as the panel's switches set it (before any inversion or mask).
uint8_t sim_port_input(const SimModule& m);
// The panel's input switches.
void sim_port_set_input(SimModule& m, uint8_t raw);
// A key of the keyboard panel (the oldest is overwritten when 16 wait).
void sim_matrix_key_push(SimModule& m, uint8_t code);
// An analog panel's slider: channel 0 or 1, value 0..1023.
void sim_analog_set(SimModule& m, int channel, int value);
// The backlight brightness chosen in the custom LCD dialog: shown, aimed at and kept as the
// brightness the backlight commands switch on with.
void sim_backlight_set(SimModule& m, int brightness);
// The window's look at the backlight: the target and a pending jump (taken, -1 when none),
// read as one change.
void sim_backlight_take(SimModule& m, int& target, int& jump);
// The 100 ms tick's share: the backlight countdown.
void sim_backlight_tick(SimModule& m);
