// Handing the port over to the programs that need it for a while: the macro editor programs
// a module after a compile, the hardcopy viewer reads a module's screen. Every tick (100 ms)
// the terminal asks the first peer window it finds, front to back (the viewer's preview or
// the editor), with PORT_MSG_CLAIM and its port number whether it needs the port. An answer
// above 0 asks the port to close; the port does so between two exchanges with the module
// (never in the middle of a packet) and says when it has; from then on it counts as lent.
// When the same kind of peer answers 0 or is gone, the port is opened again. A peer that
// does not answer in time changes nothing in that tick.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

struct Link;
struct LinkListCache;

constexpr const char* PEER_TITLE_HARDCOPY = "Preview (QV Hardcopy)";
constexpr const char* PEER_TITLE_EDITOR = "LomEditor";
constexpr int HANDOVER_TICK_MS = 100;
constexpr int HANDOVER_CLAIM_TIMEOUT_MS = 200;

enum class PeerKind { NONE, EDITOR, HARDCOPY };

struct Peer {
    PeerKind kind = PeerKind::NONE;
    uint32_t window = 0;
};

enum class HandOverState {
    NONE,
    CLOSING_FOR_COMPILER,  // asked to close; waiting for the port to say it has
    CLOSING_FOR_HARDCOPY,
    FOR_COMPILER,  // lent
    FOR_HARDCOPY,
};
enum class HandOverAction { NONE, CLOSE, REOPEN };

// The first window on the link, front to back, whose title names a peer; with a cache, from
// the list as the cache keeps it (a tick every 100 ms need not read the registry each time).
Peer handover_find_peer(Link& link);
Peer handover_find_peer(Link& link, LinkListCache& cache);

// Asks a peer for the port: its answer, or nothing when it did not answer in time.
std::optional<int> handover_claim(Link& link, const Peer& peer, int port);

using PeerFinder = std::function<Peer()>;
using PeerClaim = std::function<std::optional<int>(const Peer&)>;

// One tick. CLOSE: ask the port to close (the state says for whom). REOPEN: open it again
// and, when that succeeds, set the state to NONE (a failed reopen is tried again next tick).
// While the port is closing nobody is asked.
HandOverAction handover_tick(HandOverState& state, bool port_open, const PeerFinder& find,
                             const PeerClaim& claim);

// The port has closed for the peer: true (the state now says it is lent) when it was asked
// to; false, changing nothing, otherwise.
bool handover_port_closed(HandOverState& state);
