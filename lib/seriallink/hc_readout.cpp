#include "seriallink/hc_readout.h"

#include <vector>

ReadoutEnd hc_readout(ModuleLink& ml, const HcPlan& plan, HcDecoder& d, const ReadoutOptions& opt,
                      const HcReadoutCalls& calls, size_t drain_chunk)
{
    module_link_drain(ml, drain_chunk);
    module_link_send(ml, plan.request);
    module_link_wait(ml, 100);
    HcHeadSync head;
    std::vector<uint8_t> reply;
    ReadoutSink sink;
    sink.done = [&] { return hc_decode_done(d); };
    sink.room = [&] { return hc_decode_room(d); };
    sink.feed = [&](std::span<const uint8_t> in) {
        reply.clear();
        if (!hc_head_sync(plan, head, in, reply))
            return false;
        size_t first = 0;
        const int got = hc_decode_feed(d, reply, &first);
        if (got > 0 && calls.rows)
            calls.rows(first, got);
        return true;
    };
    sink.tick = calls.tick;
    return module_link_readout(ml, opt, sink);
}
