// The simulator's COM link: the module's side of a serial port. Models whose row asks for it
// (com_thread) are served on a thread of the link's own, which sleeps until there is work:
// bytes from the host, output from the firmware (the module's bell, sim_bell.h), a new rate
// or protocol, closing, room for a host held back, the end of a feed's hold, or a small-
// protocol frame timing out. The others are polled from the program's 100 ms timer
// (com_link_poll). Raw, what the host sends goes into the input ring in slices of at most
// COM_SLICE bytes and the output ring goes out; with the small protocol, frames are parsed
// and answered (small_proto.h). RTS holds the host back while the input ring is full: it
// drops once the ring holds more than COM_RTS_OFF bytes and rises when the interpreter has
// taken it below COM_RTS_ON. While a feed (a handed-over upload file, the demo) is on its way
// through the input ring, the port's bytes wait in the port (sim_feed_holds_input). Closing
// stops the thread (quit flag and bell, joined) before the port is closed; raw, what the host
// sent that the port still holds then comes into the input ring. A port that hangs up (an
// adapter pulled, a pseudo-terminal whose far end closed) has gone for good: the link serves
// it no more and tells the module's observer (on_port_gone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/sim_link.h"

struct SimModule;
struct ComLink;

constexpr size_t COM_SLICE = FEED_SLICE;   // bytes one pass moves in each direction at most
constexpr size_t COM_RTS_OFF = FEED_MARK;  // input ring bytes at which RTS drops
constexpr size_t COM_RTS_ON = 60000;       // input ring bytes below which RTS rises again

struct ComLinkDeleter {
    // Stops the thread, takes what the port holds (raw), then closes the port.
    void operator()(ComLink* s) const;
};
using ComLinkPtr = std::unique_ptr<ComLink, ComLinkDeleter>;

// Opens COM port (1..8, as the suite's port table names them) at baud and, on a model
// served by a thread, starts it. Null, with the reason in *error, when the port cannot be
// opened. refuses_rate makes the port refuse rates as some adapters do (tests).
ComLinkPtr com_link_open(SimModule& m, int port, int baud, bool small_protocol,
                         std::string* error = nullptr,
                         std::function<bool(int baud)> refuses_rate = {});
// Switches between raw and the small protocol; the thread uses the new mode at once.
void com_link_set_protocol(ComLink& s, bool small_protocol);
// The module changed its host rate (command '+', or the stored rate at power-on): the port
// takes it at once, without waiting for more input. On a link with a thread the thread sets
// it (any thread may call this); a polled link sets it in the call (call it where the link is
// polled). A rate the port refuses leaves it at the one it has, and the module's observer is
// told (on_message).
void com_link_set_baud(ComLink& s, int baud);

// One pass of a polled link (the program's timer; a link with a thread ignores it): the
// output ring goes out unless the port's own queue holds more than a slice, then waiting
// bytes come in while the input ring holds fewer than COM_RTS_OFF bytes; otherwise RTS
// drops and they wait in the port.
void com_link_poll(ComLink& s);
// The RTS level the link set last (raised at opening).
bool com_link_rts(const ComLink& s);
// A polled link: the descriptor that becomes readable when the host sends (-1 for a link
// served by its thread), and whether the next pass has work without waiting for it: bytes
// not yet sent, answers in the output ring, the host held back, bytes waiting in the port,
// or a port whose peer hung up (then readable all the time, so it is polled instead).
int com_link_poll_fd(const ComLink& s);
bool com_link_busy(ComLink& s);
// True once the link found its port gone (it was told to the observer then): the program
// closes the link, and opening the port again is the user's choice.
bool com_link_lost(const ComLink& s);

// A link with a thread: the passes the thread has made so far, and whether it sleeps now
// without a time limit (only the port or the bell can wake it).
struct ComLinkSleep {
    uint64_t passes = 0;
    bool sleeping = false;
    bool writing = false;  // writing an answer, which waits while the host takes nothing
};
ComLinkSleep com_link_sleep(const ComLink& s);
