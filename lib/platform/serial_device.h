// A serial device on termios: a tty opened for exclusive use, raw 8N1, with queue counts,
// modem lines and bounded waits.
//
// Exclusive use: the device is locked with an advisory lock (flock) right after opening, so a
// second open of the same device, from this process or another, fails with
// PlatformError::BUSY while the first holder keeps it. (TIOCEXCL is not used: root ignores it,
// and it would outlive our descriptor on a pseudo-terminal that another party holds open.)
//
// A pseudo-terminal has no modem lines: its modem status reads as SerialModem::UNSUPPORTED,
// which callers treat as "present and not busy".
//
// Nothing here prints; failures come back as a PlatformError (one of the serial device's:
// MISSING, PERMISSION, BUSY, NOT_A_TTY, SETUP, IO, REMOVED) in SerialDevice::last and a
// message naming the device in SerialDevice::error.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform_error.h"

// The most a pseudo-terminal holds that its far end has not read: a write finds no more room
// beyond it. Linux takes 17 to 21 KB into a pseudo-terminal nobody reads, and up to 24.5 KB
// where its far end reads now and then; a margin above that.
constexpr long SERIAL_UNCOUNTED_HOLD = 32768;
// What a port's own hardware may hold beyond the queue its driver counts (a UART's transmit
// FIFO).
constexpr long SERIAL_FIFO_BYTES = 64;
// What a drop of its output leaves a pseudo-terminal: what its far end's line discipline has
// taken in already (4 KiB on Linux), which its reader still gets.
constexpr long SERIAL_UNCOUNTED_KEPT = 4096;

// Modem status outcomes.
enum class SerialModemState {
    OK,           // `lines` holds the TIOCM_* bits
    UNSUPPORTED,  // the device has no modem lines (a pseudo-terminal)
    REMOVED,      // the device has gone
    FAILED,       // the query failed for another reason
};

struct SerialModem {
    SerialModemState state = SerialModemState::FAILED;
    int lines = 0;
};

// Receive error flags, as counted by the driver since the last reading.
constexpr int SERIAL_ERR_OVERRUN = 0x0002;  // hardware overrun
constexpr int SERIAL_ERR_PARITY = 0x0004;
constexpr int SERIAL_ERR_FRAME = 0x0008;
constexpr int SERIAL_ERR_BREAK = 0x0010;
constexpr int SERIAL_ERR_RXOVER = 0x0001;  // input buffer overflow

// The receive error counters a serial driver keeps since it started.
struct SerialErrorCounts {
    int frame = 0, overrun = 0, parity = 0, brk = 0, buf_overrun = 0;
};

// Owns its descriptor: it moves but does not copy, and closes what is still open when it
// goes away.
struct SerialDevice {
    SerialDevice() = default;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;
    SerialDevice(SerialDevice&& other) noexcept;
    SerialDevice& operator=(SerialDevice&& other) noexcept;
    ~SerialDevice();

    int fd = -1;
    std::string path;
    int baud = 0;
    bool handshake = false;
    bool rts = false;  // the RTS level last asked for (serial_open raises it)
    PlatformError last = PlatformError::NONE;
    std::string error;  // message of the last failure (PERMISSION: it names the group to join)
    // Driver error counters at the last reading (for serial_error_flags).
    int counted_frame = 0, counted_overrun = 0, counted_parity = 0, counted_brk = 0,
        counted_buf_overrun = 0;
    bool counters_known = false;
    // The driver has no error counters or no modem lines (a pseudo-terminal): it said so once
    // and is not asked again until the device is opened anew.
    bool no_counters = false;
    bool no_modem_lines = false;
    // When the line will have carried everything serial_write handed over, at the rate it went
    // at (microseconds of serial_clock_us), as if it had carried bytes back to back since, and
    // no sooner than what the port can hold takes from the last time a write found it full
    // (serial_line_full) (serial_output_ahead).
    int64_t line_free_us = 0;
    // The device's last reading of serial_clock_us (at its last write, or the last
    // serial_output_ahead): a sender that goes chunk after chunk asks serial_output_ahead_at
    // it instead of the clock again.
    int64_t clock_us = 0;
    // The driver counts its output (serial_output_counted), as found when it was opened.
    bool counts_output = false;
    // Replaces the modem-status query (for tests of the CTS wait on devices without modem
    // lines); empty = ask the driver.
    std::function<SerialModem()> modem_override;
    // Told the size of every write request (tests watch how output is cut into blocks).
    std::function<void(size_t)> write_observer;
    // Told after the output queue was dropped (tests keep their account of what the line
    // carried).
    std::function<void()> discard_observer;
    // Replaces the driver's receive error counters (for tests of line errors, which a
    // pseudo-terminal cannot produce): true with the counts, false for a driver that keeps
    // none. Empty = ask the driver.
    std::function<bool(SerialErrorCounts&)> counters_override;
    // Replaces the driver's count of what its output queue holds (for tests of a driver that
    // counts, which a pseudo-terminal is not): the bytes it holds. Empty = ask the driver.
    std::function<int()> output_count_override;
    // Refuses rates as a driver or an adapter may (tests of a rate a port cannot take): true
    // for a rate it does not take. Empty = every rate the platform has that the driver keeps.
    std::function<bool(int baud)> refuses_rate;
    // Fails to set rates as a device that fails may (tests of a rate change that does not come
    // through for another reason than a refusal): true for a rate whose setting fails with an
    // I/O error. Empty = no such failure.
    std::function<bool(int baud)> fails_rate;
};

