// The port API: opening a COM port or the USB programmer, configuring it, and reading and
// writing with time-outs counted in ticks (tick.h: a wait of n ticks ends after n tick
// changes).
//
// Every operation acts on the program's PortConfig (com_config.h) and leaves its outcome in
// pc.last and pc.error (link_error.h): LinkError::NONE after a success, otherwise why it
// failed or came short. Reads and writes return byte counts: a read that gets only part of
// what it asked for returns that part's count (pc.last then says TIMEOUT, REMOVED, ...);
// -1 means nothing could be done at all (nothing open, the device failed). Nothing here
// prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "seriallink/com_config.h"

// ---- opening and configuring

// Opens port (1..256, or PORT_PROGRAMMER) at baud: raw 8N1, RTS/CTS with the handshake flag
// (always with ComOptions::always_handshake), DTR and RTS raised, exclusive use. A link that
// is still open is closed first. Opening the programmer switches the handshake flag off.
// False when it did not open: then nothing counts as open and pc.error names the port and
// the reason ("COM3: /dev/ttyUSB0 is in use by another program").
bool com_open(PortConfig& pc, int port, int baud);

// com_open (again: com_reopen) of a port whose line an earlier program may have left busy: a
// line whose note says it may still carry that program's bytes, or hold the module inside a
// command, opens at the rate the note names (the rate asked for is kept in PortConfig::
// held_baud), for module_link_complete_noted, which the program calls next, to wait and
// complete there before the port goes at the rate asked for.
bool com_open_held(PortConfig& pc, int port, int baud, bool again = false);

// Opens the port again for a program that had it open (after a hand-over, or once a lost port
// is back), as com_open does, except that it does not take a pseudo-terminal other than the
// one it had under that name: a pseudo-terminal that has gone never comes back, and a new one
// that got its name is another program's line (MISSING, nothing is opened). A device that
// comes back (an adapter plugged in again), a name that now leads elsewhere, or a link made
// anew as the port's name (a relay that made its pseudo-terminal again) opens.
bool com_reopen(PortConfig& pc, int port, int baud);

// Pauses (ComOptions::close_pause_ms), drops the input and closes, keeping every byte handed
// to the line: what is still queued goes out (the driver's close waits for it; a signal ends
// that wait). A caller that stopped a send and wants its rest gone drops it first with
// com_discard_output. True when a link was closed cleanly; false when nothing was open or
// the close failed.
bool com_close(PortConfig& pc);

// Drops the output the line has not carried yet: the act of whoever stopped a send (a key, a
// Stop button, a signal), so that the next program on the port starts clean and a close does
// not wait for bytes nobody wants any more. The number of bytes the driver still held (0 when
// it cannot tell, as a pseudo-terminal, whose far end loses what it has not read); -1 when
// nothing is open or the driver refused.
long com_discard_output(PortConfig& pc);

// The most output a port may hold that the line has not carried (serial_device.h): a
// pseudo-terminal, which keeps no count of it, holds no more of what its far end has not read,
// and a drop may take all it holds.
constexpr size_t COM_UNCOUNTED_HOLD = size_t(SERIAL_UNCOUNTED_HOLD);

// True when the open port's driver counts the output it still holds (com_pending,
// com_discard_output); false for a pseudo-terminal, which reports none whatever its far end
// has not read, and when nothing is open.
bool com_output_counted(const PortConfig& pc);

// Of the last `handed` bytes handed to the line before a stop dropped the output, how many may
// have gone with it (serial_drop_bounds): the driver's count (com_discard_output's result
// `held`), or when it keeps none (`counted` false) all of them up to COM_UNCOUNTED_HOLD. Only the
// rest is known to have gone. A drop that did not happen (held < 0) took none.
size_t com_maybe_dropped(size_t handed, long held, bool counted);

// True while a link is open.
bool com_is_open(const PortConfig& pc);

// The words of the last failure (pc.error; "" after a success).
const std::string& com_last_error(const PortConfig& pc);

// True when the open COM port has gone (adapter pulled, hang-up): it is then closed and
// forgotten (REMOVED). False while it works, or when no COM port is open. A pseudo-terminal,
// which has no modem lines, counts as present.
bool com_removed(PortConfig& pc);

// Switches RTS/CTS on an open COM port and stores the flag. False without a COM port.
bool com_set_handshake(PortConfig& pc, bool on);

// Raises or lowers RTS on an open COM port (the program's own flow control towards the
// peer); a port without modem lines keeps the level only. False without a COM port or when
// the driver refuses.
bool com_set_rts(PortConfig& pc, bool on);

