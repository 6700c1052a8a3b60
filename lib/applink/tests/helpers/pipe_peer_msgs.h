#pragma once

#include <cstdint>

// Message numbers between the seriallink tests and their helper programs (outside the
// suite's own numbers).
enum : uint32_t {
    PIPE_PEER_READY = 9001,      // helper -> test, wparam = helper's window
    PIPE_PEER_QUIT = 9002,       // test -> helper
    PIPE_PEER_ACTIVATED = 9004,  // helper -> test: brought to the front
};
