// The module's rate: tried on the port first, then told to the module, then followed by the
// port.
#include "seriallink/module_link.h"

#include "module_link_internal.h"

#include <string>
#include <vector>

#include "seriallink/com_link.h"
#include "seriallink/proto_frame.h"

namespace {

// Sends the rate command and gives the module its time to change (dropping what came
// meanwhile when asked). The number of command bytes, or a failure negated.
int tell_rate(ModuleLink& ml, int rate, const ModuleBaudOptions& opt)
{
    std::vector<uint8_t> cmd = baud_command(opt.form, rate, opt.newest_crlf);
    if (opt.frame_unacknowledged && ml.pc) {
        // Written as it is, the acknowledge (which may come at either rate) not awaited.
        if (ml.pc->protocol != PROTOCOL_RAW)
            cmd = small_frame_bytes(SmallFrame{SP_DC1, cmd});
        if (!module_link_write(ml, cmd))
            return link_error_result(ml.last);
    } else if (!module_link_send(ml, cmd)) {
        return link_error_result(ml.last);
    }
    module_link_wait(ml, opt.settle_ms);
    if (ml.pc && opt.drain)
        com_drain(*ml.pc);
    return int(cmd.size());
}

// Whether the port takes the rate: it is set to it and back to the old one, resting probe_ms
// at each. Nothing is in flight at a rate change, so the quiet line notices nothing.
bool port_takes(ModuleLink& ml, int rate, int old, int probe_ms)
{
    PortConfig& pc = *ml.pc;
    if (rate == old)
        return true;
    if (!com_set_baud(pc, rate))
        return false;
    module_link_wait(ml, probe_ms);
    const bool back = com_set_baud(pc, old);
    module_link_wait(ml, probe_ms);
    return back;
}

// Why the port did not take a rate: it refused it, or it has gone meanwhile.
LinkError port_failure(PortConfig& pc)
{
    return com_removed(pc) ? LinkError::REMOVED : module_link_port_error(pc);
}

}  // namespace

ModuleBaudOptions module_baud_for_row(int row)
{
    ModuleBaudOptions o;
    o.form = row == MODULE_MARVEX ? BaudForm::NEWEST : BaudForm::LONG;
    return o;
}

int module_link_set_baud(ModuleLink& ml, int rate, const ModuleBaudOptions& opt)
{
    ml.last = LinkError::NONE;
    const int old = ml.pc ? ml.pc->baud : 0;
    if (ml.pc && !port_takes(ml, rate, old, opt.probe_ms))
        return module_link_fail(ml, port_failure(*ml.pc));
    const int sent = tell_rate(ml, rate, opt);
    if (sent < 0)
        return sent;
    if (ml.pc && !com_set_baud(*ml.pc, rate)) {
        // The port took the rate a moment ago and now does not: it is still at the old rate,
        // at which the module is told that rate again. That reaches a module that has not
        // changed yet; one that has is out of reach until it is reset.
        PortConfig& pc = *ml.pc;
        const LinkError why = port_failure(pc);
        const std::string error = pc.error;
        if (!link_error_lost(why) && tell_rate(ml, old, opt) < 0)
            return link_error_result(ml.last);
        pc.last = why;  // the refusal, not how the old rate went out
        pc.error = error;
        return module_link_fail(ml, why);
    }
    if (opt.after_ms > 0)
        module_link_wait(ml, opt.after_ms);
    return sent;
}