// Applies a rate to the open link and stores it. False when the port refuses the rate (the
// old rate stays, SETUP), the port has gone (REMOVED), its settings cannot be read or written
// (IO, NOT_A_TTY) or nothing is open (NOT_OPEN).
bool com_set_baud(PortConfig& pc, int baud);

// How a rate the port refused is named to the user: "the port does not take 921600 baud".
std::string com_rate_refused_text(int baud);
// Why the last com_set_baud (or com_open) did not set baud, in words for the user: the
// refusal's words when the port turned the rate down (SETUP), else what happened ("cannot
// set 115200 baud: /dev/ttyUSB0 has gone").
std::string com_rate_failure_text(const PortConfig& pc, int baud);

// The open COM port's current rate, 0 when none is open.
int com_get_baud(const PortConfig& pc);

// ---- counts

// Bytes in the input queue; -1 when nothing is open or the query fails. Receive errors the
// driver counted since the last reading land in pc.line_errors. On the programmer a failed
// reading reopens it (ComOptions::programmer_reconnect) and gives 0.
long com_waiting(PortConfig& pc);

// Bytes not yet sent; -1 when nothing is open or the query fails.
long com_pending(PortConfig& pc);

// Bytes the driver holds that the line has not carried yet, as far as it can tell: -1 when it
// cannot (a pseudo-terminal reports none, whatever its far end has not read) or nothing is
// open.
long com_output_held(PortConfig& pc);

// What the line may still carry of what was written to it (serial_output_ahead): what it
// cannot have carried yet at the port's rate, no less than the port holds from the last time a
// write found it full (its far end held the line back), never more than the port holds. 0 when
// nothing is open. The one account of it: a write's time allowance, the wait for the line
// before a programming says it is done and the line's note all take it from here.
long com_output_ahead(PortConfig& pc);
// The same at a clock reading the port took lately (serial_output_ahead_at).
long com_output_ahead_at(PortConfig& pc, int64_t now_us);
// The module answered after the last byte written: the line carries nothing of it any more.
void com_output_taken(PortConfig& pc);

// True while the handshake holds the output back: handshake on, a COM port open and CTS low
// (or its modem status unreadable). Never on a device without modem lines.
bool com_held(PortConfig& pc);

// ---- reading and writing

// Reads up to n bytes, waiting at most `ticks` tick changes for all of them (0: takes what
// is there without waiting). The count read: n, or fewer with pc.last TIMEOUT (time up),
// CANCELLED (pc.cancel) or REMOVED (the device went); -1 when nothing is open or the device
// failed before anything came.
long com_read(PortConfig& pc, uint8_t* buf, size_t n, int ticks);

// One byte 0..255 within `ticks` tick changes, or -1 (pc.last says why). With 0 ticks
// exactly one attempt.
int com_read_byte(PortConfig& pc, int ticks);

// Writes n bytes after the CTS wait (at most cts_limit tick changes while the handshake
// holds the line); PortConfig::written counts them. The count written: n, or fewer with pc.last
// HELD (CTS or a write that did not go out in time), REMOVED or CANCELLED (pc.cancel, also while
// the line holds the bytes back: pc.cancel_fd wakes that wait); -1 when nothing is open. A write
// is given the line time, at the port's rate, of the bytes queued ahead of it (what the line
// may still carry: com_output_ahead), then its own limit: the write time-out, 1 ms a byte and
// twice the line time of its bytes. So neither a slow rate nor a port that gives its room back
// in steps of kilobytes (a pseudo-terminal, a USB adapter with large transfers) ends a long send
// early, and a line that stops carrying still ends it HELD. A port that goes while the write
// waits for room ends it at once (REMOVED).
long com_write(PortConfig& pc, const uint8_t* data, size_t n);

// Writes in blocks of block_size (byte by byte when it is below 2) and stops at the first
// block that does not go out whole. The count written, as com_write.
long com_send(PortConfig& pc, const uint8_t* data, size_t n);

// Reads and drops everything waiting: the count dropped, -1 when nothing is open.
long com_drain(PortConfig& pc);

// Waits until the output queue has gone out, at most timeout_ms, ending early as pc.cancel
// says (CANCELLED). True when it has and the link is still there. A USB adapter or a
// pseudo-terminal reports its queue empty before the line has carried the bytes: a caller that
// needs them at the far end adds their line time.
bool com_flush(PortConfig& pc, int timeout_ms);

// The time the line takes for n bytes at the link's rate (10 bits a byte), in ms rounded up;
// 0 without a rate.
int com_line_ms(const PortConfig& pc, long n);
