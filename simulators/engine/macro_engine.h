// The macro engine: macros stored in the memory image run by table and number, nested on
// a stack ahead of any waiting input, the automatic macro sequence ('MA', 'MJ', 'ME',
// 'MG'), the macro processes ('MD', 'MZ', 'MS') and the LOM450K-E's lock mask ('ML',
// 'MU').
//
// A macro table entry holds a start address and a length (16 + 16 bits on the EEPROM
// models, 24 + 24 on the data-flash models); a length of 0 or all ones means no macro.
// Everything runs on the firmware thread except the countdowns, which sim_tick lowers.
#pragma once

#include <atomic>
#include <cstdint>

struct SimModule;

constexpr int MACRO_STACK_MAX = 16;
constexpr int MACRO_PROCESS_MAX = 16;

struct MacroStack {
    int depth = 0;           // 0: no macro runs
    uint32_t position = 0;   // image offset of the running macro's next byte
    uint32_t remaining = 0;  // bytes of it still to read
    uint32_t saved_position[MACRO_STACK_MAX] = {};
    uint32_t saved_remaining[MACRO_STACK_MAX] = {};
};

// States of the automatic macro and types of processes.
enum MacroSequence : uint8_t {
    SEQ_STOPPED = 0,
    SEQ_FORWARD_WRAP = 1,
    SEQ_BACKWARD_WRAP = 2,
    SEQ_UP = 3,  // forward, then back down (state 4)
    SEQ_DOWN = 4,
    SEQ_FORWARD_ONCE = 5,
    SEQ_BACKWARD_ONCE = 6,
};

struct AutoMacro {
    uint8_t state = SEQ_STOPPED;
    uint8_t current = 0, low = 0, high = 0, delay = 0;
    std::atomic<int> countdown{0};  // lowered by the tick
};

struct MacroProcess {
    uint8_t type = SEQ_STOPPED;
    uint8_t low = 0, high = 0, current = 0;
    std::atomic<int> delay{0};
    std::atomic<int> countdown{0};
    std::atomic<bool> due{false};  // set by the tick when the countdown reaches 0
};

// Lock-mask bits of the LOM450K-E (also the kind argument of macro_start).
enum MacroKind : uint8_t {
    MACRO_ANY = 0,  // never locked (start-up macros, other models)
    MACRO_NORMAL = 1,
    MACRO_TOUCH = 2,
    MACRO_PORT = 4,
    MACRO_BIT = 8,
    MACRO_MENU = 16,
    MACRO_MATRIX = 32,
    MACRO_ANALOG = 64,
    MACRO_PROCESS = 128,
};

// Starts macro n of the table at the given image offset. False when the stack is full,
// the entry is empty or (LOM450K-E) the kind is locked for n.
bool macro_start(SimModule& m, uint32_t table, uint32_t n, uint8_t kind);

// Starts macro n of a kind by its event table (normal, touch, port, menu, ...): the table
// of the model for that kind; false when the model has no such table.
bool macro_start_kind(SimModule& m, uint8_t kind, uint32_t n);

// The next byte of the running macro (only while one runs).
uint8_t macro_fetch_byte(SimModule& m);

// Clears the stack, stops the automatic macro and the processes, allows processes and
// unlocks every kind (power-on).
void macro_power_on(SimModule& m);

// Sets up the automatic macro: 'MA' (mode 'A'), 'MJ' ('J'), 'ME' ('E') with first, last
// and delay, then one step at once; 'MG' n d (mode 'G') without a step.
void macro_auto_set(SimModule& m, uint8_t mode, uint8_t first, uint8_t last, uint8_t delay);
// One step of the automatic macro when it is due (called by the idle pass).
void macro_auto_idle(SimModule& m);
void macro_auto_stop(SimModule& m);

// 'MD' p t f l d, 'MZ' p d, 'MS' b.
void macro_process_define(SimModule& m, uint8_t p, uint8_t type, uint8_t first, uint8_t last,
                          uint8_t delay);
void macro_process_delay(SimModule& m, uint8_t p, uint8_t delay);
// The due process with the lowest number runs one step (called by the idle pass).
void macro_process_idle(SimModule& m);

// 'ML' / 'MU' on the LOM450K-E: clear or set the kind bits of the letter for f..l.
void macro_lock(SimModule& m, uint8_t letter, uint8_t first, uint8_t last, bool unlock);

// The tick's share: count the automatic macro and the processes down. True when a step is
// due that the firmware's idle pass takes.
bool macro_tick(SimModule& m);
// Ticks until the automatic macro or a process is due (any thread): the shortest running
// countdown, 1 while a due process waits for the idle passes that let it run, 0 when nothing
// counts.
int macro_tick_due(const SimModule& m);
