// How the viewer's read-out reaches a module: an open COM port or the USB programmer (raw
// or in a packet protocol), or a running simulator over the program link.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "platform/link_core.h"
#include "seriallink/com_config.h"

// The viewer's port: a CTS wait of 10 ticks and one attempt per protocol exchange.
constexpr LinkSetup HC_PORT_SETUP = {
    .handshake = 1, .cts_limit = 10, .block_size = 3, .retries = 1};

struct HcLink {
    PortConfig* pc = nullptr;  // an open port, or
    Link* link = nullptr;      // a simulator's window on the link
    uint32_t sim = 0;
    uint32_t asking = 0;  // the window the simulator takes for its terminal
    bool cdc = false;     // the port is a USB CDC port (interface value 4, chunk 32000)
    const std::atomic<bool>* stop = nullptr;  // set by another thread: end the read-out
};

bool hc_link_is_port(const HcLink& l);
bool hc_link_stopped(const HcLink& l);

// Sends bytes as module input (raw, as protocol data, or posted to the simulator). False
// when they did not go out.
bool hc_link_send(HcLink& l, std::span<const uint8_t> data);

// Reads what the module has sent, at most max bytes; 0 when nothing waits. The simulator's
// poll answer counts the output in its low 24 bits only (its key count sits above them).
int hc_link_read(HcLink& l, uint8_t* buf, int max);

// Reads and drops whatever the module has sent so far (the output of earlier requests);
// the number of bytes dropped.
size_t hc_link_drain(HcLink& l);

// Waits ms milliseconds, ending early when the read-out is stopped.
void hc_link_wait(const HcLink& l, int ms);
