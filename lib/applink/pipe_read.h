// Reading a simulator's output back over the link: PIPE_MSG_POLL says how much waits,
// PIPE_MSG_READ fetches up to four bytes per request.
#pragma once

#include "proglink/link_core.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The parts of a poll answer: bytes waiting in the output (bits 0..23) and keys waiting in
// the key buffer (bits 24..31).
uint32_t pipe_poll_bytes(int32_t poll_answer);
uint32_t pipe_poll_keys(int32_t poll_answer);

// What the poll of a read said: whether the simulator answered it, and the keys waiting in
// its key buffer.
struct PipePoll {
    bool answered = false;
    uint32_t keys = 0;
};

// Reads at most wanted bytes of the simulator's output, asking as window asking: one poll,
// then reads of min(4, remaining) bytes each. Stops early when a request fails. poll (when
// given) receives what the poll said.
std::vector<uint8_t> pipe_read_output(Link& link, uint32_t simulator, uint32_t asking,
                                      size_t wanted, int timeout_ms = LINK_SEND_TIMEOUT_MS,
                                      PipePoll* poll = nullptr);
