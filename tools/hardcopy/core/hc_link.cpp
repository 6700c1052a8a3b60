/*
 * Carries bytes between the viewer and a module over one of two routes held in HcLink: the program
 * link to a simulator, or a port, raw or in a packet protocol. Where both are set the program link
 * wins, since sending and reading test it first. Draining is built on reading, and both draining
 * and waiting watch the stop flag, so another thread can cut them short; a single send or read
 * does not look at it.
 */
#include "hccore/hc_link.h"

#include <algorithm>
#include <vector>

#include "applink/pipe_post.h"
#include "applink/pipe_read.h"
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"

bool hc_link_is_port(const HcLink& l)
{
    return l.pc != nullptr;
}

// A link without a stop flag counts as never stopped.
bool hc_link_stopped(const HcLink& l)
{
    return l.stop && l.stop->load();
}

bool hc_link_send(HcLink& l, std::span<const uint8_t> data)
{
    if (data.empty())
        return true;
    if (l.link)
        return l.sim && pipe_post_bytes(*l.link, l.sim, data);
    if (!l.pc || !com_is_open(*l.pc))
        return false;
    // A partial write counts as a failure: the count sent must equal the whole size.
    if (l.pc->protocol == PROTOCOL_RAW)
        return com_send(*l.pc, data.data(), data.size()) == long(data.size());
    return proto_send_data(*l.pc, data);
}

int hc_link_read(HcLink& l, uint8_t* buf, int max)
{
    if (max <= 0)
        return 0;
    if (l.link) {
        // max goes along as the limit because the copy below writes everything that comes back
        // into buf.
        std::vector<uint8_t> got = pipe_read_output(*l.link, l.sim, l.asking, size_t(max));
        std::copy(got.begin(), got.end(), buf);
        return int(got.size());
    }
    if (!l.pc || !com_is_open(*l.pc))
        return 0;
    PortConfig& pc = *l.pc;
    if (pc.protocol == PROTOCOL_RAW) {
        long waiting = com_waiting(pc);
        if (waiting <= 0)
            return 0;
        // Asks for no more than is waiting or fits: with 300 bytes waiting and max 100 it reads
        // 100. A negative result becomes 0, so a caller cannot tell an error from silence.
        return int(std::max(com_read(pc, buf, size_t(std::min<long>(waiting, max)), 0), 0L));
    }
    // One attempt per exchange; a full frame (64 bytes or more) means more may wait. Each
    // fetch fills only the room left, the rest of a frame waits for the next call.
    const int retries = pc.retries;
    pc.retries = 1;
    int got = 0;
    // Replies of 64, 64 and 20 bytes with max 1024 take three fetches and return 148; the short
    // one ends the loop without a further exchange.
    while (got < max) {
        long r = proto_fetch_output(pc, std::span<uint8_t>(buf + got, size_t(max - got)));
        if (r <= 0)
            break;
        got += int(r);
        if (r < 64)
            break;
    }
    // Both ways out of the loop are breaks, so the caller's retry count is put back on each of
    // them.
    pc.retries = retries;
    return got;
}

size_t hc_link_drain(HcLink& l)
{
    // Bounded: a module that never stops sending is not waited out here.
    uint8_t junk[1024];
    size_t dropped = 0;
    // At most 1024 reads of 1024 bytes, so 1 MiB is the most that is dropped.
    for (int i = 0; i < 1024 && !hc_link_stopped(l); ++i) {
        const int n = hc_link_read(l, junk, int(sizeof junk));
        if (n <= 0)
            break;
        dropped += size_t(n);
    }
    return dropped;
}

void hc_link_wait(const HcLink& l, int ms)
{
    const uint64_t end = clock_now_ms() + uint64_t(std::max(ms, 0));
    while (!hc_link_stopped(l)) {
        const uint64_t now = clock_now_ms();
        if (now >= end)
            return;
        // Sleeps in slices of at most 10 ms so that a stop is noticed soon: a wait of 25 ms sleeps
        // about 10, 10 and 5.
        clock_sleep_ms(uint32_t(std::min<uint64_t>(end - now, 10)));
    }
}
