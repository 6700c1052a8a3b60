/*
 * Prepares a port's settings, opens it for a read-out and decides whether a failed open is worth
 * another try. The settings go into the PortConfig that the opens then use, so they have to be
 * made first. The caller counts the tries and does the pausing.
 */
#include "hardcopy/core/hc_port_open.h"

#include "seriallink/com_link.h"
#include "seriallink/module_link.h"

void hc_port_settings(const PortList& ports, int port, PortConfig& pc)
{
    const int row = com_list_find(ports, port);
    if (row < 0) {
        pc.handshake = 1;
        pc.block_size = 3;
        return;
    }
    const PortEntry& e = ports.rows[size_t(row)];
    pc.handshake = e.handshake_allowed;
    pc.block_size = e.kind == PORT_KIND_CDC ? 64 : 3;
}

// tries counts the failed open too: unasked, failures 1 to 3 are tried again and the 4th gives up.
HcOpenFailed hc_port_open_failed(int tries, bool asked)
{
    return tries < (asked ? HC_PORT_TRIES_ASKED : HC_PORT_TRIES_UNASKED) ? HcOpenFailed::RETRY_LATER
                                                                         : HcOpenFailed::GIVE_UP;
}

bool hc_port_open_held(PortConfig& pc, int port, int baud)
{
    return com_open_held(pc, port, baud);
}

HcPortOpened hc_port_open_readout(ModuleLink& ml, int port, int baud)
{
    HcPortOpened r;
    PortConfig& pc = *ml.pc;
    com_close(pc);
    // The line first carries what an earlier program left on it, at its rate: the try at
    // 230400 changes the line's rate too.
    if (hc_port_open_held(pc, port, baud)) {
        // Runs only when the held open succeeded; otherwise the tries below go ahead, and the last
        // one reports whether the port opens.
        const NotedLine noted = module_link_complete_noted(ml);
        r.stopped = module_link_stopped(ml);
        r.lost = noted.lost;
        if (r.stopped || r.lost) {
            com_close(pc);
            return r;
        }
    }
    com_close(pc);
    // Only a probe: its result is kept in high_rate, and a failure here does not prevent the open
    // at baud.
    r.high_rate = com_open(pc, port, 230400);
    com_close(pc);
    r.open = com_open(pc, port, baud);
    return r;
}
