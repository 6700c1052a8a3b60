// How the viewer's read-out reaches a module: the suite's module link (an open COM port or
// the USB programmer, raw or in a packet protocol, or a running simulator over the program
// link).
#pragma once

#include "seriallink/com_config.h"
#include "seriallink/hc_readout.h"
#include "seriallink/module_link.h"

// The viewer's port: a CTS wait of 10 ticks and one attempt per protocol exchange.
constexpr LinkSetup HC_PORT_SETUP = {
    .handshake = 1, .cts_limit = 10, .block_size = 3, .retries = 1};

// The viewer's link during a read-out over its port: its CTS wait, the protocol's frame waits of
// 50 ticks, one attempt per exchange (one repeat of a reply that does not come) until the
// module's output has been fetched in a packet protocol, and three for the frames after each
// fetch (each fetch again with one): the rate, the protocol and the newest series' closing 'G' 0
// set back among them.
constexpr HcReadoutRow HC_VIEWER_ROW = {.cts_limit = HC_PORT_SETUP.cts_limit,
                                        .retries = HC_PORT_SETUP.retries,
                                        .retries_after_fetch = 3};
