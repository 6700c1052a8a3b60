// Exchanges step by step: raw writes, requests, awaited answers and the identification asked
// with a caller's own request.
#include "seriallink/module_link.h"

#include "module_link_internal.h"

#include <algorithm>

#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"
#include "seriallink/tick.h"

namespace {

// An open port, or else the failure recorded (NOT_OPEN).
PortConfig* open_port(ModuleLink& ml)
{
    ml.last = LinkError::NONE;
    if (ml.pc && com_is_open(*ml.pc))
        return ml.pc;
    module_link_fail(ml, LinkError::NOT_OPEN);
    return nullptr;
}

}  // namespace

bool module_link_write(ModuleLink& ml, std::span<const uint8_t> bytes)
{
    if (ml.link)
        return module_link_send(ml, bytes);
    PortConfig* pc = open_port(ml);
    if (!pc)
        return false;
    if (com_send(*pc, bytes.data(), bytes.size()) == long(bytes.size()))
        return true;
    module_link_fail(ml, module_link_port_error(*pc));
    return false;
}

bool module_link_command(ModuleLink& ml, std::span<const uint8_t> request)
{
    PortConfig* pc = open_port(ml);
    if (!pc)
        return false;
    if (pc->protocol == PROTOCOL_RAW) {
        module_link_fail(ml, LinkError::NOT_OPEN);
        return false;
    }
    const bool sent = pc->protocol == PROTOCOL_SMALL ? proto_small_send(*pc, SP_DC2, request)
                                                     : proto_short_send(*pc, SP_DC4, request);
    if (!sent)
        module_link_fail(ml, module_link_port_error(*pc));
    return sent;
}

int module_link_answer(ModuleLink& ml, uint8_t* reply, int max, const ModuleAnswerOptions& opt)
{
    ml.last = LinkError::NONE;
    if (ml.link ? !ml.sim : !open_port(ml))
        return module_link_fail(ml, LinkError::NOT_OPEN);
    if (opt.pause_ms > 0 && !module_link_wait(ml, opt.pause_ms))
        return module_link_fail(ml, LinkError::CANCELLED);
    PortConfig* raw = ml.pc && ml.pc->protocol == PROTOCOL_RAW ? ml.pc : nullptr;
    const uint64_t end = clock_now_ms() + uint64_t(std::max(opt.answer_ms, 0));
    int got = 0;
    for (;;) {
        // As much as the answer's first bytes say it has; one more byte while they say nothing.
        const size_t whole = opt.length ? opt.length({reply, size_t(got)}) : size_t(max);
        const int want = std::min(whole ? int(whole) : got + 1, max);
        if (got >= want) {
            ml.last = LinkError::NONE;
            return got;
        }
        const uint64_t now = clock_now_ms();
        int n;
        if (raw) {
            // On the line: waits for the bytes as they come, a tick at a time, so that a stop
            // or a lost port ends the wait and the caller's pause is served meanwhile.
            const long r = com_read(*raw, reply + got, size_t(want - got), end > now ? 1 : 0);
            n = r < 0 ? module_link_fail(ml, module_link_port_error(*raw)) : int(r);
            if (r >= 0 && r < want - got)
                ml.last = raw->last;
        } else {
            n = module_link_read(ml, reply + got, want - got);
        }
        if (n > 0) {
            got += n;
            continue;
        }
        if ((n <= 0 && link_error_lost(ml.last)) || module_link_stopped(ml) ||
            clock_now_ms() >= end)
            return got;
        module_link_wait(ml, raw ? 0 : ml.pc ? 2 : 10);
    }
}

int module_link_ask_identity(ModuleLink& ml, uint8_t* reply, const IdentityAskOptions& opt)
{
    if (opt.drain)
        module_link_drain(ml, 512);
    std::vector<uint8_t> request(opt.before.begin(), opt.before.end());
    request.insert(request.end(), std::begin(ID_REQUEST), std::end(ID_REQUEST));
    if (!module_link_send(ml, request))
        return link_error_result(ml.last);
    ModuleAnswerOptions answer = opt.answer;
    if (!answer.length)
        answer.length = identify_answer_length;
    return module_link_answer(ml, reply, ID_LONG, answer);
}
