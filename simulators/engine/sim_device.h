// A display device: what one lineage of modules adds to the model-neutral engine. The engine
// runs the firmware (fetching, dispatch, macros, programming, the host link); the device
// brings the command table and the display and I/O work the engine calls at fixed points.
//
// One constant SimDevice per lineage (Zolt436-D, LOM450-E, LOM450K-E, LOM436 family). A
// device never asks which model it runs: what differs between the members of a lineage
// (display size, identification, coordinate limits, table sizes) is data of their model rows.
// Every hook may be null (nothing to do at that point).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/display/disp_state.h"

struct SimModule;
struct CmdGroup;
struct ModelRow;

// What the view shows of the display: two pictures (A for the first blink phase, B for the
// second) of one palette index per pixel, rows top to bottom. 1-bit lineages use index 0 for
// a clear and 1 for a set pixel.
struct DispScreen {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> a, b;
};

// What a device keeps beside the display for its module (its init hook creates it in
// SimModule::device_state); changed on the firmware thread unless a member says otherwise.
struct SimDeviceState {
    virtual ~SimDeviceState() = default;
};

struct SimDevice {
    const char* name;  // the lineage, for messages
    // Commands: the table by group letter (cmd_table.h), and whether an unknown group letter
    // is shown as a plain character (else the command is dropped silently).
    std::span<const CmdGroup> groups;
    bool unknown_letter_shown = true;

    // ---- firmware thread ----
    // Builds the display from the model row (sizes, planes, tables); runs once when the
    // module is created, on the creating thread.
    void (*init)(SimModule& m) = nullptr;
    // Power-on of the display and I/O layers (every pass of the outer loop), after the
    // engine's own power-on values.
    void (*power_on)(SimModule& m) = nullptr;
    // A byte that starts no command. Null: the byte goes to the observer's on_plain_char.
    void (*plain_char)(SimModule& m, uint8_t byte) = nullptr;
    // Background work of an idle pass (touch, ports, keys, terminal cursor), run before the
    // macro processes and the automatic macro.
    void (*idle_events)(SimModule& m) = nullptr;
    // Before each attempt to fetch a byte while the firmware waits for input (a blinking
    // cursor is serviced here).
    void (*fetch_wait)(SimModule& m) = nullptr;
    // Around every command that an introducer opened.
    void (*before_command)(SimModule& m) = nullptr;
    void (*after_command)(SimModule& m) = nullptr;
    // Before memory programming ('&'): switch off what could start macros meanwhile.
    void (*program_prepare)(SimModule& m) = nullptr;
    // The model's demonstration stream (null: the engine's, sim_demo.h).
    std::vector<uint8_t> (*demo_stream)(const ModelRow& row) = nullptr;

    // ---- the window's thread ----
    // The display layer's share of the 100 ms tick (timers, blinking, backlight); true when
    // it made something due that the firmware does while it waits (a cursor's blink).
    bool (*tick)(SimModule& m) = nullptr;
    // Ticks until the display layer's tick next changes something (the shortest countdown
    // that runs); 0 while nothing counts.
    int (*tick_due)(SimModule& m) = nullptr;
    // A picture file dropped on the display at x, y becomes the model's load-picture
    // command; false with a message when the picture is refused.
    bool (*picture_import)(SimModule& m, const std::vector<uint8_t>& file, int x, int y,
                           std::vector<uint8_t>& command, std::string& error) = nullptr;
    // The pointer on the display at x, y (display pixels) with the button down or up (or the
    // pointer left the display: pressed false). Touch areas or the key grid take it.
    void (*pointer)(SimModule& m, bool pressed, int x, int y) = nullptr;
    // True when a touch area or key under x, y reacts now (the window's hand cursor).
    bool (*pointer_hand)(SimModule& m, int x, int y) = nullptr;
    // Copies the rectangle r of the display (whole bytes of 8 pixels on 1-bit displays, more
    // than asked is fine) into the screen, sized to the display. Takes the display's lock.
    void (*screen)(SimModule& m, const DispRect& r, DispScreen& out) = nullptr;
    // The blink phase the view shows now (0: picture A, 1: picture B).
    int (*blink_phase)(SimModule& m) = nullptr;
    // A colour display: the screen colour (0xRRGGBB) of every pixel value, from its palette
    // and backlight (null: the view colours 0 and 1 as the LCD does).
    void (*screen_colours)(SimModule& m, std::array<uint32_t, 256>& out) = nullptr;

    // ---- panels (any thread) ----
    // The port lines in use as outputs and as inputs (null: all eight of each).
    void (*port_lines)(SimModule& m, uint8_t& outputs, uint8_t& inputs) = nullptr;
    // The keyboard panel: its columns and rows of keys, the label of key k (from 1; -1:
    // hidden), and the key pressed on it (0: none).
    void (*keyboard_size)(SimModule& m, int& cols, int& rows) = nullptr;
    int (*keyboard_label)(SimModule& m, int key) = nullptr;
    void (*keyboard_press)(SimModule& m, int key) = nullptr;
};
