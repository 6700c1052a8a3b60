#pragma once

#include <cstdint>

// Message numbers the helper programs and the tests agree on.
enum : uint32_t {
    PEER_READY = 9001,      // helper -> test, wparam = helper's handle
    PEER_QUIT = 9002,       // test -> helper
    PEER_CLOSED = 9003,     // helper -> test: got the close request
    PEER_ACTIVATED = 9004,  // helper -> test: got the activate request
    PEER_DONE = 9005,       // flood helper -> test, wparam = sender id
    PEER_GO = 9006,         // test -> mutual helper
    PEER_ASK = 9007,        // mutual helper sends this to the test
    PEER_RESULT = 9008,     // mutual helper -> test: the answer it got
    PEER_FLOOD = 9100,      // flood helper -> test, wparam = sender id, lparam = sequence
};
