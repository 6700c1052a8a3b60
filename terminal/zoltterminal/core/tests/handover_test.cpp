#include "zoltterminal/core/handover.h"

#include <gtest/gtest.h>

namespace {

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
    const Case cases[] = {
        {"editor claims", HandOverState::NONE, true, EDITOR, 1, HandOverAction::CLOSE,
         HandOverState::FOR_COMPILER},
        {"preview claims", HandOverState::NONE, true, PREVIEW, 2, HandOverAction::CLOSE,
         HandOverState::FOR_HARDCOPY},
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
        HandOverState state = c.state;
        int asked = 0;
        HandOverAction a = handover_tick(
            state, c.open, [&] { return c.peer; },
            [&](const Peer& p) {
                ++asked;
                EXPECT_EQ(p.window, c.peer.window) << c.what;
                return c.answer;
            });
        EXPECT_EQ(a, c.action) << c.what;
        EXPECT_EQ(state, c.after) << c.what;
        EXPECT_LE(asked, 1) << c.what;  // one question per tick, to the first peer only
    }
}

}  // namespace
