// The host side of an emulated module: bytes in through the input ring, answers out of
// the output ring, typed keys for a registered terminal, feeds of files and of the demo
// stream, and the handlers of the program-link messages. All functions are safe to call
// from any thread; the program's link server calls sim_link_message for each message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct SimModule;
struct ComLink;

// Longest path the message server assembles (the module's 256-byte buffer with its NUL).
constexpr size_t SIM_TEXT_MAX = 255;
// A feed moves slices of this size while the input ring holds at most FEED_MARK bytes.
constexpr size_t FEED_SLICE = 4000;
constexpr size_t FEED_MARK = 64000;

// Puts host bytes into the input ring, stops the automatic macro and wakes the firmware.
// Returns the number stored (bytes that do not fit are dropped and counted by the ring).
size_t sim_input_write(SimModule& m, std::span<const uint8_t> bytes);
size_t sim_input_write(SimModule& m, const std::string& text);

// Everything in the output ring.
std::vector<uint8_t> sim_output_take_all(SimModule& m);

// A key typed in the window for the registered terminal (kept only while one is).
bool sim_key_put(SimModule& m, uint8_t key);

// Feeds: a block of memory, a file, or the model's demo stream, moved into the input ring
// in slices by sim_feed_chunk. A new feed replaces the one in progress.
void sim_set_feed(SimModule& m, std::vector<uint8_t> bytes);
// false (and error set) when the file cannot be read. One leading and one trailing quote (" or
// ') of the name are dropped, here and in sim_load_file.
bool sim_open_feed_file(SimModule& m, const std::string& path, std::string* error = nullptr);
void sim_demo_start(SimModule& m);
// One feed tick: slices while the ring holds at most FEED_MARK bytes; returns the bytes
// moved. The feed ends when its last slice is in the ring.
size_t sim_feed_chunk(SimModule& m);
bool sim_feed_active(const SimModule& m);
// True while a feed holds the COM port's input back: the feed still runs, the interpreter has
// not taken all of its bytes yet, or the restart they asked for (an upload's closing record)
// has not happened. The port's bytes wait in the port meanwhile, so that they neither land
// in the middle of the feed nor go with the input ring when the fed upload restarts the module.
bool sim_feed_holds_input(const SimModule& m);

// The program's timer when `ticks` 100 ms ticks passed: one feed slice round while a feed
// runs, else one pass of a polled COM link (the port waits while a feed runs), then the
// module's ticks (sim_tick.h). True when the ticks woke the firmware.
bool sim_timer_tick(SimModule& m, ComLink* link = nullptr, int ticks = 1);

// A file dropped on the display at x, y: a picture the model can show becomes a
// load-picture command, any other file is fed raw. False (error set) when it cannot be
// read or the picture is refused.
bool sim_load_file(SimModule& m, const std::string& path, int x, int y,
                   std::string* error = nullptr);

// The handlers of the link messages (see applink/pipe_msg.h). Results as the module gives
// them: POLL the output count (0 while the COM link is in use) OR the key count << 24;
// READ n bytes little endian (0xFF for each missing byte); READ_KEY the key or -1;
// REGISTER 1; the others 0.
int32_t sim_link_message(SimModule& m, uint32_t message, uint32_t wparam, uint32_t lparam);
