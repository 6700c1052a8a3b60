// Reading a command's bytes and answering the host, for command handlers (firmware thread).
//
// After ESC parameters are raw bytes (words little endian); after '#' they are decimal or
// '$'-hexadecimal numbers whose separator is consumed. Out-of-range values are limited or
// masked, never refused. Once a reset or a quit is pending every read returns 0 at once,
// so a handler waiting for parameters ends quickly.
#pragma once

#include <cstdint>
#include <span>

struct SimModule;

constexpr uint8_t SIM_ESC = 0x1B;
constexpr uint8_t SIM_HASH = '#';

// The next input byte: from the running macro first, else from the input ring; true when
// one was placed in m.current. False when nothing is waiting (the caller may block).
bool sim_try_fetch_byte(SimModule& m);
// True once a reset or a quit is pending: a handler reading a long parameter run may end it.
bool sim_stop_pending(const SimModule& m);
// The next byte; blocks until one arrives (0 once a reset or quit is pending).
uint8_t sim_wait_byte(SimModule& m);
// The next byte with 'a'..'z' folded to upper case (also stored in m.current).
uint8_t sim_fetch_letter(SimModule& m);

// A number after '#': skip to a digit or '$', read decimal or hexadecimal digits, consume
// the byte that ends it. Not limited (wraps at 32 bits).
uint32_t sim_parse_number(SimModule& m);
// One parameter byte: the raw byte after ESC, the low 8 bits of a number after '#'.
uint8_t sim_param_byte(SimModule& m);
// One 16-bit parameter of the word models (limited to 32767 as the model does).
uint16_t sim_param_word(SimModule& m);

struct SimPoint {
    int x = 0, y = 0;
};
struct SimRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// A point limited to the display (bytes or words by model).
SimPoint sim_read_point(SimModule& m);
// Two points, put in order so that x1 <= x2 and y1 <= y2.
SimRect sim_read_rect(SimModule& m);

// LOM450K-E colour setting merge ('F' group and others): the setting after parameter b.
uint8_t sim_colour_merge(uint8_t setting, uint8_t b);
// The same with b read as one parameter byte (sim_param_byte).
uint8_t sim_colour_param(SimModule& m, uint8_t setting);

// LOM450K-E signed decimal text with an optional decimal point: "-12.5" gives -125, 1.
struct SimDecimal {
    int32_t value = 0;
    int decimals = 0;
    uint8_t point = 0;  // the point character read ('.' or ','); 0 without one
};
SimDecimal sim_parse_decimal(SimModule& m);

// Queues one byte for the host; false when the output ring is full (the byte is dropped
// and counted): a command sending many bytes then stops. Nothing is queued (false) while a
// reset is pending: a command cut short by it sends nothing more, while what was queued
// before the reset stays for the host (a power-on empties only the input ring).
bool sim_reply_byte(SimModule& m, uint8_t b);
// Queues bytes as one write; true when all were queued.
bool sim_reply_bytes(SimModule& m, std::span<const uint8_t> bytes);
// A reply packet in one write: ESC, the letter, the count n, then n data bytes; false when
// it did not fit whole.
bool sim_reply(SimModule& m, uint8_t letter, std::span<const uint8_t> data);

// Waits ms milliseconds through the module's clock; ends early on reset or quit.
void sim_sleep_ms(SimModule& m, uint32_t ms);
