/*
 * Runs one read-out for the viewer and words its result. The viewer's options are translated into
 * those of hc_read_screen, which does the whole exchange with the module; its result is then
 * copied into HcReceived, with a picture that depends on the outcome. The text functions work from
 * that result alone, so they can be called after the link is gone.
 */
#include "hardcopy/core/hc_receive.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "imaging/hardcopy/hc_decode.h"
#include "seriallink/com_link.h"
#include "seriallink/hc_readout.h"

const char* hc_outcome_message(HcOutcome o)
{
    switch (o) {
    case HcOutcome::DONE: return "Hardcopy ready";
    case HcOutcome::NO_MODULE: return "No Zolt/LOM module found";
    case HcOutcome::NO_PICTURE: return "The module reported a screen the viewer cannot show";
    case HcOutcome::SILENT: return "The module stopped sending: no hardcopy";
    case HcOutcome::BAD_REPLY: return "The module's answer is not a hardcopy of its screen";
    case HcOutcome::STOPPED: return "Hardcopy stopped";
    case HcOutcome::SIM_ON_COM: return "The simulator answers on its COM port: read it there";
    case HcOutcome::GONE: return "The link to the module has gone: no hardcopy";
    }
    return "";
}

std::string hc_outcome_text(const HcReceived& r)
{
    // Without a known port number the general message for this outcome is used instead.
    if (r.outcome == HcOutcome::SIM_ON_COM && r.sim_com > 0)
        return hc_sim_on_com_text(r.sim_com);
    std::string text = hc_outcome_message(r.outcome);
    if (r.outcome == HcOutcome::GONE && !r.lost.empty()) {
        text = r.lost + ": no hardcopy";
        // Gives, for example, "The port has gone (adapter unplugged?): no hardcopy". The cast
        // keeps a negative char away from toupper, which is undefined for it.
        text[0] = char(std::toupper(uint8_t(text[0])));
    }
    if (r.refused_rate > 0)
        text += " (" + com_rate_refused_text(r.refused_rate) + ")";
    return text;
}

HcReceived hc_receive(ModuleLink& l, const HcReceiveOptions& opt, const HcRowsArrived& rows)
{
    HcScreenOptions so;
    so.plan = HC_PLAN_VIEWER;
    so.row = HC_VIEWER_ROW;
    so.plan.video = opt.video;
    // With the defaults, 100 ticks of 20 ms give 2000 ms.
    so.answer_ms = opt.silent_ticks * opt.tick_ms;
    so.faster = opt.fast_receive;
    so.baud = opt.baud;
    so.high_rate = opt.high_rate;
    so.newest_rate = opt.fast_rate;
    so.readout = {.chunk = 1024, .tick_ms = opt.tick_ms, .silent_ticks = opt.silent_ticks};
    HcScreenCalls calls;
    // Set only when there is a callback, because calling an empty std::function throws. The lambda
    // holds rows by reference, which lasts as long as this call.
    if (rows)
        calls.rows = [&](const HcDecoder& d, size_t first, int n) { rows(d.picture, first, n); };
    std::vector<ModuleInfo> table = module_table();
    HcScreen s = hc_read_screen(l, table, so, calls);

    HcReceived r;
    r.outcome = s.outcome;
    r.row = s.row;
    r.module = s.module;
    r.rate_changed = s.rate_changed;
    r.refused_rate = s.refused_rate;
    r.proto_switched = s.proto_switched;
    r.sim_com = s.sim_com;
    switch (s.outcome) {
    case HcOutcome::DONE:
    // A stopped read-out is finished like a complete one, so the rows that had arrived are still
    // shown.
    case HcOutcome::STOPPED: (void)hc_decode_finish(s.decoder, r.picture); break;
    case HcOutcome::SILENT:
    case HcOutcome::BAD_REPLY:
    case HcOutcome::GONE:
        // Blank, at the size and depth of the module's screen.
        r.picture = std::move(s.decoder.picture);
        // Above 8 bits the bytes are colour values and 0xFF makes white; up to 8 bits they are
        // palette indexes, and every pixel gets index 0.
        std::memset(r.picture.bits(), r.picture.bpp() > 8 ? 0xFF : 0,
                    size_t(r.picture.stride) * size_t(r.picture.height()));
        // Only a lost link has a reason to fetch; it is kept as text for the status line.
        if (s.outcome == HcOutcome::GONE)
            r.lost = module_link_error_message(l);
        break;
    case HcOutcome::NO_MODULE:
    case HcOutcome::NO_PICTURE:
    case HcOutcome::SIM_ON_COM: break;
    }
    return r;
}
