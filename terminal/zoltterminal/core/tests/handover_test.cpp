/*
 * Checks the rules for lending the serial port to another program. A tick looks for a peer, asks
 * it whether it wants the port, and returns what to do with the port; the state passed by
 * reference remembers for whom it is closing or lent. Lending takes two steps: a claim moves the
 * state to closing, and only the port's own report of having closed makes it lent. The peer and
 * its answer come from callbacks, so no real window or waiting is involved.
 */
#include "zoltterminal/core/handover.h"

#include <gtest/gtest.h>

namespace {

// The window numbers differ, so a question put to the wrong peer is noticed.
const Peer EDITOR{PeerKind::EDITOR, 7};
const Peer PREVIEW{PeerKind::HARDCOPY, 9};

TEST(HandOver, TickTable)
{
    struct Case {
        const char* what;
        HandOverState state;
        bool open;
        Peer peer;
        std::optional<int> answer;  // nullopt: no answer in time
        HandOverAction action;
        HandOverState after;
    };
    // An answer above zero is a claim, zero or less is none, and no answer in time changes nothing
    // either way: a hung peer neither gets the port nor loses it. While closing, a tick leaves
    // everything alone. A lent port is reopened when its holder releases it, is gone, or another
    // kind of peer is found in its place, even if that one claims it. REOPEN leaves the state at
    // lent, so the tick itself does not reset it.
    const Case cases[] = {
        {"editor claims", HandOverState::NONE, true, EDITOR, 1, HandOverAction::CLOSE,
         HandOverState::CLOSING_FOR_COMPILER},
        {"preview claims", HandOverState::NONE, true, PREVIEW, 2, HandOverAction::CLOSE,
         HandOverState::CLOSING_FOR_HARDCOPY},
        {"closing: nobody asked", HandOverState::CLOSING_FOR_COMPILER, true, EDITOR, 0,
         HandOverAction::NONE, HandOverState::CLOSING_FOR_COMPILER},
        {"closed, still closing", HandOverState::CLOSING_FOR_HARDCOPY, false, PREVIEW, 0,
         HandOverAction::NONE, HandOverState::CLOSING_FOR_HARDCOPY},
        {"no claim", HandOverState::NONE, true, EDITOR, 0, HandOverAction::NONE,
         HandOverState::NONE},
        {"negative is no", HandOverState::NONE, true, EDITOR, -1, HandOverAction::NONE,
         HandOverState::NONE},
        {"hung peer", HandOverState::NONE, true, EDITOR, std::nullopt, HandOverAction::NONE,
         HandOverState::NONE},
        {"no peer", HandOverState::NONE, true, Peer{}, 1, HandOverAction::NONE,
         HandOverState::NONE},
        {"still claimed", HandOverState::FOR_COMPILER, false, EDITOR, 1, HandOverAction::NONE,
         HandOverState::FOR_COMPILER},
        {"released", HandOverState::FOR_COMPILER, false, EDITOR, 0, HandOverAction::REOPEN,
         HandOverState::FOR_COMPILER},
        {"negative releases", HandOverState::FOR_COMPILER, false, EDITOR, -3,
         HandOverAction::REOPEN, HandOverState::FOR_COMPILER},
        {"hung while held", HandOverState::FOR_COMPILER, false, EDITOR, std::nullopt,
         HandOverAction::NONE, HandOverState::FOR_COMPILER},
        {"holder gone", HandOverState::FOR_COMPILER, false, Peer{}, 1, HandOverAction::REOPEN,
         HandOverState::FOR_COMPILER},
        {"other peer in front", HandOverState::FOR_HARDCOPY, false, EDITOR, 1,
         HandOverAction::REOPEN, HandOverState::FOR_HARDCOPY},
        {"disconnected", HandOverState::NONE, false, EDITOR, 1, HandOverAction::NONE,
         HandOverState::NONE},
    };
    for (const Case& c : cases) {
        // A copy, because the tick writes to the state and the case is const.
        HandOverState state = c.state;
        int asked = 0;
        HandOverAction a = handover_tick(
            state, c.open, [&] { return c.peer; },
            [&](const Peer& p) {
                // Counts the questions and checks their target; returning nullopt plays the peer
                // that does not answer.
                ++asked;
                EXPECT_EQ(p.window, c.peer.window) << c.what;
                return c.answer;
            });
        EXPECT_EQ(a, c.action) << c.what;
        EXPECT_EQ(state, c.after) << c.what;
        // At most one and not exactly one, since with no peer there is nobody to ask.
        EXPECT_LE(asked, 1) << c.what;  // one question per tick, to the first peer only
    }
}

// The port's report that it has closed: a closing hand-over becomes a lent port; in any
// other state (a disconnect came first) it changes nothing.
TEST(HandOver, ThePortClosingForAPeer)
{
    // The result tells whether the report completed a hand-over. CLOSING_FOR_COMPILER becomes
    // FOR_COMPILER and gives true; a port already lent gives false and stays lent to the same
    // peer.
    const struct {
        HandOverState before;
        bool taken;
        HandOverState after;
    } CASES[] = {
        {HandOverState::CLOSING_FOR_COMPILER, true, HandOverState::FOR_COMPILER},
        {HandOverState::CLOSING_FOR_HARDCOPY, true, HandOverState::FOR_HARDCOPY},
        {HandOverState::NONE, false, HandOverState::NONE},
        {HandOverState::FOR_COMPILER, false, HandOverState::FOR_COMPILER},
    };
    for (const auto& c : CASES) {
        HandOverState state = c.before;
        EXPECT_EQ(handover_port_closed(state), c.taken);
        EXPECT_EQ(state, c.after);
    }
}

}  // namespace
