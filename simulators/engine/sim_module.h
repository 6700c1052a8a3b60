// One emulated display module: its model row and display device, memory image, rings,
// firmware state, macro engine, ports and display, in one record that a program (or a test)
// creates and owns. Nothing of the engine is global, so several modules can run side by
// side.
//
// Threads: the firmware thread (fw_thread.h) is the only one that runs commands; it alone
// changes the firmware fields below. Other threads use the rings, the atomics and the
// functions of sim_link.h and fw_thread.h, which are safe to call from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/display/disp_state.h"
#include "engine/disp_link.h"
#include "engine/flash_image.h"
#include "engine/macro_engine.h"
#include "engine/model_table.h"
#include "engine/sim_bell.h"
#include "engine/sim_device.h"
#include "engine/ring_buffer.h"
#include "engine/sim_observer.h"
#include "engine/sim_ports.h"
#include "engine/sim_tick.h"

struct SimDevice;

// Time for the firmware's waits ('X', pauses). Null in SimModule: real time, and waits end
// early when a reset, a quit or (for idle waits) new input arrives.
struct SimClock {
    virtual ~SimClock() = default;
    virtual uint64_t now_ms() = 0;
    virtual void sleep_ms(uint32_t ms) = 0;
};

// What is being fed into the input ring in slices (a file or a block of memory).
struct FeedSource {
    std::vector<uint8_t> data;  // the bytes still to feed start at `offset`
    size_t offset = 0;
    size_t remaining() const { return data.size() - offset; }
};

// Reset causes (the start-up macro that runs after the next reset).
enum SimResetCause : int {
    RESET_POWER_ON = 0,
    RESET_HARDWARE = 1,
    RESET_WATCHDOG = 2,
    RESET_BROWN_OUT = 3
};

struct SimModule {
    // A module of the row's model run by its lineage's device; the device sizes the display.
    // The flash holds image_bytes (0: the model's default size).
    SimModule(const ModelRow& row, const SimDevice& device, uint32_t image_bytes = 0);
    ~SimModule();
    SimModule(const SimModule&) = delete;
    SimModule& operator=(const SimModule&) = delete;

    const ModelRow& model;
    const SimDevice& device;
    FlashImage flash;
    ByteRing input{RING_BYTES};
    ByteRing output{RING_BYTES};
    ByteRing keys{KEY_RING_BYTES};
    SimObserver* observer = nullptr;  // never null after construction (a silent default)
    SimClock* clock = nullptr;        // null: real time

    // ---- shared with other threads ----
    std::atomic<bool> quit{false};
    // The program closes (sim_close): the firmware carries out what the host gave it without
    // its waits, and ends at the restart an upload's closing record asks for.
    std::atomic<bool> closing{false};
    std::atomic<bool> reset{false};
    std::atomic<int> reset_cause{RESET_POWER_ON};
    std::atomic<bool> running{false};       // start-up macro started, until the next reset
    std::atomic<bool> stop_auto{false};     // host bytes or a touch arrived: stop the sequence
    std::atomic<uint64_t> client{0};        // registered terminal (0: none); keys kept only then
    std::atomic<bool> com_open{false};      // the program's COM link is in use
    std::atomic<int> baud{0};               // rate of the host link ('+' until the next reset)
    std::atomic<bool> beep_enabled{false};  // the program's beep setting lets beeps sound
    std::atomic<uint32_t> power_ons{0};     // counts power-on passes (the COM link follows them)
    int settings_baud = 0;                  // rate from the settings, restored at power-on
    uint8_t rs485_address = 7;              // Zolt436-D: address from the settings ("adr")
    SimBell bell;                           // wakes the COM link's thread (sim_bell.h)
    SimPorts ports;
    SimBacklight backlight;
    SimTickPlan tick_plan;  // the program's tick timer (sim_tick.h)

    // ---- firmware thread only ----
    uint8_t current = 0;     // the byte fetched last (letters folded)
    uint8_t introducer = 0;  // ESC or '#': how parameters are read
    bool command_active = false;
    uint8_t idle_counter = 0;
    bool worked = false;      // bytes were fetched since the thread last waited
    uint8_t bang_value = 0;   // value stored by '!'
    uint8_t address = 0;      // RS-485 address of 'KA'
    bool deselected = false;  // LOM436 family: 'KD' made the module ignore its input
    MacroStack stack;
    AutoMacro auto_macro;
    MacroProcess processes[MACRO_PROCESS_MAX];
    std::atomic<bool> processes_enabled{true};  // the tick's plan reads it too
    uint8_t lock_mask[256] = {};

    // ---- thread control (fw_thread.cpp) ----
    std::mutex mu;
    std::condition_variable wake_cv;  // wakes the firmware thread
    std::condition_variable idle_cv;  // tells wait_idle the thread is waiting
    bool wake_pending = false;        // under mu
    bool waiting = false;             // under mu: the thread blocks for input
    uint64_t passes = 0;              // under mu: power-on passes so far
    std::thread thread;
    // Run on the caller's thread by sim_run_sync: no blocking, no sleeping, and a bound on
    // the bytes fetched (fuzzing and benchmarks).
    bool sync = false;
    uint64_t sync_budget = 0;

    // ---- feed (sim_link.cpp), under feed_mu ----
    std::mutex feed_mu;
    FeedSource feed;
    std::atomic<bool> feed_active{false};
    std::atomic<uint64_t> feed_mark{0};  // the input ring's stored_total() after the last slice
    // The input ring's gone_total() when the interpreter last stood between two commands:
    // everything before it has been carried out. The firmware thread updates it only while
    // someone waits for it: a feed (feed_mark) or a host (settle_want, sim_wait_input_done).
    std::atomic<uint64_t> input_settled{0};
    std::atomic<uint64_t> settle_want{0};
    std::string text_buffer;  // PIPE_MSG_TEXT assembly
    bool text_cut = false;

    // ---- display layer (simdisplay): sized by the device from the row, changed on the
    // firmware thread under display.mem_lock ----
    Display display;
    DispModuleLink display_link{*this};
    std::unique_ptr<SimDeviceState> device_state;  // the device's own state (its init makes it)

private:
    SimObserver silent_;
};

inline bool macro_running(const SimModule& m)
{
    return m.stack.depth > 0;
}

// A model with data flash (3-byte addresses).
inline bool sim_is_data_flash(const SimModule& m)
{
    return m.model.addr_bytes == 3;
}
