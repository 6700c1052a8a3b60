#include "hardcopy/core/hc_receive.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "seriallink/hc_readout.h"
#include "platform/clock.h"
#include "imaging/hardcopy/hc_decode.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
#include "seriallink/proto_frame.h"
#include "seriallink/proto_link.h"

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
    if (r.outcome == HcOutcome::SIM_ON_COM && r.sim_com > 0)
        return "The simulator answers on its port COM" + std::to_string(r.sim_com) +
               ": read it there";
    if (r.outcome == HcOutcome::GONE && !r.lost.empty()) {
        std::string text = r.lost + ": no hardcopy";
        text[0] = char(std::toupper(uint8_t(text[0])));
        return text;
    }
    return hc_outcome_message(r.outcome);
}

int hc_identify_module(ModuleLink& l, std::vector<ModuleInfo>& table, bool video, int answer_ms)
{
    return module_link_identify(l, table, {.answer_ms = answer_ms, .probe = true, .video = video});
}

HcReceived hc_receive(ModuleLink& l, const HcReceiveOptions& opt, const HcRowsArrived& rows)
{
    HcReceived r;
    if ((r.sim_com = module_link_sim_com_port(l)) > 0) {
        r.outcome = HcOutcome::SIM_ON_COM;
        return r;
    }
    std::vector<ModuleInfo> table = module_table();
    if (l.pc) {
        l.pc->cts_limit = 10;
        l.pc->retries = 1;
    }
    r.row = hc_identify_module(l, table, opt.video, opt.silent_ticks * opt.tick_ms);
    if (r.row < 0)
        return r;
    r.module = table[size_t(r.row)];
    HcPlan plan;
    HcDecoder d;
    HcPlanOptions po = HC_PLAN_VIEWER;
    po.video = opt.video;
    if (!hc_plan(r.module, po, plan) || !hc_decode_begin(d, plan.cfg)) {
        r.outcome = HcOutcome::NO_PICTURE;
        return r;
    }

    // Faster rate and no packet protocol for the read-out, where asked.
    const bool port = module_link_is_port(l) && l.pc->port > 0;
    if (port && opt.fast_receive) {
        int rate = std::max(opt.baud, 115200);
        if (opt.high_rate && r.row == MODULE_MARVEX && opt.baud < opt.fast_rate)
            rate = opt.fast_rate;
        else if (opt.high_rate && r.row >= MODULE_ZOLTTFT61_R && r.row <= MODULE_ZOLTTFT72_R &&
                 opt.baud < 230400)
            rate = 230400;
        if (rate != opt.baud)
            r.rate_changed = module_link_set_baud(l, rate, r.row) >= 0;
        if (l.pc->protocol != PROTOCOL_RAW && module_row_leaves_protocol(r.row))
            r.proto_switched = module_link_switch_protocol(l, 0, r.row);
    }

    const int chunk = r.row != MODULE_MARVEX ? 1024 : l.pc && !l.cdc ? 2000 : 32000;
    HcReadoutCalls calls;
    if (rows)
        calls.rows = [&](size_t first, int got) { rows(d.picture, first, got); };
    switch (hc_readout(l, plan, d,
                       {.chunk = chunk, .tick_ms = opt.tick_ms, .silent_ticks = opt.silent_ticks},
                       calls)) {
    case ReadoutEnd::DONE: r.outcome = HcOutcome::DONE; break;
    case ReadoutEnd::SILENT: r.outcome = HcOutcome::SILENT; break;
    case ReadoutEnd::STOPPED: r.outcome = HcOutcome::STOPPED; break;
    case ReadoutEnd::REFUSED: r.outcome = HcOutcome::BAD_REPLY; break;
    case ReadoutEnd::GONE:
        r.outcome = HcOutcome::GONE;
        r.lost = module_link_error_message(l);
        break;
    }
    if (r.outcome == HcOutcome::SILENT || r.outcome == HcOutcome::BAD_REPLY ||
        r.outcome == HcOutcome::GONE) {
        // Blank, at the size and depth of the module's screen.
        r.picture = d.picture;
        std::memset(r.picture.bits(), r.picture.bpp() > 8 ? 0xFF : 0,
                    size_t(r.picture.stride) * size_t(r.picture.height()));
        return r;
    }
    if (r.row == MODULE_MARVEX && port && r.outcome == HcOutcome::DONE)
        proto_get_byte(*l.pc, 0);
    (void)hc_decode_finish(d, r.picture);
    if (port) {
        if (r.proto_switched)
            module_link_switch_protocol(l, 1, r.row);
        if (r.rate_changed)
            module_link_set_baud(l, opt.baud, r.row);
    }
    return r;
}
