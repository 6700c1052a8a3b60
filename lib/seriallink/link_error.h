// Why a call of the serial link failed or came short, and the words for it.
//
// Every com_* and proto_* call leaves its outcome in PortConfig::last (NONE after a success)
// and the words in PortConfig::error; link_error_message gives the plain words of a kind.
//
// The module link's calls that give a count give it as a number >= 0, and a failure as its
// kind negated, which the caller tells from a count of 0 (nothing came):
//     int n = module_link_read(ml, buf, sizeof buf);
//     if (n < 0 && link_error_lost(link_error_of(n))) ... the port has gone: say so
#pragma once

enum class LinkError {
    NONE,
    NOT_OPEN,       // no port is open
    NO_SUCH_PORT,   // the number is not a port, or no device is known under it
    NO_PROGRAMMER,  // the USB programmer is not attached, or this program cannot reach it
    MISSING,        // the device does not exist (adapter not plugged in)
    PERMISSION,     // the user may not open the device
    BUSY,           // another program holds the port
    NOT_A_TTY,      // the device is not a serial port
    SETUP,          // the port refused the settings (e.g. the baud rate)
    TIMEOUT,        // fewer bytes came than were asked for within the time-out
    HELD,           // CTS held the output back longer than the time-out
    REMOVED,        // the port has gone (adapter unplugged, hang-up)
    IO,             // a read, write or query failed
    NO_ACK,         // the module did not acknowledge a frame
    BAD_CHECK,      // a reply arrived damaged (wrong sum or CRC)
    CUT_OFF,        // a reply's header came but the rest did not
    BAD_REPLY,      // a reply of another type or length than asked for
    TOO_LONG,       // the data does not fit into one frame
    CANCELLED,      // the caller ended the wait (Esc, closing)
};

// "no port is open", "the module did not answer in time", ...
const char* link_error_message(LinkError e);

// A failure as the result of a call that otherwise gives a count; and back.
constexpr int link_error_result(LinkError e)
{
    return -int(e);
}
constexpr LinkError link_error_of(long result)
{
    return result < 0 ? LinkError(-result) : LinkError::NONE;
}

// True for the failures after which the link is of no more use until it is opened again:
// nothing is open, the port (or the simulator's window) has gone, the device fails.
bool link_error_lost(LinkError e);