// Opens path for reading and writing (O_NOCTTY, non-blocking), takes the exclusive lock, sets
// raw 8N1 at baud with RTS/CTS flow control only when handshake is set, and raises DTR and
// RTS. False on failure: dev stays closed and dev.error says why.
//
// A rate counts as taken only when the driver keeps it: some adapters' drivers accept the
// setting but put another rate (their nearest, or a fallback) in its place, which reads back.
bool serial_open(SerialDevice& dev, const std::string& path, int baud, bool handshake);

// serial_open of the device the name leads to only when `accept` takes its inode (told its
// stat): the name is looked up once, and the device checked is the one opened, so another
// device that gets the name meanwhile is never opened, not even for a moment. A device
// `accept` refuses fails with MISSING and `refused` as the message.
bool serial_open_if(SerialDevice& dev, const std::string& path, int baud, bool handshake,
                    const std::function<bool(const struct stat&)>& accept,
                    const std::string& refused);

// Releases the lock and closes. Returns false when close() reported an error. Harmless when
// nothing is open.
bool serial_close(SerialDevice& dev);

bool serial_is_open(const SerialDevice& dev);

// Applies a new rate (false when the rate is unsupported or refused, also by a driver that
// would put another rate in its place; the old one stays).
bool serial_set_baud(SerialDevice& dev, int baud);

// The rate the device reports now (0 on failure).
int serial_get_baud(const SerialDevice& dev);

// Switches RTS/CTS flow control.
bool serial_set_handshake(SerialDevice& dev, bool on);

// Raises or lowers RTS (the hold-back signal to the peer when the flow control is the
// caller's own) and keeps the level in dev.rts. A device without modem lines (a
// pseudo-terminal) has no RTS: the level is kept and the call succeeds. False when nothing
// is open or the driver refuses.
bool serial_set_rts(SerialDevice& dev, bool on);

// Bytes in the input queue, -1 when the query fails.
int serial_input_count(SerialDevice& dev);

// Bytes not yet sent, -1 when the query fails.
int serial_output_count(SerialDevice& dev);

// True when the driver counts what waits in its output queue: a serial port does (what it
// holds for the line); a pseudo-terminal reports 0 whatever its far end has not read yet.
// Found once as the device opens (SerialDevice::counts_output); false when nothing is open.
bool serial_output_counted(const SerialDevice& dev);

// True for the device number (st_rdev) of a pseudo-terminal's slave side: the one answer to
// whether a port is a pseudo-terminal.
bool serial_rdev_is_pty(uint64_t rdev);

// How long a close of the device goes on carrying out what its driver holds before it drops the
// rest: the driver's own setting (TIOCGSERIAL), else the kernel's default of 30 s. In ms; -1:
// until all of it has gone; 0: it drops it at once.
int serial_close_wait_ms(const SerialDevice& dev);

// The microseconds of the monotonic clock the device counts its line time in.
int64_t serial_clock_us();

// A byte on the line is 10 bits (start, 8 data, stop): so many microseconds at 1 baud.
constexpr int64_t SERIAL_BYTE_US_AT_1_BAUD = 10'000'000;

// The time a line at baud takes for n bytes, in microseconds rounded up; 0 without a rate or
// bytes. Every line time is counted here.
int64_t serial_line_us(int64_t n, int baud);
// The same in milliseconds, rounded up.
int64_t serial_line_ms(int64_t n, int baud);

