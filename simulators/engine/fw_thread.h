// The firmware thread of an emulated module: power-on, the start-up macro, then fetching
// and running commands until a reset (which starts the next power-on) or a quit.
//
// The thread blocks on a condition variable while it has nothing to do; input, ticks,
// resets and quits wake it. All functions here are safe to call from any thread.
//
// Test harness: create a module, sim_start it, feed bytes (sim_link.h), sim_wait_idle,
// then look at the output ring, the image or the display. Ticks are driven explicitly with
// sim_tick; waits of the firmware ('X') go through an injected SimClock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sim_module.h"

// A fresh module of a row's model run by a device, with an empty (all 0xFF) image of size
// bytes (0: the model's default size). sim_create (simdevices/sim_devices.h) picks the
// device of the model's lineage.
std::unique_ptr<SimModule> sim_create_with(const ModelRow& row, const SimDevice& device,
                                           uint32_t image_bytes = 0);

// Starts the firmware thread (once) and returns once its first power-on pass has emptied the
// input ring: host bytes written from then on are carried out.
void sim_start(SimModule& m);
// Sets the quit flag, wakes the thread and joins it. Safe to call twice.
void sim_stop(SimModule& m);

// Ends the firmware as the program closes, keeping what the module took from the host: the
// bytes in the input ring and the rest of a feed are carried out first, without the waits
// ('X') and the background work (macro processes, automatic sequences) of a running module,
// until the interpreter has used them up or waits for more, or an upload's closing record
// restarts the module (the image is then marked changed, and the restart ends the run), or
// timeout_ms pass; then sim_stop. An upload cut before its closing record leaves the image
// unmarked. False when the time ran out first. Call it once the host can send nothing more
// (the COM link closed).
bool sim_close(SimModule& m, int timeout_ms);

// Restarts the module with a reset cause (the program's reset menu items).
void sim_request_reset(SimModule& m, int cause);

// Wakes the firmware thread (new input, a touch, a port change).
void sim_wake(SimModule& m);

// The 100 ms tick of the module: count down the macro sequence and processes, run the
// display layer's tick, wake the thread. Does nothing until the start-up macro started.
void sim_tick(SimModule& m);

// Waits until the input ring is empty, no feed is left, no macro runs and the thread
// waits for input; feeds pending slices itself. False after timeout_ms.
bool sim_wait_idle(SimModule& m, int timeout_ms = 10000);

// Number of power-on passes the thread has started (1 after start-up).
uint64_t sim_power_on_count(SimModule& m);

// The thread's body (runs until quit); exposed for programs that run it themselves.
void sim_firmware_run(SimModule& m);

// Runs the firmware on the calling thread instead of its own (the thread must not run):
// power-on, then the input bytes fed in slices, until they are used up (a command still
// waiting for parameters then reads zeros) or `budget` bytes have been fetched, which
// ends endless macro loops. Waits ('X') do not sleep. For fuzzing and benchmarks.
void sim_run_sync(SimModule& m, std::vector<uint8_t> input, uint64_t budget);

// Power-on values of the firmware state (called at every pass of the outer loop).
void sim_power_on(SimModule& m);

// The interpreter stands between two commands: every byte it has taken from the input ring
// so far has been carried out. Costs a few loads unless someone waits for it.
void sim_input_settle(SimModule& m);

// Waits until the interpreter has carried out every byte the input ring holds now (their
// answers are in the output ring), at most timeout_ms: a host that asks for the module's
// output right after its command gets the answer as from a module that is never behind.
// True when it has; at once when the firmware has not started.
bool sim_wait_input_done(SimModule& m, int timeout_ms);
