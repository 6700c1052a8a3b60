// The simulator's COM link: the module's side of a serial port, served on a thread of its
// own. Raw, what the host sends goes into the input ring and the output ring goes out; with
// the small protocol, frames are parsed and answered (small_proto.h). Closing stops the
// thread (quit flag, joined) before the port is closed.
#pragma once

#include <memory>
#include <string>

struct SimModule;
struct ComLink;

struct ComLinkDeleter {
    void operator()(ComLink* s) const;  // stops the thread, then closes the port
};
using ComLinkPtr = std::unique_ptr<ComLink, ComLinkDeleter>;

// Opens COM port (1..8, as the suite's port table names them) at baud and starts the link
// thread. Null, with the reason in *error, when the port cannot be opened.
ComLinkPtr com_link_open(SimModule& m, int port, int baud, bool small_protocol,
                         std::string* error = nullptr);
// Switches between raw and the small protocol; the thread uses the new mode at once.
void com_link_set_protocol(ComLink& s, bool small_protocol);
// The module changed its host rate (command '+', or the stored rate at power-on): the thread
// sets the port to it (any thread may call this).
void com_link_set_baud(ComLink& s, int baud);