// The bytes a line at baud cannot have carried by now_us of what it carries until
// line_free_us, as if it carried them back to back, rounded up; never more than
// SERIAL_UNCOUNTED_HOLD (the part of serial_output_ahead a port without a count of its own
// gives).
long serial_line_ahead(int64_t line_free_us, int64_t now_us, int baud);

// The line's end (SerialDevice::line_free_us) once a write found no room in a port that counts
// nothing of its output (a pseudo-terminal), at now_us: the port is full, as its far end has
// held the line back (for how long, nothing says), and it holds up to SERIAL_UNCOUNTED_HOLD,
// which the line carries from then on at baud.
int64_t serial_line_full(int64_t line_free_us, int64_t now_us, int baud);

// What the line may still carry of what serial_write handed over: the bytes ahead of a byte
// written now. What was handed over that the line cannot have carried yet at the device's
// rate, as if it had carried bytes back to back since (an upper bound: the far end may have
// taken them sooner), but from the last time a write found the port full no less than the
// port holds (serial_line_full: the line did not carry while its far end held it), and never
// more than the port itself holds: a driver that counts its
// output says what it holds (serial_output_count) and its FIFO may hold a little more; a
// pseudo-terminal holds no more than SERIAL_UNCOUNTED_HOLD. At most SERIAL_UNCOUNTED_HOLD
// either way (a driver that counts whole transfer buffers says more than it holds). 0 when
// nothing is open.
long serial_output_ahead(SerialDevice& dev);
// The same at now_us, a reading of serial_clock_us taken lately (dev.clock_us: that of the
// device's last write), so that a sender that checks after every write reads no clock again.
long serial_output_ahead_at(SerialDevice& dev, int64_t now_us);

// The far end has taken everything handed over so far (it answered after the last byte): the
// line carries none of it any more.
void serial_output_taken(SerialDevice& dev);

// Receive errors (SERIAL_ERR_* bits) counted since the previous call; 0 when the driver
// keeps no counters.
int serial_error_flags(SerialDevice& dev);

// Modem lines (CTS is TIOCM_CTS).
SerialModem serial_modem(SerialDevice& dev);

// True when the device has hung up or reports itself gone.
bool serial_hung_up(SerialDevice& dev);

// Reads what is there, up to n bytes, without waiting: the count (0 when nothing is
// waiting), -1 on an error (dev.last says which).
long serial_read(SerialDevice& dev, uint8_t* buf, size_t n);

// Waits up to ms milliseconds of real time for input (or a hang-up). True when input or a
// hang-up is there.
bool serial_wait_input(SerialDevice& dev, int ms);

// What ends a wait for the output early: asked is asked whenever fd (-1: none) becomes
// readable, and without a descriptor about every 10 ms; true ends the wait. An empty stop
// (the default) never ends one.
struct SerialStop {
    const std::function<bool()>* asked = nullptr;
    int fd = -1;
    // Called at each wake of a wait (every 100 ms at least), so that its caller's upkeep goes on
    // meanwhile (null or empty: nothing).
    const std::function<void()>* waiting = nullptr;
};

// Writes n bytes, waiting for room in the output queue for at most timeout_ms milliseconds
// in all (timeout_ms < 0: no limit), or until stop says so. Returns the number of bytes
// written; a write that stop ended records no failure (its caller knows why).
size_t serial_write(SerialDevice& dev, const uint8_t* data, size_t n, int timeout_ms,
                    SerialStop stop = {});

// Waits until the output queue is empty, at most timeout_ms milliseconds, or until stop says
// so. True when it is empty.
bool serial_drain_output(SerialDevice& dev, int timeout_ms, SerialStop stop = {});

// Drops what waits in the output queue, so that closing the device does not wait for a line
// that does not carry it (a peer holding CTS low keeps a close waiting for many seconds): the
// line then carries at most what the drop leaves (serial_drop_bounds). False when nothing is
// open or the driver refuses.
bool serial_discard_output(SerialDevice& dev);

// What a drop of the output does to what the line had not carried yet, as far as the port can
// tell: at most `lost` bytes of it never reach the far end, and at most `kept` of them still do.
// A driver that counts its output (`counted`) said what it held (`held`), which is what the drop
// took, and its FIFO still sends what it has (SERIAL_FIFO_BYTES). A pseudo-terminal cannot say:
// all it may hold may have gone (SERIAL_UNCOUNTED_HOLD), and its far end still gets what its
// line discipline took in already (SERIAL_UNCOUNTED_KEPT).
struct SerialDrop {
    long lost = 0;
    long kept = 0;
};
SerialDrop serial_drop_bounds(bool counted, long held);
