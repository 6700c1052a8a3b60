/*
 * Decides when the port goes to a peer window and when it comes back. A tick finds a peer, claims
 * on its window and turns the answer into an action, which the caller carries out. After CLOSE the
 * state stays at a CLOSING value until handover_port_closed moves it on, and until then ticks
 * return NONE.
 */
#include "zoltterminal/core/handover.h"

#include "applink/pipe_msg.h"
#include "proglink/link_core.h"

namespace {

Peer first_peer(const std::vector<LinkEndpoint>& list)
{
    for (const LinkEndpoint& e : list) {
        // List order decides between windows; the order of these two tests matters only for a
        // title that contains both names, which counts as HARDCOPY.
        if (link_title_matches(e.title, LinkMatch::CONTAINS, PEER_TITLE_HARDCOPY))
            return {PeerKind::HARDCOPY, e.handle};
        if (link_title_matches(e.title, LinkMatch::CONTAINS, PEER_TITLE_EDITOR))
            return {PeerKind::EDITOR, e.handle};
    }
    return {};
}

}  // namespace

Peer handover_find_peer(Link& link)
{
    return first_peer(link_list(link));
}

Peer handover_find_peer(Link& link, LinkListCache& cache)
{
    return first_peer(link_list_cached(link, cache));
}

std::optional<int> handover_claim(Link& link, const Peer& peer, int port)
{
    bool ok = false;
    int32_t answer = link_send(link, peer.window, PORT_MSG_CLAIM, uint32_t(port), 0,
                               HANDOVER_CLAIM_TIMEOUT_MS, &ok);
    if (!ok) {
        // A window that has gone counts as an answer of 0; one that is there but silent
        // changes nothing.
        if (!link_alive(link, peer.window))
            return 0;
        return std::nullopt;
    }
    return answer;
}

HandOverAction handover_tick(HandOverState& state, bool port_open, const PeerFinder& find,
                             const PeerClaim& claim)
{
    if (state == HandOverState::CLOSING_FOR_COMPILER ||
        state == HandOverState::CLOSING_FOR_HARDCOPY)
        return HandOverAction::NONE;
    if (port_open) {
        Peer p = find();
        if (p.kind == PeerKind::NONE)
            return HandOverAction::NONE;
        std::optional<int> answer = claim(p);
        if (!answer || *answer <= 0)
            return HandOverAction::NONE;
        state = p.kind == PeerKind::EDITOR ? HandOverState::CLOSING_FOR_COMPILER
                                           : HandOverState::CLOSING_FOR_HARDCOPY;
        return HandOverAction::CLOSE;
    }
    // Closed but not lent: the port stays closed, and no peer is asked.
    if (state == HandOverState::NONE)
        return HandOverAction::NONE;
    PeerKind holder = state == HandOverState::FOR_COMPILER ? PeerKind::EDITOR : PeerKind::HARDCOPY;
    Peer p = find();
    // Any other result of find(), NONE included, skips the claim and leads straight to REOPEN.
    if (p.kind == holder) {
        std::optional<int> answer = claim(p);
        // Silence keeps the port lent, while 0 falls through to REOPEN; handover_claim also gives
        // 0 for a vanished window.
        if (!answer || *answer > 0)
            return HandOverAction::NONE;
    }
    return HandOverAction::REOPEN;
}

bool handover_port_closed(HandOverState& state)
{
    if (state == HandOverState::CLOSING_FOR_COMPILER)
        state = HandOverState::FOR_COMPILER;
    else if (state == HandOverState::CLOSING_FOR_HARDCOPY)
        state = HandOverState::FOR_HARDCOPY;
    else
        return false;
    return true;
}
