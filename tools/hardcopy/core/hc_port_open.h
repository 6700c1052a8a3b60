// How the viewer opens a port for a read-out: the handshake and block size its kind allows,
// what the line's note says the line still carries given its time first (at the note's rate:
// no rate of the viewer's changes the line before), a try at 230400 baud that tells whether
// the fast rates can be used, then the port at the chosen rate. A port held by a terminal is tried
// again after pauses until the terminal, asking the viewer, has let go of it.
#pragma once

#include "seriallink/com_config.h"
#include "seriallink/module_link.h"
#include "seriallink/port_discovery.h"

// The pause between two tries at a port that did not open.
constexpr int HC_PORT_RETRY_MS = 500;
// The tries at a busy port while no terminal has asked for it (2 s: a terminal on the port asks
// every 100 ms), and while one has (2 min: it lets go once its packet in flight has gone, which
// a slow module makes take seconds; only against a hang).
constexpr int HC_PORT_TRIES_UNASKED = 4;
constexpr int HC_PORT_TRIES_ASKED = 240;

// RTS/CTS where the port's kind allows it (a USB CDC port and the programmer have none) and
// blocks of 64 bytes on a USB CDC port, else 3. A port not in the list: handshake, 3.
void hc_port_settings(const PortList& ports, int port, PortConfig& pc);

// What to do after an open that failed, the tries-th of a read-out: try again after
// HC_PORT_RETRY_MS, or give up. A terminal that asked for the port during the read-out (and
// heard that the viewer needs it) lets go of it, however long its machine takes: the viewer
// waits for that, up to HC_PORT_TRIES_ASKED tries; a port nobody asks for is some other
// program's, given up after HC_PORT_TRIES_UNASKED.
enum class HcOpenFailed { RETRY_LATER, GIVE_UP };
HcOpenFailed hc_port_open_failed(int tries, bool asked);

struct HcPortOpened {
    bool open = false;       // the port is open at baud
    bool high_rate = false;  // it also opened at 230400
    bool stopped = false;    // the link was stopped while the line was given its time
    bool lost = false;       // the port ended meanwhile
};

// Opens port at baud, or at the rate the line's note names while the line may still carry an
// earlier program's bytes (com_open_held): the open changes nothing on a line still busy. False
// when it did not open (pc says why).
bool hc_port_open_held(PortConfig& pc, int port, int baud);

// Closes whatever is open on ml's port, opens port at baud (at the noted rate while the line
// still carries an earlier program's bytes, which go first, and the fill its note names:
// module_link_complete_noted, which ml's stop ends and whose words go to ml.notice), then at
// 230400 to learn whether the fast rates work, and again at baud. Stopped meanwhile, or the port
// ended, the port is left closed and nothing more is tried.
HcPortOpened hc_port_open_readout(ModuleLink& ml, int port, int baud);
