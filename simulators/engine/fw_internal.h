// Inside the firmware thread: blocking for input.
#pragma once

struct SimModule;

// Blocks the firmware thread until it is woken (input, tick, reset, quit). Marks the
// thread as waiting for sim_wait_idle while it blocks.
void fw_block(SimModule& m);
