/*
 * Reads a module's screen from identification to the restored link. hc_read_screen identifies the
 * module, builds its plan, may raise the rate and leave the packet protocol, and hands over to
 * hc_readout, which sends the request and passes the reply through hc_head_sync into the decoder.
 * What was changed on the way is noted in HcScreen, and set_back undoes it from there. A
 * ReadoutLink object holds the temporary link settings for the whole run, so they return on every
 * way out.
 */
#include "seriallink/hc_readout.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"

ReadoutEnd hc_readout(ModuleLink& ml, const HcPlan& plan, HcDecoder& d, const ReadoutOptions& opt,
                      const HcReadoutCalls& calls, size_t drain_chunk)
{
    // Has to come before the request: afterwards, old bytes could not be told from the reply.
    module_link_drain(ml, drain_chunk);
    // The stop is asked about first, so a send that was cut short by it is reported as STOPPED and
    // not as a lost or silent link.
    if (!module_link_send(ml, plan.request))
        return module_link_stopped(ml)    ? ReadoutEnd::STOPPED
               : link_error_lost(ml.last) ? ReadoutEnd::GONE
                                          : ReadoutEnd::SILENT;
    module_link_wait(ml, 100);
    // The sink's functions refer to these locals, so the sink must not be used after this function
    // returns.
    HcHeadSync head;
    std::vector<uint8_t> reply;
    ReadoutSink sink;
    sink.done = [&] { return hc_decode_done(d); };
    sink.room = [&] { return hc_decode_room(d); };
    sink.feed = [&](std::span<const uint8_t> in) {
        // hc_head_sync appends, so without clearing, earlier bytes would be decoded twice. The
        // buffer is kept between calls to reuse its memory.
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

namespace {

// The link of a read-out as the program's row says (none: the port's own settings), its fetches
// with one attempt each; the program's own settings are back at the end.
class ReadoutLink {
public:
    // The three link fields change in every case; the port's own settings are swapped only when
    // there is both a port and a row.
    ReadoutLink(ModuleLink& ml, const std::optional<HcReadoutRow>& row)
        : ml_(ml), read_attempts_(ml.read_attempts), retries_after_read_(ml.retries_after_read),
          one_exchange_(ml.one_exchange)
    {
        ml.read_attempts = 1;
        ml.one_exchange = false;
        ml.retries_after_read = 0;
        if (!ml.pc || !row)
            return;
        ml.retries_after_read = row->retries_after_fetch;
        cts_limit_ = std::exchange(ml.pc->cts_limit, row->cts_limit);
        retries_ = std::exchange(ml.pc->retries, row->retries);
        timing_ = std::exchange(ml.pc->timing, row->timing);
        // Tells the destructor that the saved port values are real. Without it, a run with no row
        // would write the zero defaults into the port.
        set_ = true;
    }
    ~ReadoutLink()
    {
        ml_.read_attempts = read_attempts_;
        ml_.retries_after_read = retries_after_read_;
        ml_.one_exchange = one_exchange_;
        if (!set_)
            return;
        ml_.pc->cts_limit = cts_limit_;
        ml_.pc->retries = retries_;
        ml_.pc->timing = timing_;
    }
    // A copy would put the old settings back a second time, possibly in the middle of a read-out.
    ReadoutLink(const ReadoutLink&) = delete;
    ReadoutLink& operator=(const ReadoutLink&) = delete;

private:
    ModuleLink& ml_;
    int read_attempts_;
    int retries_after_read_;
    bool one_exchange_;
    bool set_ = false;
    int cts_limit_ = 0, retries_ = 0;
    ProtoTiming timing_{};
};

HcOutcome outcome_of(ReadoutEnd end)
{
    switch (end) {
    case ReadoutEnd::DONE: return HcOutcome::DONE;
    case ReadoutEnd::SILENT: return HcOutcome::SILENT;
    case ReadoutEnd::STOPPED: return HcOutcome::STOPPED;
    case ReadoutEnd::REFUSED: return HcOutcome::BAD_REPLY;
    case ReadoutEnd::GONE: return HcOutcome::GONE;
    }
    return HcOutcome::SILENT;
}

// The faster rate of a row: at least 115200; with a port that takes 230400, that for the
// ZoltTFT rows and the newest series' own.
int faster_rate(const HcScreenOptions& opt, int row)
{
    // With high_rate and a port at 115200, the newest series goes to newest_rate, 921600 by
    // default.
    if (opt.high_rate && row == MODULE_MARVEX && opt.baud < opt.newest_rate)
        return opt.newest_rate;
    // The range test relies on the ZoltTFT rows standing together in the module table.
    if (opt.high_rate && row >= MODULE_ZOLTTFT61_R && row <= MODULE_ZOLTTFT72_R &&
        opt.baud < 230400)
        return 230400;
    // Never lowers the rate: 9600 becomes 115200, while 230400 stays.
    return std::max(opt.baud, 115200);
}

// Puts protocol and rate back, in full: a stop of the link does not cut these waits short.
void set_back(ModuleLink& ml, HcScreen& r, int baud)
{
    // The copy loses its stop, but it shares the port with ml, so the port's cancel function is
    // taken off separately and returned at the end. Needs a link with a port.
    ModuleLink whole = ml;
    whole.stop = nullptr;
    whole.stopped_by = {};
    std::function<bool()> cancel = std::exchange(ml.pc->cancel, {});
    if (r.proto_switched)
        module_link_switch_protocol(whole, 1, r.row);
    // r.baud changes only when the module link accepts the old rate; after a failure it goes on
    // naming the raised rate.
    if (r.rate_changed && module_link_set_baud(whole, baud, r.row) >= 0)
        r.baud = baud;
    ml.pc->cancel = std::move(cancel);
}

}  // namespace

std::string hc_sim_on_com_text(int port)
{
    return "The simulator answers on its port COM" + std::to_string(port) + ": read it there";
}

HcScreen hc_read_screen(ModuleLink& ml, std::vector<ModuleInfo>& table, const HcScreenOptions& opt,
                        const HcScreenCalls& calls)
{
    HcScreen r;
    r.baud = opt.baud;
    if ((r.sim_com = module_link_sim_com_port(ml)) > 0) {
        r.outcome = HcOutcome::SIM_ON_COM;
        return r;
    }
    ReadoutLink settings(ml, opt.row);
    // Kept because identification may change the port's protocol even when it finds no module.
    const int protocol = ml.pc ? ml.pc->protocol : PROTOCOL_RAW;
    r.row = module_link_identify(ml, table, {.answer_ms = opt.answer_ms, .video = opt.plan.video});
    if (r.row < 0) {
        if (ml.pc)
            ml.pc->protocol = protocol;
        r.outcome = module_link_stopped(ml) ? HcOutcome::STOPPED : HcOutcome::NO_MODULE;
        return r;
    }
    // Copied only now, since identification can fill in the row's size and colours.
    r.module = table[size_t(r.row)];
    HcPlan plan;
    // Leaving here needs no set_back, as neither the rate nor the protocol has been switched yet.
    if (!hc_plan(r.module, opt.plan, plan) || !hc_decode_begin(r.decoder, plan.cfg)) {
        r.outcome = HcOutcome::NO_PICTURE;
        return r;
    }
    if (calls.began)
        calls.began(r);

    const bool port = module_link_is_port(ml) && ml.pc->port > 0;
    if (port && opt.faster) {
        const int rate = faster_rate(opt, r.row);
        if (rate != opt.baud) {
            if (module_link_set_baud(ml, rate, r.row) >= 0) {
                r.rate_changed = true;
                r.baud = rate;
            } else if (ml.last == LinkError::SETUP) {
                // Only a SETUP error is noted as a refused rate. After any failure the read-out
                // goes on at opt.baud.
                r.refused_rate = rate;
            }
        }
        if (ml.pc->protocol != PROTOCOL_RAW && module_row_leaves_protocol(r.row))
            r.proto_switched = module_link_switch_protocol(ml, 0, r.row);
    }

    ReadoutOptions ro = opt.readout;
    if (r.row == MODULE_MARVEX)
        ro.chunk = ml.pc && !ml.cdc ? 2000 : 32000;
    // The wrappers add the decoder to each call and are made only for callbacks that were given,
    // so an unset one stays empty for the checks further down.
    HcReadoutCalls rc;
    if (calls.rows)
        rc.rows = [&](size_t first, int n) { calls.rows(r.decoder, first, n); };
    if (calls.tick)
        rc.tick = [&](bool got) { calls.tick(r.decoder, got); };
    // The drain uses the caller's chunk size, not the one chosen above for the newest series.
    r.outcome = outcome_of(hc_readout(ml, plan, r.decoder, ro, rc, size_t(opt.readout.chunk)));

    // A newest-series read-out over a port ends with one 'G' 0 to the module; its answer is
    // not needed.
    if (r.outcome == HcOutcome::DONE && r.row == MODULE_MARVEX && port)
        (void)proto_get_byte(*ml.pc, 0);
    // Runs while the read-out's link settings still hold. After SILENT or GONE nothing is sent,
    // and r.baud keeps the raised rate.
    if (port && r.outcome != HcOutcome::SILENT && r.outcome != HcOutcome::GONE)
        set_back(ml, r, opt.baud);
    return r;
}
