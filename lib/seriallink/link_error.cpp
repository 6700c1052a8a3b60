/*
 * Turns a failure kind of the serial link into fixed words for the user, and sorts out the kinds
 * that end a caller's read loop; both functions depend on their argument alone.
 */
#include "seriallink/link_error.h"

// The result is a string literal, never null: callers may keep it and must not free it.
const char* link_error_message(LinkError e)
{
    // Without a default, a compiler that checks enum switches can report a kind added without
    // words.
    switch (e) {
    case LinkError::NONE: return "no error";
    case LinkError::NOT_OPEN: return "no port is open";
    case LinkError::NO_SUCH_PORT: return "no such port";
    case LinkError::NO_PROGRAMMER: return "the USB programmer is not reachable";
    case LinkError::MISSING: return "the device does not exist (is the adapter plugged in?)";
    case LinkError::PERMISSION: return "no permission to open the device";
    case LinkError::BUSY: return "the port is in use by another program";
    case LinkError::NOT_A_TTY: return "the device is not a serial port";
    case LinkError::SETUP: return "the port refused the settings";
    case LinkError::TIMEOUT: return "the module did not answer in time";
    case LinkError::HELD: return "the module held the line (CTS) longer than the time-out";
    case LinkError::REMOVED: return "the port has gone (adapter unplugged?)";
    case LinkError::IO: return "reading or writing the port failed";
    case LinkError::NO_ACK: return "the module did not acknowledge";
    case LinkError::BAD_CHECK: return "the module's answer arrived damaged";
    case LinkError::CUT_OFF: return "the module's answer broke off";
    case LinkError::BAD_REPLY: return "the module's answer was not the one asked for";
    case LinkError::TOO_LONG: return "the data does not fit into one packet";
    case LinkError::CANCELLED: return "stopped";
    }
    // Reached by a value outside the enum: link_error_of(-19) casts to 19, one past CANCELLED
    // (18).
    return "unknown error";
}

bool link_error_lost(LinkError e)
{
    // module_link_readout ends with GONE on these; after a TIMEOUT it keeps polling.
    return e == LinkError::NOT_OPEN || e == LinkError::REMOVED || e == LinkError::IO;
}
