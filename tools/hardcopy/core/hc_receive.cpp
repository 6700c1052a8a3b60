#include "hccore/hc_receive.h"

#include <algorithm>
#include <cstring>

#include "hccore/hc_plan.h"
#include "platform/clock.h"
#include "imaging/hardcopy/hc_decode.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
#include "seriallink/proto_frame.h"
#include "seriallink/proto_link.h"

namespace {

bool send_text(HcLink& l, std::string_view text)
{
    return hc_link_send(l, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

bool is_tft(int row)
{
    return row >= MODULE_ZOLTTFT61_R && row <= MODULE_ZOLTTFT72_R;
}

// The newest-series test on a port that acknowledged the raw probe: its interface value
// (the probe reply's fourth byte, else a further 'G' 1) must be 4 on a USB CDC port and 1
// on others.
bool newest_series(HcLink& l, const uint8_t probe_reply[5])
{
    PortConfig& pc = *l.pc;
    pc.protocol = PROTOCOL_SMALL;
    const std::string_view version = ID_VERSION_NEWEST;
    if (!proto_send_data(pc, {reinterpret_cast<const uint8_t*>(version.data()), version.size()}))
        return false;
    hc_link_wait(l, 50);
    uint8_t out[64];
    if (proto_fetch_output(pc, out) <= 0)
        return false;
    const int wanted = l.cdc ? 4 : 1;
    int value = probe_reply[3];
    for (int i = 0; i < 5 && value != wanted && value != -1; ++i)
        value = proto_get_byte(pc, 1);
    return value == wanted;
}

void drop_replies(HcLink& l)
{
    uint8_t junk[60];
    for (int i = 0; i < 100 && hc_link_read(l, junk, int(sizeof junk)) > 0; ++i) {
    }
}

// The answer to ESC '?': read as it comes until it is whole, or until answer_ms passed
// without it (a module polled by a slow timer answers late).
int read_answer(HcLink& l, uint8_t* reply, int answer_ms)
{
    int got = 0;
    const uint64_t end = clock_now_ms() + uint64_t(std::max(answer_ms, 0));
    for (;;) {
        const size_t want = identify_answer_length({reply, size_t(got)});
        const int n = hc_link_read(l, reply + got, want ? int(want) - got : 1);
        got += std::max(n, 0);
        const size_t whole = identify_answer_length({reply, size_t(got)});
        if ((whole && size_t(got) >= whole) || hc_link_stopped(l) || clock_now_ms() >= end)
            return got;
        if (n <= 0)
            hc_link_wait(l, 10);
    }
}

void set_module_baud(HcLink& l, int row, int rate)
{
    std::vector<uint8_t> cmd =
        baud_command(row == MODULE_MARVEX ? BaudForm::NEWEST : BaudForm::LONG, rate, false);
    hc_link_send(l, cmd);
    hc_link_wait(l, 200);
    com_set_baud(*l.pc, rate);
}

// The protocol switch; the ZoltTFT66-R with firmware 1.0 cannot switch its protocol off
// (asked with ESC 'S' 'V'). True when the command went.
bool switch_protocol(HcLink& l, int row, int on)
{
    if (row == MODULE_ZOLTTFT66_R && on == 0) {
        const uint8_t ask[] = {0x1B, 'S', 'V'};
        hc_link_send(l, ask);
        hc_link_wait(l, 100);
        uint8_t v[40];
        int n = hc_link_read(l, v, int(sizeof v));
        if (proto_version_blocks_switch({v, size_t(std::max(n, 0))}))
            return false;
    }
    hc_link_send(l, proto_switch_command(on));
    hc_link_wait(l, 100);
    l.pc->protocol = on ? PROTOCOL_SMALL : PROTOCOL_RAW;
    if (on)
        l.pc->packet_size = std::min(l.pc->packet_size, SP_SMALL_MAX);
    return true;
}

}  // namespace

const char* hc_outcome_message(HcOutcome o)
{
    switch (o) {
    case HcOutcome::DONE: return "Hardcopy ready";
    case HcOutcome::NO_MODULE: return "No Zolt/LOM module found";
    case HcOutcome::NO_PICTURE: return "The module reported a screen the viewer cannot show";
    case HcOutcome::SILENT: return "The module stopped sending: no hardcopy";
    case HcOutcome::BAD_REPLY: return "The module's answer is not a hardcopy of its screen";
    case HcOutcome::STOPPED: return "Hardcopy stopped";
    }
    return "";
}

int hc_identify_module(HcLink& l, std::vector<ModuleInfo>& table, bool video, int answer_ms)
{
    if (l.pc)
        l.pc->protocol = PROTOCOL_RAW;
    uint8_t reply[16];
    hc_link_drain(l);
    hc_link_send(l, ID_REQUEST);
    int n = read_answer(l, reply, answer_ms);
    bool newest = false;
    if (n <= 0 && l.pc && !hc_link_stopped(l)) {
        uint8_t probe[5];
        com_send(*l.pc, ID_SMALL_PROBE, sizeof ID_SMALL_PROBE);
        hc_link_wait(l, 50);
        long got = com_read(*l.pc, probe, 5, 0);
        if (got == 5) {
            newest = newest_series(l, probe);
            l.pc->protocol = PROTOCOL_SMALL;
            drop_replies(l);
            if (newest) {
                send_text(l, ID_REQUEST_NEWEST);
                hc_link_wait(l, 100);
                n = hc_link_read(l, reply, 14);
            } else {
                hc_link_send(l, ID_REQUEST);
                hc_link_wait(l, 100);
                n = hc_link_read(l, reply, 9);
            }
        }
    }
    ModuleIdent id;
    if (n <= 0 || !identify_decode({reply, size_t(n)}, id))
        return -1;
    if (id.form == ID_NEWEST) {
        if (!newest || size_t(MODULE_MARVEX) >= table.size())
            return -1;
        ModuleInfo& m = table[MODULE_MARVEX];
        m.width = video ? id.video_width : id.display.width;
        m.height = video ? id.video_height : id.display.height;
        m.colours = video ? 65536 : id.display.colours;
        l.pc->protocol = PROTOCOL_SHORT;
        return MODULE_MARVEX;
    }
    const int row = identify_row(table, id);
    if (row >= 0) {
        table[size_t(row)].width = id.display.width;
        table[size_t(row)].height = id.display.height;
    }
    return row;
}

HcReceived hc_receive(HcLink& l, const HcReceiveOptions& opt, const HcRowsArrived& rows)
{
    HcReceived r;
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
    if (!hc_plan(r.module, r.row, po, plan) || !hc_decode_begin(d, plan.cfg)) {
        r.outcome = HcOutcome::NO_PICTURE;
        return r;
    }

    // Faster rate and no packet protocol for the read-out, where asked.
    const bool port = hc_link_is_port(l) && l.pc->port > 0;
    if (port && opt.fast_receive) {
        int rate = std::max(opt.baud, 115200);
        if (opt.high_rate && r.row == MODULE_MARVEX && opt.baud < opt.fast_rate)
            rate = opt.fast_rate;
        else if (opt.high_rate && is_tft(r.row) && opt.baud < 230400)
            rate = 230400;
        if (rate != opt.baud) {
            set_module_baud(l, r.row, rate);
            r.rate_changed = true;
        }
        if (l.pc->protocol != PROTOCOL_RAW && (is_tft(r.row) || r.row == MODULE_GRYFON34_R))
            r.proto_switched = switch_protocol(l, r.row, 0);
    }

    const int chunk = r.row != MODULE_MARVEX ? 1024 : l.pc && !l.cdc ? 2000 : 32000;
    hc_link_drain(l);
    hc_link_send(l, plan.request);
    hc_link_wait(l, 100);
    std::vector<uint8_t> buf(static_cast<size_t>(chunk)), reply;
    HcHeadSync head;
    int empty = 0;
    r.outcome = HcOutcome::DONE;
    while (!hc_decode_done(d)) {
        if (hc_link_stopped(l)) {
            r.outcome = HcOutcome::STOPPED;
            break;
        }
        const int room = int(std::min<size_t>(buf.size(), hc_decode_room(d)));
        const int n = hc_link_read(l, buf.data(), std::max(room, 1));
        if (n <= 0) {
            if (++empty >= opt.silent_ticks) {
                r.outcome = HcOutcome::SILENT;
                break;
            }
            hc_link_wait(l, opt.tick_ms);
            continue;
        }
        empty = 0;
        reply.clear();
        if (!hc_head_sync(plan, head, {buf.data(), size_t(n)}, reply)) {
            r.outcome = HcOutcome::BAD_REPLY;
            break;
        }
        size_t first = 0;
        const int got = hc_decode_feed(d, reply, &first);
        if (got > 0 && rows)
            rows(d.picture, first, got);
    }
    if (r.outcome == HcOutcome::SILENT || r.outcome == HcOutcome::BAD_REPLY) {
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
            switch_protocol(l, r.row, 1);
        if (r.rate_changed)
            set_module_baud(l, r.row, opt.baud);
    }
    return r;
}
