/*
 * Polls a simulator once for its waiting bytes, then fetches them in requests of up to four.
 * Output that arrives after the poll is left for a later call.
 */
#include "applink/pipe_read.h"

#include "applink/pipe_msg.h"
#include "applink/pipe_pack.h"

#include <algorithm>

uint32_t pipe_poll_bytes(int32_t answer)
{
    return uint32_t(answer) & 0x00FFFFFF;
}

uint32_t pipe_poll_keys(int32_t answer)
{
    // The cast comes before the shift so that zeros move in: 0xFF000002, negative as an int32_t,
    // gives 255 keys.
    return uint32_t(answer) >> 24;
}

std::vector<uint8_t> pipe_read_output(Link& link, uint32_t sim, uint32_t asking, size_t wanted,
                                      int timeout_ms, PipePoll* poll)
{
    std::vector<uint8_t> out;
    bool ok = false;
    int32_t answer = link_send(link, sim, PIPE_MSG_POLL, 0, asking, timeout_ms, &ok);
    if (poll)
        *poll = {.answered = ok, .keys = ok ? pipe_poll_keys(answer) : 0};
    if (!ok)
        return out;
    // The key count rides in the top byte; only the low 24 bits count bytes.
    size_t remaining = std::min<size_t>(pipe_poll_bytes(answer), wanted);
    while (remaining > 0) {
        uint32_t n = uint32_t(std::min<size_t>(4, remaining));
        int32_t value = link_send(link, sim, PIPE_MSG_POLL + n, 0, asking, timeout_ms, &ok);
        // Bytes already fetched are still returned, so a short result may mean a failed request.
        if (!ok)
            break;
        std::array<uint8_t, 5> bytes;
        pipe_int_to_bytes(bytes, n, value);
        out.insert(out.end(), bytes.begin(), bytes.begin() + n);
        remaining -= n;
    }
    return out;
}
