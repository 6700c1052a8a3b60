// How the viewer's read-out reaches a module: the suite's module link (an open COM port or
// the USB programmer, raw or in a packet protocol, or a running simulator over the program
// link).
#pragma once

#include "seriallink/com_config.h"
#include "seriallink/module_link.h"

// The viewer's port: a CTS wait of 10 ticks and one attempt per protocol exchange.
constexpr LinkSetup HC_PORT_SETUP = {
    .handshake = 1, .cts_limit = 10, .block_size = 3, .retries = 1};
