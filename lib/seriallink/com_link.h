// The serial link: opening a COM port or the USB programmer, and timed byte and block I/O.
//
// Every operation acts on the program's PortConfig (com_config.h). Results follow the
// suite's convention: 1 success, 0 failure, -1 when nothing is open or a single read timed
// out, negated error flags from queue readings. Nothing here prints: after a failed open,
// com_last_error() says why, in words fit for the user ("/dev/ttyUSB0 is in use by another
// program", "no permission to open ...: add your user to the group 'dialout' ...").
//
// Time-outs are counted in ticks (tick.h): a wait of n ticks ends after n tick changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "seriallink/com_config.h"

// Opens port (1..256, or PORT_PROGRAMMER) at baud: raw 8N1, RTS/CTS only with the handshake
// flag (always in the builds that say so), DTR and RTS raised, exclusive use. A link that is
// still open is closed first. Opening the programmer switches the handshake flag off.
// 1 when open; 0 when not, and then nothing counts as open.
int com_open(PortConfig& pc, int port, int baud);

// Closes whatever is open (after the build's pause and draining the input). 1 when a link
// was closed cleanly, 0 when nothing was open or the close failed.
int com_close(PortConfig& pc);

// The simulators' names for opening (always with RTS/CTS) and closing.
int com_open_port(PortConfig& pc, int port, int baud);
int com_close_port(PortConfig& pc);

// True while a link is open.
bool com_is_open(const PortConfig& pc);

// Why the last com_open failed ("" after a success).
const std::string& com_last_error(const PortConfig& pc);

// 1 when the open COM port has gone (adapter pulled, hang-up): it is then closed and
// forgotten. 0 while it works, or when no COM port is open. A pseudo-terminal, which has no
// modem lines, counts as present.
int com_check_removed(PortConfig& pc);

// Switches RTS/CTS on an open COM port (and stores the flag).
void com_set_handshake(PortConfig& pc, int on);

// Applies a rate to the open link and stores it: 1 on success, 0 when refused; with nothing
// open, the build's result (the rate is kept in PortConfig::baud for the next open).
int com_set_baud(PortConfig& pc, int baud);

// The open COM port's current rate, 0 when none is open.
int com_get_baud(const PortConfig& pc);

// Waits until the output has gone out (bounded), then sleeps n * 10 ms. Returns 1, or 0 in
// the builds that do nothing without a port.
int com_flush_sleep(PortConfig& pc, int n);

// The time the line takes for n bytes at the link's rate (10 bits a byte), in ms rounded up;
// 0 without a rate.
int com_line_ms(const PortConfig& pc, long n);
// Waits until the output queue has gone out, at most timeout_ms: 1 when it has and the link
// is still there; 0 when the queue did not empty in time, the link hung up or nothing is
// open. A USB adapter or a pseudo-terminal reports its queue empty before the line has
// carried the bytes: a caller that needs them at the far end adds their line time.
int com_wait_sent(PortConfig& pc, int timeout_ms);
// Bytes in the input queue; the negated receive-error flags when errors were counted since
// the last reading; -1 when nothing is open or the query fails. On the programmer, a failed
// reading reopens it (in the builds that do so) and gives 0.
int com_bytes_waiting(PortConfig& pc);

// Bytes not yet sent; negated error flags; -1 when nothing is open or the query fails.
int com_output_pending(PortConfig& pc);

// Reads and drops everything waiting. Returns at once when nothing is open; asks a failing
// queue reading again only a few times.
void com_drain(PortConfig& pc);

// One byte 0..255 within `ticks` tick changes, or -1. With 0 ticks exactly one attempt.
int com_read_byte(PortConfig& pc, int ticks);

// Exactly n bytes: waits until n bytes are queued (at most `ticks` tick changes), then reads
// them at once. n when read; 0 when they did not all come in time (what came stays queued);
// -1 when nothing is open.
int com_read_block(PortConfig& pc, uint8_t* buf, int n, int ticks);

// 1 while the handshake is on, a COM port is open and CTS is low; -1 when the modem status
// cannot be read; 0 otherwise (also on a device without modem lines).
int com_busy(PortConfig& pc);

// One byte after the CTS wait: 1 when written, 0 on a CTS time-out or a failed write.
int com_write_byte(PortConfig& pc, int byte);

// n bytes after the CTS wait: 1 when all were written. A write may take the build's write
// time-out plus twice the line time of its bytes, so slow rates never end it early.
int com_write_block(PortConfig& pc, const uint8_t* data, int n);

// Sends length bytes in blocks of block_size (byte by byte when it is below 2): 1 when
// everything went out, 0 at the first failed write.
int com_send(PortConfig& pc, const uint8_t* data, int length);
