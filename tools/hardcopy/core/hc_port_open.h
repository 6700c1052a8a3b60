// How the viewer opens a port for a read-out: the handshake and block size its kind allows,
// a first try at 230400 baud that tells whether the fast rates can be used, then the port at
// the chosen rate. A port held by a terminal is tried once more after a pause (the terminal
// lets go when it next asks the viewer).
#pragma once

#include "seriallink/com_config.h"
#include "seriallink/port_discovery.h"

// The pause before the second try at a port that did not open.
constexpr int HC_PORT_RETRY_MS = 500;

// RTS/CTS where the port's kind allows it (a USB CDC port and the programmer have none) and
// blocks of 64 bytes on a USB CDC port, else 3. A port not in the list: handshake, 3.
void hc_port_settings(const PortList& ports, int port, PortConfig& pc);

// What to do after an open that failed: try again after HC_PORT_RETRY_MS (first failure),
// or give up.
enum class HcOpenFailed { RETRY_LATER, GIVE_UP };
HcOpenFailed hc_port_open_failed(bool was_retry);

struct HcPortOpened {
    bool open = false;       // the port is open at baud
    bool high_rate = false;  // it also opened at 230400
};

// Closes whatever is open, opens port at 230400 to learn whether the fast rates work, and
// opens it again at baud.
HcPortOpened hc_port_open_readout(PortConfig& pc, int port, int baud);
