// Pieces the programmer's files and the compilers' programming steps share.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frontend/prog_upload.h"

constexpr uint8_t PROG_ESC = 0x1B;
// How often the module is asked again when what answered the probe was no identification.
constexpr int PROG_REPROBES = 3;

// Normal report text, printf-formatted.
void prog_say(ProgSession& s, ReportMask mask, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Whether the module takes the small protocol: the port's protocol, which the link's calls
// follow.
void prog_set_small(ProgSession& s, bool on);
inline bool prog_small(const ProgSession& s)
{
    return s.pc.protocol == PROTOCOL_SMALL;
}

// Drops what the module sent before: what waits on the line, in the small protocol also its
// output. The bytes dropped.
size_t prog_drop(ProgSession& s);

// Waits as tick_wait(ticks) does, whole, unless the run is stopped (Ctrl-C, a signal): then
// it ends at once, since nothing more is sent. False when stopped.
bool prog_wait(ProgSession& s, int ticks);

// Waits ticks tick changes, whole, then drops what came meanwhile: what a wait before the next
// request is for. A module may still answer the last command, or not take the next one yet,
// whether or not the line has been quiet.
void prog_settle(ProgSession& s, int ticks);

// Sends bytes as module input (raw or as a data frame), or writes them on the line as they
// are, unless the run is stopped: after a stop nothing is sent but the write-protect test's
// byte put back. False when they did not go out.
bool prog_send(ProgSession& s, std::span<const uint8_t> bytes);
bool prog_write(ProgSession& s, std::span<const uint8_t> bytes);

// Before the first probe: a send on this port that the line's note says was cut with the
// module inside a command (by this or any other program, killed or stopped) is completed at
// the rate and in the protocol it went in, and the module given the settling wait. A line
// that may still carry an earlier program's bytes is given their time first and noted
// (ProgSession::line_busy).
void prog_complete_noted(ProgSession& s);

// The module's answer to the request just sent, at most n bytes into out: raw read as it comes
// within raw_ticks; in the small protocol fetched after a wait of small_wait ticks, kept whole,
// for at most as long again. The number of bytes read.
int prog_answer(ProgSession& s, uint8_t* out, int n, int raw_ticks, int small_wait);

// ESC '&' letter, address and length (the area's width, little-endian), command letter.
std::vector<uint8_t> prog_memory_command(const ProgArea& area, uint32_t address, uint32_t length,
                                         uint8_t command);

// The area of the profile's memory commands.
ProgArea prog_memory_area(const ProgrammerProfile& prof);

// Reads one byte of the module's memory: raw with raw_ticks, in the small protocol by a fetch
// after small_wait ticks. The byte, or -1 when nothing came.
int prog_read_memory_byte(ProgSession& s, uint32_t address, int raw_ticks, int small_wait);

// Writes one byte of the module's memory.
int prog_write_memory_byte(ProgSession& s, uint32_t address, uint8_t value);

// The same in a given area.
int prog_read_area_byte(ProgSession& s, const ProgArea& area, uint32_t address, int raw_ticks,
                        int small_wait);
int prog_write_area_byte(ProgSession& s, const ProgArea& area, uint32_t address, uint8_t value);

// The area of the write-protect test's byte.
ProgArea prog_protect_area(const ProgrammerProfile& prof);

// The address of the write-protect test's byte in this run's module (-1: it has no test).
int64_t prog_protect_address(const ProgSession& s);

// The write-protect test's byte in the line's note (line_note.h), so that the next programming
// of the port puts it back when this run cannot (killed, the port lost). Noted with its value
// before the test changes it; cleared once it is back or the upload has written it. A note
// that cannot be written is said once, and the run goes on.
void prog_note_protect(ProgSession& s, uint32_t address, uint8_t value);
void prog_protect_settled(ProgSession& s);

// Once the module is found, before the write-protect test: the byte an earlier run's test left
// changed (the note names this programmer's test byte) is put back with the command the test
// puts it back with, at the rate and in the protocol the module was found at.
void prog_restore_noted_protect(ProgSession& s);

// The port as the messages name it: "COM3".
std::string prog_port_text(const ProgSession& s);
